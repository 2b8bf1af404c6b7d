#include "shadow_cache.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

namespace tarovel {

namespace {

// Enough for a window full of cards in both brightnesses.
constexpr int kCacheBytes = 48 * 1024 * 1024;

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

QImage blurredShadow(const QSizeF &boxSize, qreal radius, const BoxShadow &shadow, qreal dpr)
{
    const qreal ext = ShadowCache::extent(shadow);
    const QSizeF full(boxSize.width() + 2 * ext, boxSize.height() + 2 * ext);
    const int w = qMax(1, int(std::ceil(full.width() * dpr)));
    const int h = qMax(1, int(std::ceil(full.height() * dpr)));

    QImage mask(w, h, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        const QRectF box = QRectF(QPointF(ext, ext), boxSize)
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
    // The blur value is a CSS-style radius; its Gaussian sigma is half of it.
    const qreal sigma = shadow.blur / 2.0 * dpr;
    const int boxRadius = qMax(0, int(std::lround((std::sqrt(4.0 * sigma * sigma + 1.0) - 1.0) / 2.0)));
    boxBlurAlpha(alpha, w, h, boxRadius);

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

} // namespace

qreal ShadowCache::extent(const BoxShadow &shadow)
{
    return std::ceil(shadow.blur * 1.5 + shadow.spread + qMax(qAbs(shadow.offset.x()), qAbs(shadow.offset.y())));
}

QPixmap ShadowCache::pixmap(const QSizeF &boxSize, qreal radius, const BoxShadow &shadow, qreal devicePixelRatio)
{
    static QCache<QString, QPixmap> cache(kCacheBytes);
    const QString key = QStringLiteral("%1x%2 r%3 %4 %5,%6 b%7 s%8 @%9")
                            .arg(boxSize.width()).arg(boxSize.height()).arg(radius)
                            .arg(shadow.color.rgba(), 8, 16, QLatin1Char('0'))
                            .arg(shadow.offset.x()).arg(shadow.offset.y())
                            .arg(shadow.blur).arg(shadow.spread).arg(devicePixelRatio);
    if (QPixmap *hit = cache.object(key))
        return *hit;
    auto *pm = new QPixmap(QPixmap::fromImage(blurredShadow(boxSize, radius, shadow, devicePixelRatio)));
    const QPixmap result = *pm;
    cache.insert(key, pm, qMax(1, int(pm->width() * pm->height() * 4)));
    return result;
}

void ShadowCache::paint(QPainter &painter, const QRectF &box, qreal radius, const BoxShadow &shadow)
{
    if (shadow.color.alpha() == 0 || box.isEmpty())
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const qreal ext = extent(shadow);
    painter.drawPixmap(QPointF(box.left() - ext, box.top() - ext), pixmap(box.size(), radius, shadow, dpr));
}

} // namespace tarovel
