#include "app_logo.h"

#include <QImage>
#include <QPainter>
#include <QPixmapCache>

namespace tarovel {

namespace {
constexpr auto kLogoResource = ":/img/logo.png";
}

AppLogo::AppLogo(int size, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(size, size);
}

void AppLogo::setLogoSize(int size)
{
    m_size = size;
    setFixedSize(size, size);
    update();
}

void AppLogo::paintEvent(QPaintEvent *)
{
    const qreal dpr = devicePixelRatioF();
    const int px = qRound(m_size * dpr);
    const QString key = QStringLiteral("tarovel-logo-%1").arg(px);
    QPixmap scaled;
    if (!QPixmapCache::find(key, &scaled)) {
        // Read as an image: a QPixmap read from a file stays in the pixmap
        // cache at full size, and only the scaled copy is wanted there.
        const QImage source = QImage(QString::fromLatin1(kLogoResource))
                                  .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (source.isNull())
            return;
        // Scaled once per pixel size: smooth scaling of the large render is costly.
        scaled = QPixmap::fromImage(source.scaled(px, px, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        QPixmapCache::insert(key, scaled);
    }
    scaled.setDevicePixelRatio(dpr);
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF logical = QSizeF(scaled.size()) / dpr;
    p.drawPixmap(QPointF((width() - logical.width()) / 2, (height() - logical.height()) / 2), scaled);
}

} // namespace tarovel
