#include "client/workspace/download_files.h"

#include <QFile>

#include <sys/xattr.h>

namespace tarovel {

// Where the file came from, as desktop file managers read it.
void markDownloadOrigin(const QString &path, const std::optional<QUrl> &source)
{
    if (!source || (source->scheme() != u"https" && source->scheme() != u"http"))
        return;
    const QByteArray value = source->toString(QUrl::RemoveUserInfo).toUtf8();
    const QByteArray name = QFile::encodeName(path);
    setxattr(name.constData(), "user.xdg.origin.url", value.constData(), size_t(value.size()), 0);
}

} // namespace tarovel
