/*
 * Loads the icon font from the resources and turns icon values into text drawn with it. Painting
 * goes through font() and glyph(), and the pixmap and QIcon builders reuse paint(), so they share
 * its rounding and placement.
 */
#include "icons.h"

#include <QFontDatabase>
#include <QLoggingCategory>
#include <QPainter>
#include <QRawFont>

Q_LOGGING_CATEGORY(lcIcons, "tarovel.ui.icons")

namespace tarovel {

namespace {
constexpr auto kIconFontPath = ":/fonts/MaterialIcons-Regular.ttf";
}

QString Icons::fontFamily()
{
    // Runs once, on first use. A failed load is remembered as an empty family, so the warning is
    // logged once and loading is not retried.
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kIconFontPath));
        if (id < 0) {
            qCWarning(lcIcons) << "icon font missing:" << kIconFontPath;
            return QString();
        }
        return QFontDatabase::applicationFontFamilies(id).value(0);
    }();
    return family;
}

QFont Icons::font(qreal pixelSize)
{
    QFont f(fontFamily());
    // Icons are drawn at whole pixel sizes: the glyphs are designed on a pixel grid.
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setHintingPreference(QFont::PreferNoHinting);
    // Without merging, a character the font lacks is not borrowed from another font.
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

QString Icons::glyph(Icon icon)
{
    if (icon == Icon::none)
        return {};
    const char32_t cp = static_cast<char32_t>(icon);
    // The enum value is the code point itself; one above U+FFFF becomes two UTF-16 units.
    return QString::fromUcs4(&cp, 1);
}

std::span<const Icon> Icons::all()
{
#define TAROVEL_ICON_ITEM(name, codepoint) Icon::name,
    // Static storage keeps the returned span valid after the call.
    static constexpr Icon kAll[] = {TAROVEL_ICONS(TAROVEL_ICON_ITEM)};
#undef TAROVEL_ICON_ITEM
    return kAll;
}

bool Icons::hasGlyph(Icon icon)
{
    // An empty family would make Qt pick a default font, and the answer would be about that one.
    if (icon == Icon::none || fontFamily().isEmpty())
        return false;
    const QRawFont raw = QRawFont::fromFont(font(24));
    return raw.isValid() && raw.supportsCharacter(static_cast<uint>(icon));
}

void Icons::paint(QPainter &painter, Icon icon, const QRectF &rect, qreal size, const QColor &colour)
{
    if (icon == Icon::none)
        return;
    // Held as qreal so that halving keeps the fraction: 15 gives 7.5. For size 20 in a 40x40 rect
    // at the origin, the square runs from 10 to 30 and the baseline is at y = 30.
    const qreal px = qMax(1, qRound(size));
    const QRectF square(rect.center().x() - px / 2, rect.center().y() - px / 2, px, px);
    painter.save();
    painter.setFont(font(px));
    painter.setPen(colour);
    // The font's ascent is one em and its descent zero: the baseline is the square's bottom.
    painter.drawText(QPointF(square.left(), square.bottom()), glyph(icon));
    painter.restore();
}

QPixmap Icons::pixmap(Icon icon, int size, const QColor &colour, qreal devicePixelRatio)
{
    QPixmap pm(QSize(size, size) * devicePixelRatio);
    // Set before painting, so drawing uses logical units: size 24 at ratio 2 has 48x48 device
    // pixels but is still painted as 24x24.
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paint(p, icon, QRectF(0, 0, size, size), size, colour);
    return pm;
}

QIcon Icons::icon(Icon icon, int size, const QColor &colour)
{
    QIcon result;
    for (qreal dpr : {1.0, 2.0})
        result.addPixmap(pixmap(icon, size, colour, dpr));
    return result;
}

} // namespace tarovel
