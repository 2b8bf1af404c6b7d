#include "client/workspace/download_files.h"

#include <QFile>

namespace tarovel {

// The zone stream that tells the system the file came from the internet.
void markDownloadOrigin(const QString &path, const std::optional<QUrl> &)
{
    QFile zone(path + QStringLiteral(":Zone.Identifier"));
    if (zone.open(QIODevice::WriteOnly | QIODevice::Truncate))
        zone.write("[ZoneTransfer]\r\nZoneId=3\r\n");
}

} // namespace tarovel
