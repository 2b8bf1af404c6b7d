#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace tarovel {

// A proxy failure whose Persian text is shown to the user as it is.
class ProxyTextError : public std::exception
{
public:
    explicit ProxyTextError(QString message) : m_message(std::move(message)), m_what(m_message.toUtf8()) {}

    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

} // namespace tarovel
