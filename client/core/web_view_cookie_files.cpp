#include "web_view_cookie_files.h"

#include "web_profile_paths.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

namespace tarovel {

namespace {

Q_LOGGING_CATEGORY(lcCookieFiles, "tarovel.startup.cookies")

constexpr std::array<const char *, 2> kCookieFileNames = {"Cookies", "Cookies-journal"};
constexpr char kWindowsNetworkFolder[] = "EBWebView/Default/Network";

} // namespace

QStringList webViewCookieFilePaths()
{
    QStringList paths;
    for (const char *profile : kWebViewProfileNames) {
        const QString name = QLatin1String(profile);
        const QString network = webViewProfileFolder(name) + u'/' + QLatin1String(kWindowsNetworkFolder);
        const QString storage = webViewStorageFolder(name);
        for (const char *file : kCookieFileNames)
            paths << network + u'/' + QLatin1String(file);
        for (const char *file : kCookieFileNames)
            paths << storage + u'/' + QLatin1String(file);
    }
    return paths;
}

QCoro::Task<> deleteWebViewCookieFiles()
{
    int deleted = 0;
    int failed = 0;
    try {
        for (const QString &path : webViewCookieFilePaths()) {
            try {
                // Only a regular file: a folder of that name is not ours to remove.
                if (!QFileInfo(path).isFile())
                    continue;
                if (QFile::remove(path))
                    ++deleted;
                else
                    ++failed;
            } catch (...) {
                ++failed;
            }
        }
    } catch (...) {
        // Not even the paths could be built; the start goes on regardless.
    }
    // Counts only: the paths name the user's folders.
    qCDebug(lcCookieFiles, "cookie files deleted: %d, failed: %d", deleted, failed);
    co_return;
}

} // namespace tarovel
