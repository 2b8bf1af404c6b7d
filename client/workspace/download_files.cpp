/*
 * Turns what a page offers for download into a file on disk: it decodes data addresses, settles a
 * file name and a type, and writes the bytes under a name that is still free.
 * buildDownloadFileName picks and cleans the name, and saveDownload cleans it once more because it
 * takes a name from whoever calls it. One table answers both type-to-extension and
 * extension-to-type lookups. Text that cannot be parsed comes back as an empty optional, while a
 * missing folder or a failed write is thrown as a runtime_error holding one short word.
 */
#include "download_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>

#include <array>
#include <utility>

namespace tarovel {

namespace {

// The plain name is the first try, so the last suffix tried is " (9999)"; after that the save
// gives up with "write".
constexpr int kMaxNameTries = 10000;

struct MimeExtension
{
    const char *mimeType;
    const char *extension;
};

// Searched from the top in both directions against lower-case text, so entries must be lower case,
// and the first row wins if a value is ever repeated.
constexpr std::array<MimeExtension, 19> kMimeExtensions{{
    {"image/png", "png"},
    {"image/jpeg", "jpg"},
    {"image/webp", "webp"},
    {"image/gif", "gif"},
    {"image/svg+xml", "svg"},
    {"video/mp4", "mp4"},
    {"video/webm", "webm"},
    {"audio/mpeg", "mp3"},
    {"audio/wav", "wav"},
    {"application/pdf", "pdf"},
    {"application/zip", "zip"},
    {"application/json", "json"},
    {"text/plain", "txt"},
    {"text/csv", "csv"},
    {"text/markdown", "md"},
    {"text/html", "html"},
    {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", "docx"},
    {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "xlsx"},
    {"application/vnd.openxmlformats-officedocument.presentationml.presentation", "pptx"},
}};

// "Text/HTML; charset=utf-8" becomes "text/html".
QString baseMimeType(const QString &declared)
{
    return declared.section(u';', 0, 0).trimmed().toLower();
}

// Keeps the last characters, never half of a surrogate pair.
QString keepEnd(QString name)
{
    if (name.size() <= kDownloadNameLength)
        return name;
    name = name.right(kDownloadNameLength);
    // right() counts UTF-16 units, so the cut can fall inside a pair; dropping the orphaned half
    // leaves 119 units.
    if (name.front().isLowSurrogate())
        name.remove(0, 1);
    return name;
}

QString replaceUnsafe(QString name, QStringView unsafe)
{
    for (QChar &c : name) {
        if (c.unicode() < 32 || unsafe.contains(c))
            c = u'_';
    }
    return name;
}

// Stateless makes a sequence cut off at the end count as an error. The assignment to QString is
// what runs the decoding, so hasError() means something only after it.
std::optional<QString> decodeUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString nameFromContentDisposition(const QString &value)
{
    static const QRegularExpression pattern(QStringLiteral(R"re(filename\*?=(UTF-8'')?"?([^";]+)"?)re"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(value);
    if (!match.hasMatch())
        return {};
    const QString raw = match.captured(2);
    // "a%20b.txt" becomes "a b.txt". "%FF.txt" does not decode to valid UTF-8, so it stays as
    // written.
    return decodeUtf8(QByteArray::fromPercentEncoding(raw.toUtf8())).value_or(raw);
}

QString lastPathSegment(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return {};
    // Skipping empty parts lets "/files/a.pdf/" still give "a.pdf".
    const QStringList segments = url.path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
    return segments.isEmpty() ? QString() : segments.last();
}

} // namespace

std::optional<DataUri> decodeDataUri(const QString &text)
{
    if (!text.startsWith(QStringLiteral("data:"), Qt::CaseInsensitive))
        return std::nullopt;
    const qsizetype comma = text.indexOf(u',');
    if (comma < 0)
        return std::nullopt;
    QStringList header = text.mid(5, comma - 5).split(u';');
    // base64 counts only as the last part after a type part, which may be empty:
    // "data:;base64,QQ==" splits into "" and "base64", so it yields the byte "A" as text/plain.
    const bool base64 = header.size() > 1 && header.last().trimmed().compare(u"base64", Qt::CaseInsensitive) == 0;
    const QString type = header.first().trimmed().toLower();
    // Percent escapes go first, since "+" and "=" in base64 content may arrive as %2B and %3D.
    const QByteArray content = QByteArray::fromPercentEncoding(text.mid(comma + 1).toUtf8());
    DataUri uri;
    uri.mimeType = type.isEmpty() ? QStringLiteral("text/plain") : type;
    if (!base64) {
        uri.bytes = content;
        return uri;
    }
    // A bad character rejects the whole address; the default mode would skip it and return altered
    // bytes.
    auto decoded = QByteArray::fromBase64Encoding(content, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    uri.bytes = std::move(*decoded);
    return uri;
}

QString buildDownloadFileName(const QString &mimeType, const QString &suggestion,
                              const std::optional<QString> &contentDisposition, const std::optional<QUrl> &url)
{
    QString name = suggestion;
    if (name.trimmed().isEmpty() && contentDisposition)
        name = nameFromContentDisposition(*contentDisposition);
    if (name.trimmed().isEmpty() && url)
        name = lastPathSegment(*url);
    name = replaceUnsafe(name, u"\\/:*?<>|\"").trimmed();
    // A lone "_" is what a name such as "?" turns into, so it counts as no name and the current
    // time is used instead.
    if (name.isEmpty() || name == u"_")
        name = QStringLiteral("tarovel-") + QString::number(QDateTime::currentMSecsSinceEpoch());
    name = keepEnd(name);
    const QString base = baseMimeType(mimeType);
    // Any dot counts as an extension: "report.v2" stays as it is, while "report" with
    // application/pdf becomes "report.pdf". The extension is added after the cut, so the result
    // can reach 125 characters.
    if (!name.contains(u'.')) {
        for (const MimeExtension &known : kMimeExtensions) {
            if (base == QLatin1String(known.mimeType))
                return name + u'.' + QLatin1String(known.extension);
        }
    }
    return name;
}

QString mimeTypeForFileName(const QString &name, const QString &declared)
{
    const QString base = baseMimeType(declared);
    if (!base.isEmpty() && base != u"application/octet-stream")
        return base;
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot in first place starts a hidden file's name, not an extension, so ".pdf" stays untyped
    // here.
    if (dot >= 1) {
        const QString extension = name.mid(dot + 1).toLower();
        // The table holds "jpg" alone for this type, because the other lookup needs a single
        // answer.
        if (extension == u"jpeg")
            return QStringLiteral("image/jpeg");
        for (const MimeExtension &known : kMimeExtensions) {
            if (extension == QLatin1String(known.extension))
                return QLatin1String(known.mimeType);
        }
    }
    return QStringLiteral("application/octet-stream");
}

bool isInAppFileType(const QString &name)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(\.(png|jpe?g|webp|gif|bmp|mp4|webm|mov|mp3|wav|m4a|ogg|pdf|txt|md|csv|json|docx|xlsx|pptx|zip)\z)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(name).hasMatch();
}

QString downloadsFolder()
{
#ifdef Q_OS_WIN
    const QString home = qEnvironmentVariable("USERPROFILE");
    if (home.isEmpty())
        throw std::runtime_error("home");
    return QDir::cleanPath(home + QStringLiteral("/Downloads/Tarovel"));
#else
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (downloads.isEmpty())
        throw std::runtime_error("home");
    return downloads + QStringLiteral("/Tarovel");
#endif
}

SavedDownload saveDownload(const QString &folder, const QString &name, const QByteArray &bytes,
                           const std::optional<QUrl> &source)
{
    if (!QDir().mkpath(folder))
        throw std::runtime_error("folder");
    QString safe = replaceUnsafe(name, u"<>:/\\|?*\"").trimmed();
    // Windows drops trailing dots and spaces, so a name that kept them would differ from the path
    // handed back.
    while (!safe.isEmpty() && (safe.back() == u'.' || safe.back() == u' '))
        safe.chop(1);
    if (safe.isEmpty())
        safe = QStringLiteral("file");
    // Windows reserves these device names even with an extension: "con.txt" becomes "_con.txt",
    // while "console.txt" passes. The check follows the trimming above, so "nul." is caught as
    // well.
    static const QRegularExpression reserved(QStringLiteral(R"(^(con|prn|aux|nul|com\d|lpt\d)(\.|\z))"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (reserved.match(safe).hasMatch())
        safe.prepend(u'_');
    safe = keepEnd(safe);

    const qsizetype dot = safe.lastIndexOf(u'.');
    // "a.tar.gz" continues as "a.tar (1).gz", and ".env", whose only dot comes first, as ".env
    // (1)".
    const QString stem = dot >= 1 ? safe.left(dot) : safe;
    const QString extension = dot >= 1 ? safe.mid(dot) : QString();
    const QDir dir(folder);
    QString path = dir.filePath(safe);
    // Created, not only looked for: two saves of one name never share a file.
    for (int n = 1;; ++n) {
        if (n > kMaxNameTries)
            throw std::runtime_error("write");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // Writes are buffered, so a full disk may show up only in flush(). The partial file is
            // removed before throwing.
            if (file.write(bytes) != bytes.size() || !file.flush()) {
                file.remove();
                throw std::runtime_error("write");
            }
            break;
        }
        // With nothing at the path, the open failed for another reason, such as missing rights,
        // and further names would not help.
        if (!QFileInfo::exists(path))
            throw std::runtime_error("write");
        path = dir.filePath(stem + QStringLiteral(" (") + QString::number(n) + u')' + extension);
    }
    // The QFile went out of scope with the loop, so the file is closed before it is marked.
    markDownloadOrigin(path, source);
    return {path, isInAppFileType(safe) ? path : QString()};
}

} // namespace tarovel
