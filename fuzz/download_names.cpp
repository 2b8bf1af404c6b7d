// What a page or a server says of a download: a data address, a suggested
// name, a content disposition and an address, as UTF-8 text of any content.
// A name that is built is never empty, never longer than the bound, and holds
// none of the characters a file system refuses.

#include "client/workspace/download_files.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    tarovel::decodeDataUri(text);
    const QStringList parts = text.split(u'\n');
    const QString mime = parts.value(0);
    const QString name = tarovel::buildDownloadFileName(mime, parts.value(1), parts.value(2), QUrl(parts.value(3)));
    const QString type = tarovel::mimeTypeForFileName(name, mime);
    static const QString refused = QStringLiteral("\\/:*?<>|\"");
    bool bad = name.isEmpty() || name.size() > tarovel::kDownloadNameLength + 8 || type.isEmpty();
    for (const QChar c : name)
        bad = bad || c.unicode() < 32 || refused.contains(c);
    if (bad) {
        std::fprintf(stderr, "download names: a bad name \"%s\"\n", qPrintable(name));
        std::abort();
    }
    return 0;
}
