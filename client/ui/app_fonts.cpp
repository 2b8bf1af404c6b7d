#include "app_fonts.h"

#include <QFontDatabase>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcFonts, "tarovel.ui.fonts")

namespace tarovel {

namespace {
// The nine static faces: Qt 6.4 offers only the Regular face of the variable font.
constexpr const char *kFaces[] = {"Thin",     "ExtraLight", "Light",     "Regular", "Medium",
                                  "SemiBold", "Bold",       "ExtraBold", "Black"};
} // namespace

QStringList registerAppFonts()
{
    static const QStringList families = [] {
        QStringList found;
        for (const char *face : kFaces) {
            const QString path = QStringLiteral(":/fonts/Vazirmatn-%1.ttf").arg(QLatin1String(face));
            const int id = QFontDatabase::addApplicationFont(path);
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
    }();
    return families;
}

} // namespace tarovel
