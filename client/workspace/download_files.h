#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>
#include <stdexcept>

namespace tarovel {

// A file too large to fetch inside the app.
class DownloadTooBigError : public std::runtime_error
{
public:
    DownloadTooBigError() : std::runtime_error("too big") {}
};

inline constexpr qint64 kBlobDownloadCap = 20 * 1024 * 1024;
inline constexpr qint64 kDirectDownloadCap = 60 * 1024 * 1024;
// Names longer than this keep their end, where the extension is.
inline constexpr qsizetype kDownloadNameLength = 120;

struct DataUri
{
    QByteArray bytes;
    // type/subtype in lower case; "text/plain" when the address names none.
    QString mimeType;
};

// The standard "data:[type][;parameters][;base64],content" form; none when
// the text is not one, or its base64 does not decode.
std::optional<DataUri> decodeDataUri(const QString &text);

// The name a downloaded file gets: the suggestion, else the name in the
// content disposition, else the address's last path segment, made safe for a
// file system, with the type's extension when it has none.
QString buildDownloadFileName(const QString &mimeType, const QString &suggestion,
                              const std::optional<QString> &contentDisposition = std::nullopt,
                              const std::optional<QUrl> &url = std::nullopt);

// The declared type unless it says nothing, else the type of the name's extension.
QString mimeTypeForFileName(const QString &name, const QString &declared);

// Files the system opens well enough to offer "open" right after saving.
bool isInAppFileType(const QString &name);

struct SavedDownload
{
    QString path;
    // The path when the file is of a type worth opening, else empty.
    QString openPath;
};

// The user's downloads folder for this app; throws when the system names none.
QString downloadsFolder();

// Saves under a free name in the folder (made when missing): "name (1).ext"
// and so on when the name is taken. A taken name is never overwritten, even
// by a save running at the same moment. source, when known, is recorded as
// the file's origin. Throws when the file cannot be written.
SavedDownload saveDownload(const QString &folder, const QString &name, const QByteArray &bytes,
                           const std::optional<QUrl> &source = std::nullopt);

// Marks a saved file as coming from the internet, as the system expects;
// failures are ignored.
void markDownloadOrigin(const QString &path, const std::optional<QUrl> &source);

} // namespace tarovel
