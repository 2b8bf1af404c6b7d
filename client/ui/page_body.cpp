#include "page_body.h"

#include "app_palette.h"
#include "focus_ring.h"
#include "overlay_scroll_bar.h"
#include "window_layers.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <optional>

namespace tarovel {

namespace {
namespace st = tokens::pageBody;
// How far past the top a wheel or drag must go before it asks for a refresh.
constexpr qreal kPullThreshold = 80;
constexpr int kRefreshCooldownMs = 800;

// The page's own paint lies under its content, so its ring is a layer of its own above the viewport.
class PageFocusRing : public QWidget
{
public:
    explicit PageFocusRing(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        constexpr qreal inset = st::focusRingInset + tokens::focusRing::width / 2;
        paintFocusRing(p, QRectF(rect()).adjusted(inset, inset, -inset, -inset), st::focusRingRadius);
    }
};

// The keys that move a page up and down, as a browser's page answers them.
std::optional<QAbstractSlider::SliderAction> scrollAction(const QKeyEvent &e)
{
    if (e.modifiers() & ~Qt::KeypadModifier)
        return std::nullopt;
    switch (e.key()) {
    case Qt::Key_Up: return QAbstractSlider::SliderSingleStepSub;
    case Qt::Key_Down: return QAbstractSlider::SliderSingleStepAdd;
    case Qt::Key_PageUp: return QAbstractSlider::SliderPageStepSub;
    case Qt::Key_PageDown: return QAbstractSlider::SliderPageStepAdd;
    case Qt::Key_Home: return QAbstractSlider::SliderToMinimum;
    case Qt::Key_End: return QAbstractSlider::SliderToMaximum;
    default: return std::nullopt;
    }
}

} // namespace

PageBody::PageBody(int maxWidth, QWidget *parent)
    : QScrollArea(parent)
    , m_content(new QWidget)
    , m_columnWidget(new QWidget)
    , m_column(new QVBoxLayout(m_columnWidget))
    , m_maxWidth(maxWidth)
    , m_ring(new PageFocusRing(this))
{
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Over the side padding, so the column keeps its width and place when the page starts to scroll.
    new OverlayScrollBar(this);
    viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);

    m_column->setSpacing(0);
    m_columnWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto *row = new QHBoxLayout(m_content);
    row->setSpacing(0);
    row->addWidget(m_columnWidget, 1, Qt::AlignTop);
    applyPadding();
    setWidget(m_content);
    // The column's side padding follows the page's width; its layout requests tell of controls come and gone.
    m_content->installEventFilter(this);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &PageBody::followContentFocus);
}

void PageBody::addChild(QWidget *child)
{
    m_column->addWidget(child);
}

void PageBody::insertChild(int index, QWidget *child)
{
    m_column->insertWidget(index, child);
}

void PageBody::removeChild(QWidget *child)
{
    m_column->removeWidget(child);
    child->setParent(nullptr);
}

void PageBody::discardChild(QWidget *child)
{
    removeChild(child);
    child->hide();
    child->deleteLater();
}

void PageBody::addSpacing(int height)
{
    m_column->addSpacing(height);
}

void PageBody::setMaxWidth(int maxWidth)
{
    m_maxWidth = maxWidth;
    applyPadding();
}

void PageBody::setBottomInset(int inset)
{
    m_bottomInset = inset;
    applyPadding();
}

void PageBody::applyPadding()
{
    // The column spans the whole page and centres its children with its side
    // padding, and the bottom padding lies inside it too: the shadows and
    // glows of the cards along its edges are painted there, as far as the
    // page reaches, instead of being cut off at the children's edges.
    m_content->layout()->setContentsMargins(0, st::padTop, 0, m_bottomInset);
    const int spare = std::max(0, m_content->width() - (m_maxWidth + 2 * st::padH));
    // The reading start takes the odd pixel.
    const int start = st::padH + (spare + 1) / 2;
    const int end = st::padH + spare / 2;
    const bool rtl = m_content->isRightToLeft();
    m_column->setContentsMargins(rtl ? end : start, 0, rtl ? start : end, st::padBottom);
}

bool PageBody::holdsTabStop() const
{
    const QList<QWidget *> inside = m_content->findChildren<QWidget *>();
    return std::any_of(inside.cbegin(), inside.cend(), [this](const QWidget *w) {
        return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() && w->isVisibleTo(m_content)
               && w->isEnabledTo(m_content);
    });
}

void PageBody::followContentFocus()
{
    const bool canScroll = verticalScrollBar()->maximum() > verticalScrollBar()->minimum();
    // Strong, not Tab only: a click on a page with nothing to press in it lets the keys scroll it too.
    setFocusPolicy(canScroll && !holdsTabStop() ? Qt::StrongFocus : Qt::NoFocus);
}

void PageBody::watchWindow()
{
    QWidget *w = window();
    if (w == m_keyWindow)
        return;
    if (m_keyWindow)
        m_keyWindow->removeEventFilter(this);
    m_keyWindow = w != this ? w : nullptr;
    if (m_keyWindow)
        m_keyWindow->installEventFilter(this);
}

bool PageBody::takesWindowKey(const QKeyEvent *event) const
{
    if (!isVisible() || !scrollAction(*event))
        return false;
    // Not while a sheet or dialog is over the page: its keys stay its own.
    const WindowLayers *layers = WindowLayers::of(this);
    return !layers || layers->currentRoute() == WindowLayers::routeOf(this);
}

bool PageBody::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::ParentChange:
        watchWindow();
        followContentFocus();
        break;
    case QEvent::Resize: m_ring->setGeometry(rect()); break;
    default: break;
    }
    return QScrollArea::event(event);
}

bool PageBody::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutDirectionChange))
        applyPadding();
    if (watched == m_content && event->type() == QEvent::LayoutRequest)
        followContentFocus();
    // A key reaches the window's filters only once every widget from the focus up has let it pass.
    if (watched == m_keyWindow && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (takesWindowKey(key)) {
            keyPressEvent(key);
            return key->isAccepted();
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

void PageBody::focusInEvent(QFocusEvent *event)
{
    if (isKeyboardTravel(event->reason())) {
        m_ring->raise();
        m_ring->show();
    }
    QScrollArea::focusInEvent(event);
}

void PageBody::focusOutEvent(QFocusEvent *event)
{
    m_ring->hide();
    QScrollArea::focusOutEvent(event);
}

void PageBody::keyPressEvent(QKeyEvent *event)
{
    if (const auto action = scrollAction(*event)) {
        verticalScrollBar()->triggerAction(*action);
        event->accept();
        return;
    }
    QScrollArea::keyPressEvent(event);
}

void PageBody::overscrolled(qreal amount)
{
    m_overscroll += amount;
    if (m_overscroll < kPullThreshold)
        return;
    m_overscroll = 0;
    if (m_sinceRefresh.isValid() && m_sinceRefresh.elapsed() < kRefreshCooldownMs)
        return;
    m_sinceRefresh.restart();
    emit refreshRequested();
}

void PageBody::wheelEvent(QWheelEvent *event)
{
    const int dy = event->angleDelta().y();
    if (dy > 0 && verticalScrollBar()->value() == verticalScrollBar()->minimum()) {
        overscrolled(dy / 2.0);
        event->accept();
        return;
    }
    m_overscroll = 0;
    QScrollArea::wheelEvent(event);
}

bool PageBody::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        m_dragging = e->button() == Qt::LeftButton && verticalScrollBar()->value() == verticalScrollBar()->minimum();
        m_dragFrom = e->position();
        m_overscroll = 0;
        break;
    }
    case QEvent::MouseMove:
        if (m_dragging) {
            auto *e = static_cast<QMouseEvent *>(event);
            const qreal pulled = e->position().y() - m_dragFrom.y();
            if (pulled > 0) {
                m_overscroll = 0;
                overscrolled(pulled);
                if (m_overscroll == 0 && pulled >= kPullThreshold)
                    m_dragging = false;
            }
        }
        break;
    case QEvent::MouseButtonRelease:
        m_dragging = false;
        break;
    default:
        break;
    }
    return QScrollArea::viewportEvent(event);
}

} // namespace tarovel
