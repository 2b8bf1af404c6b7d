/*
 * Draws a square logo from inline SVG text, or a coloured tile with letters when that text is
 * absent or cannot be rendered. The setters only store their input and ask for a repaint; the
 * choice is made in paintEvent(), and showsLetterTile() repeats the same test with the same
 * arguments. Both go through renderSvg(), whose static caches are shared by all logos, so asking
 * and then painting does not render twice while the picture stays cached.
 */
#include "service_logo.h"

#include "app_palette.h"
#include "kit_label.h"

#include <QCache>
#include <QCryptographicHash>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QSvgRenderer>
#include <QTextBoundaryFinder>

namespace tarovel {

namespace {
namespace st = tokens::serviceLogo;
constexpr int kShortNameGraphemes = 4;
constexpr int kCacheBytes = 8 * 1024 * 1024;

QStringList graphemes(const QString &text, int atMost)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype from = 0;
    while (out.size() < atMost) {
        const qsizetype to = finder.toNextBoundary();
        // The finder returns -1 once the text is used up, so a short text gives fewer than atMost
        // entries.
        if (to < 0)
            break;
        out << text.mid(from, to - from);
        from = to;
    }
    return out;
}
} // namespace

ServiceLogo::ServiceLogo(const QString &serviceKey, const QString &displayName, int size, QWidget *parent)
    : QWidget(parent)
    , m_key(serviceKey)
    , m_name(displayName)
    , m_size(size)
{
    setFixedSize(size, size);
}

void ServiceLogo::setSvg(const std::optional<QString> &svg)
{
    m_svg = svg;
    update();
}

void ServiceLogo::setServiceKey(const QString &key)
{
    m_key = key;
    update();
}

void ServiceLogo::setDisplayName(const QString &name)
{
    m_name = name;
    update();
}

void ServiceLogo::setLogoSize(int size)
{
    m_size = size;
    setFixedSize(size, size);
    update();
}

bool ServiceLogo::isInlineSvg(const std::optional<QString> &svg)
{
    if (!svg)
        return false;
    const QString t = svg->trimmed();
    return t.startsWith(QLatin1String("<svg")) && t.endsWith(QLatin1String("</svg>"));
}

QColor ServiceLogo::tileColor(const QString &serviceKey)
{
    if (serviceKey == QLatin1String("gpt"))
        return QColor(0x10, 0xA3, 0x7F);
    if (serviceKey == QLatin1String("grok"))
        return QColor(0x11, 0x11, 0x11);
    if (serviceKey == QLatin1String("perplexity"))
        return QColor(0x20, 0x80, 0x8D);
    if (serviceKey == QLatin1String("gemini"))
        return QColor(0x42, 0x85, 0xF4);
    return QColor(0x6C, 0x35, 0xF2);
}

QString ServiceLogo::tileLetters(const QString &displayName)
{
    const QString name = displayName.trimmed();
    if (name.isEmpty())
        return QStringLiteral("؟");
    // Counted and cut by user-perceived characters: an emoji with a modifier
    // or a letter with its marks is never split.
    const QStringList first = graphemes(name, kShortNameGraphemes);
    // Four graphemes are enough to tell a short name from a long one: "abc" yields three and gives
    // "a", "abcd" yields four and gives "ab".
    if (first.size() < kShortNameGraphemes)
        return first.front();
    return first[0] + first[1];
}

QPixmap ServiceLogo::renderSvg(const QString &svg, int size, const QColor &currentColor, qreal devicePixelRatio)
{
    static QCache<QByteArray, QPixmap> cache(kCacheBytes);
    static QSet<QByteArray> failed;

    const QString trimmed = svg.trimmed();
    QByteArray bytes = trimmed.toUtf8();
    // The limit counts UTF-8 bytes of the trimmed text, so a text in a non-Latin script reaches it
    // with fewer characters.
    if (bytes.size() > kMaxSvgBytes || size <= 0)
        return {};
    // Hashed before currentColor is replaced below, so the colour has to be part of the key;
    // without it a theme switch would return the picture in the old ink.
    QByteArray key = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
    key += '/' + QByteArray::number(size) + '/' + QByteArray::number(currentColor.rgba(), 16) + '/'
         + QByteArray::number(devicePixelRatio);
    if (QPixmap *hit = cache.object(key))
        return *hit;
    if (failed.contains(key))
        return {};

    // Replaced in the text itself, ahead of parsing. HexRgb drops the alpha, so the ink is drawn
    // opaque.
    bytes.replace("currentColor", currentColor.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(bytes);
    if (!renderer.isValid()) {
        failed.insert(key);
        return {};
    }
    // The picture is drawn in device pixels: size 24 at ratio 1.5 gives 36. The corner radius
    // below is scaled by hand because the image has no ratio of its own yet.
    const int px = qRound(size * devicePixelRatio);
    QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        const qreal corner = st::cornerRadius * devicePixelRatio;
        clip.addRoundedRect(QRectF(0, 0, px, px), corner, corner);
        p.setClipPath(clip);
        renderer.render(&p, QRectF(0, 0, px, px));
    }
    auto *pm = new QPixmap(QPixmap::fromImage(image));
    pm->setDevicePixelRatio(devicePixelRatio);
    // Copied before the insert, since the cache owns pm from then on and deletes it at once if its
    // cost exceeds the limit. At 1449 device pixels the cost is 1449 * 1449 * 4 = 8398404, just
    // over 8388608.
    const QPixmap result = *pm;
    cache.insert(key, pm, px * px * 4);
    return result;
}

bool ServiceLogo::showsLetterTile() const
{
    if (!isInlineSvg(m_svg))
        return true;
    return renderSvg(*m_svg, m_size, AppPalette::current().text, devicePixelRatioF()).isNull();
}

void ServiceLogo::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, m_size, m_size);
    if (isInlineSvg(m_svg)) {
        const QPixmap pm = renderSvg(*m_svg, m_size, AppPalette::current().text, devicePixelRatioF());
        if (!pm.isNull()) {
            p.drawPixmap(QPointF(0, 0), pm);
            return;
        }
    }
    p.setPen(Qt::NoPen);
    p.setBrush(tileColor(m_key));
    p.drawRoundedRect(box, st::cornerRadius, st::cornerRadius);
    p.setPen(Qt::white);
    p.setFont(KitLabel::kitFont(m_size * st::letterScale, st::letterWeight));
    // Keeps a right to left interface from setting the base direction of the letters.
    p.setLayoutDirection(Qt::LeftToRight);
    p.drawText(box, Qt::AlignCenter, tileLetters(m_name));
}

} // namespace tarovel
