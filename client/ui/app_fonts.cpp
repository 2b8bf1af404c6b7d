#include "app_fonts.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QLoggingCategory>
#include <QResource>

#include <iterator>

Q_LOGGING_CATEGORY(lcFonts, "tarovel.ui.fonts")

namespace tarovel {

namespace {

struct Face
{
    const char *name;
    bool firstScreen;
};

// The nine static faces: Qt 6.4 offers only the Regular face of the variable font.
constexpr Face kFaces[] = {
    {"Thin", false},     {"ExtraLight", false}, {"Light", false},
    {"Regular", true},   {"Medium", false},     {"SemiBold", false},
    {"Bold", false},     {"ExtraBold", true},   {"Black", true},
};

// The font database keeps the bytes it is given for as long as the process
// runs. An uncompressed resource is handed over in place, so no face is
// copied to the heap (a path would make Qt read it twice: once to register,
// once more when the face is first drawn).
QByteArray faceData(const QString &path)
{
    const QResource resource(path);
    if (!resource.isValid())
        return {};
    if (resource.compressionAlgorithm() != QResource::NoCompression)
        return resource.uncompressedData();
    return QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), qsizetype(resource.size()));
}

} // namespace

QStringList registerAppFonts(AppFontFaces faces)
{
    static bool tried[std::size(kFaces)] = {};
    static QStringList found;
    for (size_t i = 0; i < std::size(kFaces); ++i) {
        if (tried[i] || (faces == AppFontFaces::firstScreen && !kFaces[i].firstScreen))
            continue;
        tried[i] = true;
        const QString path = QStringLiteral(":/fonts/Vazirmatn-%1.ttf").arg(QLatin1String(kFaces[i].name));
        const QByteArray data = faceData(path);
        const int id = data.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(data);
        if (id < 0) {
            qCWarning(lcFonts) << "font face missing:" << path;
            continue;
        }
        for (const QString &family : QFontDatabase::applicationFontFamilies(id)) {
            if (!found.contains(family))
                found << family;
        }
    }
    return found;
}

} // namespace tarovel
