#include "web_profile_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace tarovel {

namespace {

// Creates the folder and any missing parents, owner-only. Folders that
// already exist keep their mode: they belong to the user, not to us.
void ensurePrivateFolder(const QString &path)
{
    QStringList missing;
    for (QString at = QDir::cleanPath(path); !at.isEmpty() && !QFileInfo::exists(at);) {
        missing.prepend(at);
        const QString parent = QFileInfo(at).path();
        if (parent == at)
            break;
        at = parent;
    }
    if (missing.isEmpty() || !QDir().mkpath(path))
        return;
    for (const QString &created : std::as_const(missing))
        QFile::setPermissions(created, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

QString webViewProfileBase()
{
    const QString localAppData = qEnvironmentVariable("LOCALAPPDATA");
    if (!localAppData.isEmpty())
        return localAppData;

    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome)) {
        const QString home = qEnvironmentVariable("HOME");
        // A shared temporary folder is the last resort: other users can see it.
        if (home.isEmpty())
            return QDir::tempPath();
        dataHome = home + QStringLiteral("/.local/share");
    }
    ensurePrivateFolder(dataHome);
    return dataHome;
}

QString webViewProfileFolder(const QString &profileName)
{
    return QDir::cleanPath(webViewProfileBase() + QStringLiteral("/Tarovel/Panel/") + profileName);
}

QString webViewStorageFolder(const QString &profileName)
{
    return webViewProfileFolder(profileName) + u'/' + QLatin1String(kWebViewStorageFolder);
}

} // namespace tarovel
