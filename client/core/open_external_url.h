#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <exception>
#include <functional>

namespace tarovel {

class UrlOpenError : public std::exception
{
public:
    enum class Kind { unsupported, couldNotOpen };

    explicit UrlOpenError(Kind kind);

    Kind kind() const { return m_kind; }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    Kind m_kind;
    QString m_message;
    QByteArray m_what;
};

// Opens an http or https address in the system browser. Anything else (no
// scheme, file, mailto, javascript, ...) throws UrlOpenError::Kind::unsupported
// without reaching the system; a launcher that refuses throws couldNotOpen.
QCoro::Task<> openExternalUrl(QString address);

// Opens a file the app saved with the system's application for its type;
// false when there is none or it refused.
bool openLocalFile(const QString &path);

// Replaces the system's URL launcher; nullptr restores it.
void setUrlLauncherForTesting(std::function<bool(const QUrl &)> launcher);

} // namespace tarovel
