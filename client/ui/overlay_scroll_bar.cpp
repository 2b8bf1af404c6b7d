#include "overlay_scroll_bar.h"

#include "app_palette.h"
#include "app_tokens.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QStyleOptionSlider>

namespace tarovel {

OverlayScrollBar::OverlayScrollBar(QAbstractScrollArea *area)
    : QScrollBar(Qt::Vertical, area)
    , m_area(area)
{
    setObjectName(QStringLiteral("overlayScrollBar"));
    setFixedWidth(tokens::scrollBar::thickness);
    // The hidden bar keeps its range: the area still sets it for its content.
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScrollBar *source = area->verticalScrollBar();
    connect(source, &QScrollBar::rangeChanged, this, &OverlayScrollBar::follow);
    connect(source, &QScrollBar::valueChanged, this, &QScrollBar::setValue);
    connect(this, &QScrollBar::valueChanged, source, &QScrollBar::setValue);
    area->installEventFilter(this);
    area->viewport()->installEventFilter(this);
    hide();
    follow();
}

bool OverlayScrollBar::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::LayoutDirectionChange:
    case QEvent::StyleChange:
        if (m_area && (watched == m_area || watched == m_area->viewport()))
            follow();
        break;
    default:
        break;
    }
    return QScrollBar::eventFilter(watched, event);
}

void OverlayScrollBar::follow()
{
    if (!m_area)
        return;
    const QScrollBar *source = m_area->verticalScrollBar();
    // The page step changes with the viewport's height without a signal of its own.
    setPageStep(source->pageStep());
    setSingleStep(source->singleStep());
    setRange(source->minimum(), source->maximum());
    setValue(source->value());
    place();
    setVisible(source->maximum() > source->minimum());
}

void OverlayScrollBar::place()
{
    const QRect viewport = m_area->viewport()->geometry();
    const int w = width();
    // On the side the area would have put its own bar, with the handle's
    // outer margin pushed past the edge: the handle then stays within the
    // narrowest side padding it lies over (the compact rail's).
    const int outside = tokens::scrollBar::handleMargin;
    const int x = m_area->isRightToLeft() ? viewport.left() - outside : viewport.right() + 1 - w + outside;
    setGeometry(x, viewport.top(), w, viewport.height());
    raise();
}

void OverlayScrollBar::paintEvent(QPaintEvent *)
{
    namespace st = tokens::scrollBar;
    QStyleOptionSlider option;
    initStyleOption(&option);
    // Where the style takes presses on the handle, so what is drawn is what drags.
    const QRect slider = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    const QRectF handle = QRectF(slider).adjusted(st::handleMargin, st::handleMargin, -st::handleMargin, -st::handleMargin);
    if (handle.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppPalette::current().outline);
    painter.drawRoundedRect(handle, st::handleRadius, st::handleRadius);
}

} // namespace tarovel
