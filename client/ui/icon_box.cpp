#include "icon_box.h"

#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QSet>
#include <QSvgRenderer>

namespace tarovel {

namespace {
// The font's glyphs keep a margin of 2/24 of the em on every side; the SVG
// drawings fill their whole view box, so they are drawn that much smaller to
// look the same size beside them.
constexpr qreal kSvgScale = 20.0 / 24.0;

// The drawing as a mask filled with the ink, cached per size, ink and pixel
// ratio; a null pixmap when the resource does not render.
QPixmap tintedSvg(const QString &path, int side, const QColor &ink, qreal dpr)
{
    const QString key = QStringLiteral("tarovel-iconbox|%1|%2|%3|%4")
                            .arg(path)
                            .arg(side)
                            .arg(ink.rgba(), 8, 16, QLatin1Char('0'))
                            .arg(dpr);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;

    // A broken resource is tried once, not on every paint.
    static QSet<QString> unreadable;
    if (side <= 0 || unreadable.contains(path))
        return {};
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) {
        unreadable.insert(path);
        return {};
    }
    QImage image(QSize(side, side) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(0, 0, image.width(), image.height()));
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), ink);
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    pixmap.setDevicePixelRatio(dpr);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}
} // namespace

IconBox::IconBox(Icon icon, int size, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_size(size)
    , m_radius(tokens::iconBox::cornerRadius)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(size, size);
}

void IconBox::setIcon(Icon icon)
{
    m_icon = icon;
    update();
}

void IconBox::setSvgGlyph(const QString &resourcePath)
{
    m_svg = resourcePath;
    update();
}

void IconBox::setBoxSize(int size)
{
    m_size = size;
    setFixedSize(size, size);
    update();
}

void IconBox::setFill(PaletteColor fill)
{
    m_fill = std::move(fill);
    update();
}

void IconBox::setIconColor(PaletteColor colour)
{
    m_ink = std::move(colour);
    update();
}

void IconBox::setSoftGradientFill(bool on)
{
    m_softGradient = on;
    update();
}

void IconBox::setCornerRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void IconBox::setGlyphSize(qreal size)
{
    m_glyph = size;
    update();
}

void IconBox::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = AppPalette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    p.setPen(Qt::NoPen);
    if (m_softGradient)
        p.setBrush(pal.softCardGradient.across(r));
    else
        p.setBrush(m_fill ? m_fill(pal) : pal.iconBoxFill);
    p.drawRoundedRect(r, m_radius, m_radius);
    const qreal glyph = m_glyph > 0 ? m_glyph : m_size / 2.0;
    const QColor ink = m_ink ? m_ink(pal) : pal.iconBoxInk;
    if (!m_svg.isEmpty()) {
        const int side = qRound(glyph * kSvgScale);
        const QPixmap drawing = tintedSvg(m_svg, side, ink, devicePixelRatioF());
        if (!drawing.isNull()) {
            // Whole pixels, so the cached bitmap is not resampled.
            const QPointF at(qRound(r.center().x() - side / 2.0), qRound(r.center().y() - side / 2.0));
            p.drawPixmap(at, drawing);
            return;
        }
    }
    Icons::paint(p, m_icon, r, glyph, ink);
}

} // namespace tarovel
