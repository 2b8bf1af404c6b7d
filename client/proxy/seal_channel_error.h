#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace tarovel {

// The host answered a seal-channel call with an error ("seal" when a sealed
// configuration did not open, "args" for a malformed call). Kept apart from
// the other failures: the proxy controller shows its own text for it.
class SealChannelError : public std::exception
{
public:
    explicit SealChannelError(QString code, QString message = {})
        : m_code(std::move(code)), m_message(std::move(message)), m_what("seal channel error: " + m_code.toUtf8())
    {
    }

    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_code;
    QString m_message;
    QByteArray m_what;
};

} // namespace tarovel
