/*
 * Hands web addresses and local files to the desktop, or to a replacement launcher when one is
 * set. Both openers look up the same static launcher at call time; the web opener reports failure
 * by exception, the file opener by its return value.
 */
#include "open_external_url.h"

#include <QDesktopServices>

namespace tarovel {

namespace {

// While the function is empty, the system's launcher is used.
std::function<bool(const QUrl &)> &testLauncher()
{
    static std::function<bool(const QUrl &)> launcher;
    return launcher;
}

QString messageFor(UrlOpenError::Kind kind)
{
    switch (kind) {
    case UrlOpenError::Kind::unsupported:
        return QStringLiteral("unsupported url");
    case UrlOpenError::Kind::couldNotOpen:
        return QStringLiteral("could not open");
    }
    return QString();
}

} // namespace

// m_what is built from m_message, so the message must stay declared before it.
UrlOpenError::UrlOpenError(Kind kind)
    : m_kind(kind), m_message(messageFor(kind)), m_what(m_message.toUtf8())
{
}

QCoro::Task<> openExternalUrl(QString address)
{
    // Only web addresses leave the app: a server-sent link must never run a
    // local handler (file, mailto, javascript, custom schemes).
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw UrlOpenError(UrlOpenError::Kind::unsupported);

    const auto &launcher = testLauncher();
    const bool opened = launcher ? launcher(url) : QDesktopServices::openUrl(url);
    if (!opened)
        throw UrlOpenError(UrlOpenError::Kind::couldNotOpen);
    // Makes this function a coroutine, so its exceptions reach the caller on co_await.
    co_return;
}

bool openLocalFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QUrl url = QUrl::fromLocalFile(path);
    const auto &launcher = testLauncher();
    return launcher ? launcher(url) : QDesktopServices::openUrl(url);
}

void setUrlLauncherForTesting(std::function<bool(const QUrl &)> launcher)
{
    testLauncher() = std::move(launcher);
}

} // namespace tarovel
