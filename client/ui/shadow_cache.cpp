#include "shadow_cache.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

namespace tarovel {

namespace {

// Cut pictures are small whatever the box; this holds the splash glow's whole
// pulse (one picture per pixel of blur) with room for the cards.
constexpr int kCacheBytes = 12 * 1024 * 1024;
// Fewer repeated lines than this are not worth drawing the picture in pieces.
constexpr int kMinStretch = 8;

// The blur is a CSS-style radius; its Gaussian sigma is half of it. Three box
// blurs of this radius approximate that Gaussian.
int boxBlurRadius(const BoxShadow &shadow, qreal dpr)
{
    const qreal sigma = shadow.blur / 2.0 * dpr;
    return qMax(0, int(std::lround((std::sqrt(4.0 * sigma * sigma + 1.0) - 1.0) / 2.0)));
}

// Three box blurs approximate a Gaussian closely enough for a soft shadow.
void boxBlurAlpha(std::vector<float> &a, int w, int h, int radius)
{
    if (radius < 1)
        return;
    std::vector<float> tmp(a.size());
    const float scale = 1.0f / float(2 * radius + 1);
    auto pass = [&](const std::vector<float> &src, std::vector<float> &dst, int len, int lines, int stride, int step) {
        for (int line = 0; line < lines; ++line) {
            const int base = line * stride;
            auto at = [&](int i) { return (i < 0 || i >= len) ? 0.0f : src[base + i * step]; };
            float sum = 0;
            for (int i = -radius; i <= radius; ++i)
                sum += at(i);
            for (int i = 0; i < len; ++i) {
                dst[base + i * step] = sum * scale;
                sum += at(i + radius + 1) - at(i - radius);
            }
        }
    };
    for (int k = 0; k < 3; ++k) {
        pass(a, tmp, w, h, w, 1);
        pass(tmp, a, h, w, 1, w);
    }
}

// Along one axis of the picture, in device pixels. Where the box has a straight
// stretch longer than the blur reaches, the lines across the middle all come
// out alike: the picture is kept with one of them (at), which is repeated
// stretch more times when drawn.
struct Cut
{
    int length = 0; // of the whole picture
    int stretch = 0; // 0: the axis is kept whole
    int at = 0;

    int keptLength() const { return length - stretch; }
};

// lo and hi bound the box in the picture, corner is its corner radius, reach how far the blur reaches.
Cut cutAxis(int length, qreal lo, qreal hi, qreal corner, int reach)
{
    // Mask lines that cross only the straight part of the box, a pixel to spare on each side.
    const int first = int(std::ceil(lo + corner)) + 1;
    const int last = int(std::floor(hi - corner)) - 2;
    const int stretch = last - first - 2 * reach;
    if (stretch < kMinStretch)
        return {length, 0, length};
    return {length, stretch, first + reach};
}

struct Layout
{
    Cut x;
    Cut y;
    QSizeF keptBox; // the box whose whole picture is the kept one

    bool isCut() const { return x.stretch > 0 || y.stretch > 0; }
};

// cut false keeps the whole picture, as painted transformed or between pixels.
Layout layoutFor(const QSizeF &boxSize, qreal radius, const BoxShadow &shadow, qreal dpr, bool cut)
{
    const qreal ext = ShadowCache::extent(shadow);
    const int w = qMax(1, int(std::ceil((boxSize.width() + 2 * ext) * dpr)));
    const int h = qMax(1, int(std::ceil((boxSize.height() + 2 * ext) * dpr)));
    const int reach = 3 * boxBlurRadius(shadow, dpr);
    const qreal corner = (radius + shadow.spread) * dpr;
    const qreal left = (ext + shadow.offset.x() - shadow.spread) * dpr;
    const qreal top = (ext + shadow.offset.y() - shadow.spread) * dpr;
    Layout layout;
    layout.x = cut ? cutAxis(w, left, left + (boxSize.width() + 2 * shadow.spread) * dpr, corner, reach)
                   : Cut{w, 0, w};
    layout.y = cut ? cutAxis(h, top, top + (boxSize.height() + 2 * shadow.spread) * dpr, corner, reach)
                   : Cut{h, 0, h};
    layout.keptBox = QSizeF(boxSize.width() - layout.x.stretch / dpr, boxSize.height() - layout.y.stretch / dpr);
    return layout;
}

QImage blurredShadow(const Layout &layout, qreal radius, const BoxShadow &shadow, qreal dpr)
{
    const qreal ext = ShadowCache::extent(shadow);
    const int w = layout.x.keptLength();
    const int h = layout.y.keptLength();

    QImage mask(w, h, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        const QRectF box = QRectF(QPointF(ext, ext), layout.keptBox)
                               .translated(shadow.offset)
                               .adjusted(-shadow.spread, -shadow.spread, shadow.spread, shadow.spread);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(box, radius + shadow.spread, radius + shadow.spread);
    }

    std::vector<float> alpha(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const uchar *line = mask.constScanLine(y);
        for (int x = 0; x < w; ++x)
            alpha[size_t(y) * w + x] = line[x] / 255.0f;
    }
    boxBlurAlpha(alpha, w, h, boxBlurRadius(shadow, dpr));

    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    const QColor c = shadow.color;
    const float ca = float(c.alphaF());
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const float a = qBound(0.0f, alpha[size_t(y) * w + x] * ca, 1.0f);
            line[x] = qPremultiply(qRgba(c.red(), c.green(), c.blue(), int(a * 255.0f + 0.5f)));
        }
    }
    out.setDevicePixelRatio(dpr);
    return out;
}

// The kept picture of a layout, blurred once and shared by every box size that cuts down to it.
QPixmap keptPixmap(const Layout &layout, qreal radius, const BoxShadow &shadow, qreal dpr)
{
    static QCache<QString, QPixmap> cache(kCacheBytes);
    const QString key = QStringLiteral("%1x%2 %3x%4 @%5,%6 r%7 %8 %9,%10 b%11 s%12 @%13")
                            .arg(layout.keptBox.width(), 0, 'f', 3).arg(layout.keptBox.height(), 0, 'f', 3)
                            .arg(layout.x.keptLength()).arg(layout.y.keptLength())
                            .arg(layout.x.at).arg(layout.y.at).arg(radius)
                            .arg(shadow.color.rgba(), 8, 16, QLatin1Char('0'))
                            .arg(shadow.offset.x()).arg(shadow.offset.y())
                            .arg(shadow.blur).arg(shadow.spread).arg(dpr);
    if (QPixmap *hit = cache.object(key))
        return *hit;
    auto *pm = new QPixmap(QPixmap::fromImage(blurredShadow(layout, radius, shadow, dpr)));
    const QPixmap result = *pm;
    cache.insert(key, pm, qMax(1, int(pm->width() * pm->height() * 4)));
    return result;
}

// One run of lines along an axis: from the kept picture to the whole one.
struct Band
{
    int source;
    int sourceLength;
    int target;
    int targetLength;
};

QList<Band> bandsOf(const Cut &cut)
{
    if (cut.stretch == 0)
        return {{0, cut.length, 0, cut.length}};
    const int tail = cut.keptLength() - cut.at - 1;
    return {{0, cut.at, 0, cut.at},
            {cut.at, 1, cut.at, cut.stretch + 1},
            {cut.at + 1, tail, cut.at + cut.stretch + 1, tail}};
}

} // namespace

qreal ShadowCache::extent(const BoxShadow &shadow)
{
    return std::ceil(shadow.blur * 1.5 + shadow.spread + qMax(qAbs(shadow.offset.x()), qAbs(shadow.offset.y())));
}

QPixmap ShadowCache::pixmap(const QSizeF &boxSize, qreal radius, const BoxShadow &shadow, qreal devicePixelRatio)
{
    return keptPixmap(layoutFor(boxSize, radius, shadow, devicePixelRatio, false), radius, shadow, devicePixelRatio);
}

void ShadowCache::paint(QPainter &painter, const QRectF &box, qreal radius, const BoxShadow &shadow)
{
    if (shadow.color.alpha() == 0 || box.isEmpty())
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const qreal ext = extent(shadow);
    const QPointF origin(box.left() - ext, box.top() - ext);
    const Layout layout = layoutFor(box.size(), radius, shadow, dpr, true);

    // In pieces only where they land exactly as the whole picture would:
    // unscaled, unsmoothed and on whole device pixels.
    const QTransform transform = painter.combinedTransform();
    const QPointF shift(transform.dx(), transform.dy());
    const QPointF device = (origin + shift) * dpr;
    const QPointF snapped(std::round(device.x()), std::round(device.y()));
    const bool onPixels = qAbs(snapped.x() - device.x()) < 1e-6 && qAbs(snapped.y() - device.y()) < 1e-6;
    if (!layout.isCut() || !onPixels || transform.type() > QTransform::TxTranslate
        || painter.testRenderHint(QPainter::SmoothPixmapTransform)) {
        painter.drawPixmap(origin, keptPixmap(layoutFor(box.size(), radius, shadow, dpr, false), radius, shadow, dpr));
        return;
    }
    const QPixmap kept = keptPixmap(layout, radius, shadow, dpr);
    const QPointF start = snapped / dpr - shift;
    for (const Band &row : bandsOf(layout.y)) {
        for (const Band &column : bandsOf(layout.x)) {
            // An empty source rectangle would mean the rest of the picture to drawPixmap.
            if (row.sourceLength <= 0 || column.sourceLength <= 0)
                continue;
            const QRectF target(start.x() + column.target / dpr, start.y() + row.target / dpr,
                                column.targetLength / dpr, row.targetLength / dpr);
            painter.drawPixmap(target, kept, QRectF(column.source, row.source, column.sourceLength, row.sourceLength));
        }
    }
}

} // namespace tarovel
