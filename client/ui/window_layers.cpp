/*
 * Manages everything stacked in a window: pages, modal surfaces, blocking loaders, snack bars, the
 * toast and the title bar. Pages and modals are entries in m_entries, sorted by layer with the top
 * route last; pushing and removing go through insertEntry() and removeAt(), which call restack()
 * to set visibility and layoutOverlays() to set geometry and stacking order. A modal sits in a
 * ModalHost that outlives its entry until the exit animation ends. Snacks wait in a queue driven
 * by one timer, while the toast mirrors the shared notifier. Focus changes are watched so that
 * focus stays in the top modal.
 */
#include "window_layers.h"

#include "app_palette.h"
#include "snackbar.h"
#include "toast.h"

#include <QApplication>
#include <QCoroSignal>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>

Q_LOGGING_CATEGORY(lcLayers, "tarovel.ui.layers")

namespace tarovel {

namespace {

constexpr QColor kBarrierColour{0x14, 0x0C, 0x28, 128};
namespace st = tokens::windowLayers;
constexpr int kSheetEnterMs = 250;
constexpr int kSheetExitMs = 200;
constexpr int kDialogEnterMs = 150;
constexpr int kDialogExitMs = 120;
constexpr int kSnapBackMs = 160;
// A sheet dragged down by more than this share of its height closes.
constexpr qreal kDragDismissFraction = 0.3;
constexpr int kToastTop = WindowLayers::kTitleBarHeight + st::toastGap;

// A full-size host for one modal surface: paints the barrier, places the surface, fades and slides it in and out,
// takes barrier taps and drags the surface down to dismiss it.
class ModalHost : public QWidget
{
public:
    ModalHost(QWidget *surface, const ModalOptions &options, std::function<void()> dismiss, QWidget *parent)
        : QWidget(parent)
        , m_surface(surface)
        , m_options(options)
        , m_dismiss(std::move(dismiss))
    {
        // Holds the focus while nothing in the surface takes it, so keys reach the surface and not the page
        // beneath; never a Tab stop of its own.
        setFocusPolicy(Qt::ClickFocus);
        // Qt hides a widget when its parent is set, so enter() has to show the surface again.
        surface->setParent(this);
        surface->installEventFilter(this);
        m_anim.setEasingCurve(QEasingCurve::OutCubic);
        // One progress value drives both the barrier's opacity and the slide of a sheet, so the
        // two stay in step.
        connect(&m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_progress = v.toReal();
            placeSurface();
            update();
        });
        m_snap.setEasingCurve(QEasingCurve::OutCubic);
        m_snap.setDuration(kSnapBackMs);
        connect(&m_snap, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_dragOffset = v.toReal();
            placeSurface();
        });
    }

    QWidget *surface() const { return m_surface; }
    const ModalOptions &options() const { return m_options; }
    bool isBottom() const { return m_options.placement == ModalPlacement::bottom; }

    static bool takesTabFocus(const QWidget *w)
    {
        // A widget with a focus proxy is passed over, since focus given to it would land on the
        // proxy, which is judged on its own turn in the chain.
        return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isVisible() && w->isEnabled()
               && !w->focusProxy();
    }

    // The first widget Tab reaches inside the host, or the host itself.
    QWidget *firstFocusTarget()
    {
        // The focus chain is a ring through the whole window, so widgets outside the host have to
        // be skipped, and coming back to the host ends the search.
        for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
            if (isAncestorOf(w) && takesTabFocus(w))
                return w;
        }
        return this;
    }

    void enter()
    {
        m_surface->show();
        m_anim.setDuration(isBottom() ? kSheetEnterMs : kDialogEnterMs);
        m_anim.setStartValue(0.0);
        m_anim.setEndValue(1.0);
        m_anim.start();
        // Gives the surface its first geometry even if starting the animation reported no changed
        // value.
        placeSurface();
    }

    // The route is already off the stack; only the picture lingers.
    void leave()
    {
        // Clicks during the exit go to what lies beneath instead of to a route that is already
        // closed.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // A snap-back still running would keep changing the drag offset under the exit animation.
        m_snap.stop();
        m_anim.stop();
        m_anim.setEasingCurve(QEasingCurve::InCubic);
        m_anim.setDuration(isBottom() ? kSheetExitMs : kDialogExitMs);
        // Starts from where the entrance had got to: a modal closed at 0.4 fades from 0.4 and does
        // not jump to full first. The drag offset is kept as well, so a sheet let go low continues
        // down from there.
        m_anim.setStartValue(m_progress);
        m_anim.setEndValue(0.0);
        // The host deletes itself, and the surface with it as its child, once the exit has run.
        connect(&m_anim, &QVariantAnimation::finished, this, &QObject::deleteLater);
        m_anim.start();
    }

    // Where the surface stands with the entrance finished and no drag. It is worked out anew from
    // the host's size and the surface's wishes on each call, so resizes and content changes need
    // only placeSurface().
    QRect restingGeometry() const
    {
        if (!m_surface)
            return {};
        const QRect area = rect();
        if (isBottom()) {
            const int width = std::min(area.width(), st::sheetMaxWidth);
            // Two caps apply, the option's share of the height and the space below the title bar.
            // In a host 800 high with a fraction of 0.5, a sheet that wants 600 gets 400 at most
            // and stands at y = 400.
            const int maxHeight = std::min(int(area.height() * m_options.maxHeightFraction),
                                           area.height() - WindowLayers::kTitleBarHeight);
            const int wanted = m_surface->hasHeightForWidth() ? m_surface->heightForWidth(width)
                                                              : m_surface->sizeHint().height();
            const int height = std::clamp(wanted, 0, std::max(0, maxHeight));
            return QRect((area.width() - width) / 2, area.height() - height, width, height);
        }
        // Dialogs are centred in the part below the title bar, not in the whole window.
        const QRect safe = area.adjusted(0, WindowLayers::kTitleBarHeight, 0, 0);
        const int room = safe.width() - 2 * st::dialogInsetH;
        // In a window narrower than the two insets room is negative; the width then stops at zero.
        const int widest = std::max(0, std::min(room, st::dialogMaxWidth));
        const int width = std::min(m_surface->sizeHint().width(), widest);
        const int wanted = m_surface->hasHeightForWidth() ? m_surface->heightForWidth(width)
                                                          : m_surface->sizeHint().height();
        const int height = std::min(wanted, safe.height() - 2 * st::dialogInsetV);
        return QRect(safe.x() + (safe.width() - width) / 2, safe.y() + (safe.height() - height) / 2, width,
                     std::max(0, height));
    }

    void placeSurface()
    {
        if (!m_surface)
            return;
        QRect g = restingGeometry();
        // Progress and drag move only sheets. At progress 0 the sheet lies just below the bottom
        // edge; with a height of 400 and progress 0.25 it is 300 down, so 100 pixels show. A
        // dialog is at its resting place from the first frame.
        if (isBottom())
            g.translate(0, int((1.0 - m_progress) * g.height() + m_dragOffset));
        m_surface->setGeometry(g);
    }

protected:
    void resizeEvent(QResizeEvent *) override { placeSurface(); }

    // Tab and Shift+Tab from inside the surface end here: they cycle within
    // the host instead of walking into the page under the barrier.
    bool focusNextPrevChild(bool next) override
    {
        // With the focus outside the host, the search starts at the host itself.
        QWidget *from = QApplication::focusWidget();
        if (!from || (from != this && !isAncestorOf(from)))
            from = this;
        for (QWidget *w = next ? from->nextInFocusChain() : from->previousInFocusChain(); w && w != from;
             w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
            // isAncestorOf counts the host itself.
            if (w != this && isAncestorOf(w) && takesTabFocus(w)) {
                w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return true;
            }
        }
        // Still true when no other widget can take the focus: the key counts as handled and does
        // not travel on to the page.
        return true;
    }

    bool event(QEvent *e) override
    {
        // The surface asks for a new size when its content changes.
        if (e->type() == QEvent::LayoutRequest)
            placeSurface();
        return QWidget::event(e);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QColor barrier = kBarrierColour;
        // The colour's own alpha is the full strength; halfway through the animation the barrier
        // has half of it.
        barrier.setAlphaF(barrier.alphaF() * m_progress);
        p.fillRect(rect(), barrier);
    }

    void mousePressEvent(QMouseEvent *e) override
    {
        // Accepting the press keeps it from the widgets under the barrier and brings the matching
        // release here.
        m_barrierPress = e->button() == Qt::LeftButton;
        e->accept();
    }

    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // A tap needs a left press seen by the host and a release outside the surface. Presses the
        // surface leaves unhandled arrive here too, which is why the release point is checked.
        const bool tap = m_barrierPress && e->button() == Qt::LeftButton
                         && !(m_surface && m_surface->geometry().contains(e->position().toPoint()));
        m_barrierPress = false;
        e->accept();
        if (tap && m_options.barrierDismisses)
            m_dismiss();
    }

    bool eventFilter(QObject *watched, QEvent *e) override
    {
        // The filter runs before the surface has dealt with the request, so its new size hint is
        // read one turn of the event loop later.
        if (watched == m_surface && e->type() == QEvent::LayoutRequest)
            QTimer::singleShot(0, this, [this] { placeSurface(); });
        // From here on only draggable sheets matter; for anything else the events go to the
        // surface untouched.
        if (watched != m_surface || !m_options.dragDismisses || !isBottom())
            return false;
        switch (e->type()) {
        // The filter sees presses on the surface itself and those its children did not accept, so
        // a button in the sheet keeps its clicks and starts no drag.
        case QEvent::MouseButtonPress: {
            auto *me = static_cast<QMouseEvent *>(e);
            if (me->button() != Qt::LeftButton)
                return false;
            m_snap.stop();
            m_dragging = true;
            // Subtracting the present offset lets a sheet be caught while it snaps back: pressed
            // at 700 with an offset of 50, the start is 650, and the first move gives 50 again
            // instead of jumping to 0.
            m_dragStartY = me->globalPosition().y() - m_dragOffset;
            return true;
        }
        case QEvent::MouseMove: {
            if (!m_dragging)
                return false;
            auto *me = static_cast<QMouseEvent *>(e);
            // Clamped at zero, so a sheet cannot be pulled above its resting place.
            m_dragOffset = std::max(0.0, me->globalPosition().y() - m_dragStartY);
            placeSurface();
            return true;
        }
        case QEvent::MouseButtonRelease: {
            if (!m_dragging)
                return false;
            m_dragging = false;
            const int height = restingGeometry().height();
            // A sheet 400 high closes when let go more than 120 down; at 120 or less it slides
            // back.
            if (m_dragOffset > height * kDragDismissFraction) {
                m_dismiss();
            } else {
                m_snap.setStartValue(m_dragOffset);
                m_snap.setEndValue(0.0);
                m_snap.start();
            }
            return true;
        }
        default:
            return false;
        }
    }

private:
    // A surface may delete itself while the exit animation still runs.
    QPointer<QWidget> m_surface;
    ModalOptions m_options;
    std::function<void()> m_dismiss;
    QVariantAnimation m_anim;
    QVariantAnimation m_snap;
    // From 0, off screen for a sheet and with a clear barrier, to 1, at rest.
    qreal m_progress = 0;
    // Pixels the sheet stands below its resting place, set by the drag and by the snap-back.
    qreal m_dragOffset = 0;
    // The global y at which the drag offset would be zero.
    qreal m_dragStartY = 0;
    bool m_dragging = false;
    bool m_barrierPress = false;
};

// A layer that fills the layers widget; hidden while it holds nothing so
// clicks reach the layer beneath.
QWidget *makeLayer(QWidget *parent, const char *name)
{
    auto *layer = new QWidget(parent);
    layer->setObjectName(QString::fromLatin1(name));
    layer->hide();
    return layer;
}

} // namespace

// One open route. The widgets are held by QPointer because they can be deleted elsewhere while the
// entry is still on the stack; code that uses them has to expect null.
struct WindowLayers::Entry
{
    QPointer<QWidget> route; // the page, or the modal surface
    QPointer<QWidget> host; // the page itself, or its ModalHost
    RouteLayer layer = RouteLayer::content;
    ModalOptions options;
    quint64 order = 0;
    QPointer<RouteResult> result;
    // Filled for modals only: the widget that gets the focus back when the route closes.
    QPointer<QWidget> focusBefore;
};

void RouteResult::finish(const QVariant &value)
{
    // The first result counts; a later call changes nothing and emits nothing.
    if (m_finished)
        return;
    m_finished = true;
    // Stored before the signal, so a listener that asks for value() already gets it.
    m_value = value;
    Q_EMIT finished(value);
    // The waiter's resumption is an event queued on this object, and deleting
    // the object drops it with the frame left suspended. deleteLater() alone
    // may run first (QTest sends the deferred deletes after each test
    // function); called from a queued call posted after the resumption, it
    // cannot.
    QMetaObject::invokeMethod(this, &QObject::deleteLater, Qt::QueuedConnection);
}

WindowLayers::WindowLayers(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("windowLayers"));
    setFocusPolicy(Qt::ClickFocus);
    // The layers and the snack timer must exist before refreshToast() below, which can lay out all
    // overlays.
    m_contentLayer = makeLayer(this, "contentLayer");
    m_modalLayer = makeLayer(this, "modalLayer");
    m_loaderLayer = makeLayer(this, "loaderLayer");

    m_snackTimer = new QTimer(this);
    m_snackTimer->setSingleShot(true);
    connect(m_snackTimer, &QTimer::timeout, this, [this] {
        // The snack may have been deleted elsewhere by now; the queue moves on all the same.
        if (m_currentSnack)
            m_currentSnack->deleteLater();
        m_currentSnack = nullptr;
        showNextSnack();
    });

    connect(toastNotifier(), &ToastNotifier::changed, this, &WindowLayers::refreshToast);
    connect(qApp, &QApplication::focusChanged, this, &WindowLayers::keepFocusInTopRoute);

    if (parent) {
        // The layers are no part of a layout, so they follow the parent's size through its resize
        // events.
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
    // When the parent is the window itself, Qt still keeps only one filter, and eventFilter()
    // handles both roles.
    if (QWidget *top = window(); top && top != this)
        top->installEventFilter(this);
    // Picks up a toast that was already on show before these layers existed.
    refreshToast();
}

WindowLayers::~WindowLayers()
{
    // Deleting the children below moves focus; this half-destroyed object must not hear of it.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // Whoever awaits a route hears of its end; the result objects outlive us
    // until their queued resumption has run.
    for (Entry &entry : m_entries) {
        if (entry.result)
            entry.result->finish(QVariant());
    }
    m_entries.clear();
}

WindowLayers *WindowLayers::of(const QWidget *context)
{
    if (!context)
        return nullptr;
    // The nearest layers above the widget win, the widget itself included.
    for (const QWidget *w = context; w; w = w->parentWidget()) {
        if (auto *layers = qobject_cast<WindowLayers *>(const_cast<QWidget *>(w)))
            return layers;
    }
    // A widget outside the layers (the title bar's owner, a frame) finds the
    // layers installed in its window.
    return context->window()->findChild<WindowLayers *>();
}

QWidget *WindowLayers::routeOf(const QWidget *inside)
{
    WindowLayers *layers = of(inside);
    if (!layers)
        return nullptr;
    // Walking upwards gives the innermost route. For a modal that is the surface; its host is no
    // route.
    for (const QWidget *w = inside; w && w != layers; w = w->parentWidget()) {
        if (layers->indexOf(w) >= 0)
            return const_cast<QWidget *>(w);
    }
    return nullptr;
}

void WindowLayers::setTitleBar(QWidget *titleBar)
{
    if (m_titleBar == titleBar)
        return;
    m_titleBar = titleBar;
    if (titleBar) {
        titleBar->setParent(this);
        // Needed because setting the parent hides the widget.
        titleBar->show();
    }
    layoutOverlays();
}

QWidget *WindowLayers::titleBar() const
{
    return m_titleBar;
}

void WindowLayers::pushPage(QWidget *page)
{
    if (!page)
        return;
    Entry entry;
    entry.route = page;
    entry.host = page;
    entry.layer = RouteLayer::content;
    // The content layer becomes the page's parent. insertEntry() then shows the page and hides the
    // one before it.
    page->setParent(m_contentLayer);
    page->setGeometry(m_contentLayer->rect());
    insertEntry(std::move(entry));
}

void WindowLayers::pushModal(QWidget *surface, const ModalOptions &options)
{
    if (!surface)
        return;
    const RouteLayer layer = options.blocking ? RouteLayer::loader : RouteLayer::modal;
    QWidget *layerWidget = layer == RouteLayer::loader ? m_loaderLayer : m_modalLayer;
    // The host keeps this callback and may call it after the surface has been deleted; the guard
    // turns such a call into nothing.
    QPointer<QWidget> guard(surface);
    auto *host = new ModalHost(
        surface, options,
        [this, guard] {
            if (guard)
                closeRoute(guard);
        },
        layerWidget);
    host->setGeometry(layerWidget->rect());

    Entry entry;
    entry.route = surface;
    entry.host = host;
    entry.layer = layer;
    entry.options = options;
    // Read before the host takes the focus below, or the way back would be lost.
    entry.focusBefore = QApplication::focusWidget();
    // The entry has to be on the stack before the host asks for focus, because
    // keepFocusInTopRoute() judges the request by the top entry. If a loader is open above a new
    // modal, the focus is sent back to the loader.
    insertEntry(std::move(entry));
    host->show();
    host->enter();
    // Escape and keys reach the surface, not the page under the barrier.
    host->setFocus(Qt::OtherFocusReason);
}

void WindowLayers::insertEntry(Entry entry)
{
    entry.order = m_nextOrder++;
    entry.result = new RouteResult; // parentless: see RouteResult
    // Puts the entry after those of its own layer and before those of higher ones, so a modal
    // opened during a loader goes beneath it. The order of the RouteLayer values therefore has to
    // match the stacking in layoutOverlays().
    auto at = std::upper_bound(m_entries.begin(), m_entries.end(), entry.layer,
                               [](RouteLayer layer, const Entry &e) { return layer < e.layer; });
    m_entries.insert(at, std::move(entry));
    restack();
    Q_EMIT routesChanged();
}

int WindowLayers::indexOf(const QWidget *route) const
{
    // Entries whose route was deleted hold null and would match a null argument.
    if (!route)
        return -1;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].route == route)
            return int(i);
    }
    return -1;
}

// The single way a route leaves the stack: the entry comes out first, then the widgets, the focus
// and the stacking are settled, and only then is the result announced. Whoever reacts to it sees
// the stack without this route.
void WindowLayers::removeAt(std::size_t index, const QVariant &result)
{
    // Has to be worked out before the entry is erased.
    const bool wasTop = index + 1 == m_entries.size();
    Entry entry = std::move(m_entries[index]);
    m_entries.erase(m_entries.begin() + index);

    // A page disappears at once and is deleted later; a modal's host stays for its exit animation
    // and deletes itself.
    if (entry.layer == RouteLayer::content) {
        if (entry.host)
            entry.host->deleteLater();
        if (entry.host)
            entry.host->hide();
    } else if (auto *host = static_cast<ModalHost *>(entry.host.data())) {
        host->leave();
    }
    // A route opened over this one hands focus back past it, not into its exit animation.
    if (entry.host) {
        // Say a menu was opened from a field in this dialog and the dialog closes first: the
        // menu's way back would lead into the dialog, so it takes over the dialog's own.
        for (Entry &other : m_entries) {
            if (other.focusBefore && entry.host->isAncestorOf(other.focusBefore))
                other.focusBefore = entry.focusBefore;
        }
    }
    // Visibility is settled before isVisible() decides whether the old focus widget can take the
    // focus.
    restack();
    QWidget *focus = QApplication::focusWidget();
    const bool focusLeaving = focus && entry.host && (focus == entry.host || entry.host->isAncestorOf(focus));
    if (wasTop && entry.focusBefore && entry.focusBefore->isVisible()) {
        entry.focusBefore->setFocus(Qt::OtherFocusReason);
    } else if (focusLeaving) {
        // Keys must not go on reaching the surface that is animating out.
        if (!m_entries.empty() && m_entries.back().layer != RouteLayer::content && m_entries.back().host)
            static_cast<ModalHost *>(m_entries.back().host.data())->setFocus(Qt::OtherFocusReason);
        else
            focus->clearFocus();
    }

    // Comes after the focus has moved, so a listener that opens a new route is not robbed of its
    // focus.
    if (entry.result)
        entry.result->finish(result);
    Q_EMIT routesChanged();
}

bool WindowLayers::pop(const QVariant &result)
{
    // Looks only at whether something may go, not at backDismisses; that option binds back()
    // alone.
    if (!canPop())
        return false;
    removeAt(m_entries.size() - 1, result);
    return true;
}

// Closes a route at any depth. If it is not the top one, the focus stays where it is unless it was
// inside the closed route.
bool WindowLayers::closeRoute(const QWidget *route, const QVariant &result)
{
    const int index = indexOf(route);
    if (index < 0)
        return false;
    // The first page stays: the window always shows something.
    if (m_entries[index].layer == RouteLayer::content && routeCount(RouteLayer::content) == 1)
        return false;
    removeAt(std::size_t(index), result);
    return true;
}

void WindowLayers::popToFirst()
{
    // Ends because each pop removes one entry and canPop() turns false at the last page.
    while (canPop())
        pop();
}

bool WindowLayers::back()
{
    if (m_entries.empty())
        return false;
    const Entry &top = m_entries.back();
    // A modal that refuses back also shields the routes beneath it: nothing is popped, and the
    // caller learns that the key was not used.
    if (top.layer != RouteLayer::content && !top.options.backDismisses)
        return false;
    return pop();
}

bool WindowLayers::canPop() const
{
    if (m_entries.empty())
        return false;
    // A modal can go at any time, a page only while another page remains.
    return m_entries.back().layer != RouteLayer::content || routeCount(RouteLayer::content) > 1;
}

bool WindowLayers::contains(const QWidget *route) const
{
    return indexOf(route) >= 0;
}

bool WindowLayers::isCurrent(const QWidget *route) const
{
    // Null is refused because a top route that was deleted reads as null and would match.
    return route && !m_entries.empty() && m_entries.back().route == route;
}

QWidget *WindowLayers::currentRoute() const
{
    return m_entries.empty() ? nullptr : m_entries.back().route.data();
}

int WindowLayers::routeCount() const
{
    return int(m_entries.size());
}

int WindowLayers::routeCount(RouteLayer layer) const
{
    return int(std::count_if(m_entries.begin(), m_entries.end(), [layer](const Entry &e) { return e.layer == layer; }));
}

// Waits for a route to close and gives its value. The route must still be on the stack when this
// is called; an unknown or already closed one gives an empty QVariant at once.
QCoro::Task<QVariant> WindowLayers::result(const QWidget *route)
{
    const int index = indexOf(route);
    if (index < 0)
        co_return QVariant();
    QPointer<RouteResult> result = m_entries[index].result;
    if (!result)
        co_return QVariant();
    // The signal has already gone out in this case, and waiting for it would not end.
    if (result->isFinished())
        co_return result->value();
    // The optional form: empty instead of undefined if the carrier is gone.
    const std::optional<QVariant> value =
        co_await qCoro(result.data(), &RouteResult::finished, std::chrono::milliseconds{-1});
    co_return value ? *value : QVariant();
}

// Brings visibility and stacking into line with m_entries. It has to run after each change to the
// list.
void WindowLayers::restack()
{
    // Only the top page is shown: the pages beneath are covered anyway.
    QWidget *topPage = nullptr;
    // Searched from the end, since the last content entry is the newest page.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (it->layer == RouteLayer::content && it->host) {
            topPage = it->host;
            break;
        }
    }
    for (const Entry &e : m_entries) {
        if (e.layer == RouteLayer::content && e.host)
            e.host->setVisible(e.host == topPage);
        else if (e.host)
            e.host->raise();
    }
    m_contentLayer->setVisible(topPage != nullptr);
    m_modalLayer->setVisible(routeCount(RouteLayer::modal) > 0);
    m_loaderLayer->setVisible(routeCount(RouteLayer::loader) > 0);
    // Leaving hosts still animate out on a layer that has no routes left.
    for (QWidget *layer : {m_modalLayer, m_loaderLayer}) {
        if (!layer->isVisible() && !layer->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty()) {
            layer->show();
            // The leaving host can still be seen, but clicks pass through to the route beneath.
            // The other branch takes this back when a route opens.
            layer->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        } else {
            layer->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        }
    }
    layoutOverlays();
}

// Sets all geometry from the present size and rebuilds the stacking order. Each raise() puts its
// widget above the earlier ones: content, modal, loader, snack, toast, title bar from bottom to
// top.
void WindowLayers::layoutOverlays()
{
    const QRect all = rect();
    for (QWidget *layer : {m_contentLayer, m_modalLayer, m_loaderLayer}) {
        layer->setGeometry(all);
        // A host that gets a new size places its surface again in its resize event.
        for (QWidget *child : layer->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            child->setGeometry(layer->rect());
    }
    m_contentLayer->lower();
    m_modalLayer->raise();
    m_loaderLayer->raise();

    const int width = all.width() - 2 * st::snackMargin;
    if (m_currentSnack) {
        // The bar chooses its width up to the cap, and the height depends on that width, so the
        // order of these two is fixed.
        const int w = m_currentSnack->preferredWidth(std::min(width, st::snackMaxWidth));
        const int h = m_currentSnack->heightForWidth(w);
        m_currentSnack->setGeometry((all.width() - w) / 2, all.height() - st::snackMargin - h, w, h);
        m_currentSnack->raise();
    }
    if (m_toastBar) {
        auto *bar = static_cast<Snackbar *>(m_toastBar);
        const int w = bar->preferredWidth(std::min(width, st::snackMaxWidth));
        const int h = bar->heightForWidth(w);
        bar->setGeometry((all.width() - w) / 2, kToastTop, w, h);
        bar->raise();
    }
    if (m_titleBar) {
        m_titleBar->setGeometry(0, 0, all.width(), kTitleBarHeight);
        // Raised last, so no barrier covers the title bar and it can be used while a modal is
        // open.
        m_titleBar->raise();
    }
}

void WindowLayers::enqueueSnack(Snackbar *snack, std::chrono::milliseconds duration)
{
    if (!snack)
        return;
    // The layers take the snack over as their child; it stays hidden until its turn.
    snack->setParent(this);
    snack->hide();
    m_snackQueue.push_back({snack, duration});
    if (!m_currentSnack)
        showNextSnack();
}

void WindowLayers::showNextSnack()
{
    while (!m_snackQueue.empty()) {
        PendingSnack next = m_snackQueue.front();
        m_snackQueue.erase(m_snackQueue.begin());
        // A snack deleted while it waited is skipped without using up any time.
        if (!next.snack)
            continue;
        m_currentSnack = next.snack;
        m_currentSnack->show();
        layoutOverlays();
        // A positive override replaces the snack's own duration. When the timer runs out, the next
        // snack in the queue is shown.
        m_snackTimer->start(m_snackOverride.count() > 0 ? m_snackOverride : next.duration);
        return;
    }
}

Snackbar *WindowLayers::currentSnack() const
{
    return m_currentSnack;
}

void WindowLayers::dismissCurrentSnack()
{
    if (!m_currentSnack)
        return;
    // The running timeout belongs to the snack that is leaving.
    m_snackTimer->stop();
    // Deletion waits for the event loop, so the snack is hidden right away.
    m_currentSnack->hide();
    m_currentSnack->deleteLater();
    m_currentSnack = nullptr;
    showNextSnack();
}

int WindowLayers::pendingSnackCount() const
{
    // The snack on show has left the queue and is not counted, nor are waiting ones that were
    // deleted.
    return int(std::count_if(m_snackQueue.begin(), m_snackQueue.end(), [](const PendingSnack &p) { return bool(p.snack); }));
}

void WindowLayers::setSnackDurationOverride(std::chrono::milliseconds duration)
{
    // Applies from the next snack shown; a timer already running keeps its time.
    m_snackOverride = duration;
}

QWidget *WindowLayers::toastBar() const
{
    return m_toastBar;
}

void WindowLayers::setToastShownElsewhere(const QObject *owner, bool elsewhere)
{
    // The last owner to claim the toast holds it. If A claims it, then B, a release by A changes
    // nothing, and the toast returns here when B releases it.
    if (elsewhere)
        m_toastElsewhere = owner;
    else if (m_toastElsewhere == owner)
        m_toastElsewhere = nullptr;
    refreshToast();
}

void WindowLayers::refreshToast()
{
    const std::optional<ToastRecord> record = m_toastElsewhere ? std::nullopt : toastNotifier()->value();
    if (!record) {
        // The toast's own action may be what cleared it: the bar is still in its clicked().
        if (m_toastBar) {
            m_toastBar->hide();
            m_toastBar->deleteLater();
        }
        // Forgotten at once, so the next toast gets a new bar and not the one about to be deleted.
        m_toastBar = nullptr;
        return;
    }
    auto *bar = static_cast<Snackbar *>(m_toastBar);
    // A toast that replaces another reuses its bar; only text and action change.
    if (!bar) {
        bar = new Snackbar(record->message, this);
        bar->setObjectName(QStringLiteral("toastBar"));
        m_toastBar = bar;
    }
    bar->setText(record->message);
    // The bar's handler keeps its own copy of the action, since the notifier's record is replaced
    // with the next toast.
    const std::function<void()> action = record->action;
    bar->setAction(record->actionLabel, [action] {
        if (action)
            action();
    });
    bar->show();
    layoutOverlays();
}

void WindowLayers::keepFocusInTopRoute(QWidget *old, QWidget *now)
{
    // Setting the focus below emits focusChanged again, and m_movingFocus stops that inner call.
    // Focus that left for another window, or for nothing, is left alone.
    if (m_movingFocus || !now || m_entries.empty() || !isAncestorOf(now))
        return;
    const Entry &top = m_entries.back();
    // Null for a page: pages do not hold the focus, only modals do.
    auto *host = static_cast<ModalHost *>(top.layer == RouteLayer::content ? nullptr : top.host.data());
    if (!host || now == host || host->isAncestorOf(now))
        return;
    // The title bar stays above the barrier, so it may take the focus while a modal is open.
    if (m_titleBar && (now == m_titleBar || m_titleBar->isAncestorOf(now)))
        return;
    // Focus went under the barrier (or onto a snack bar): back to where it was
    // inside the route, else to the route's first field.
    QWidget *target = old && old != now && old->isVisible() && (old == host || host->isAncestorOf(old))
                          ? old
                          : host->firstFocusTarget();
    m_movingFocus = true;
    target->setFocus(Qt::OtherFocusReason);
    m_movingFocus = false;
}

bool WindowLayers::event(QEvent *e)
{
    // ChildAdded can arrive while the child is still being constructed, so the layout waits for
    // the next turn of the event loop.
    if (e->type() == QEvent::LayoutDirectionChange || e->type() == QEvent::ChildAdded)
        QTimer::singleShot(0, this, [this] { layoutOverlays(); });
    return QWidget::event(e);
}

bool WindowLayers::eventFilter(QObject *watched, QEvent *e)
{
    // Only followed, not consumed: the parent still handles its own resize.
    if (watched == parentWidget() && e->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // A key typed while nothing in the window has focus lands on the window itself.
    if (watched == window() && watched != this && e->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(e);
        // The key is swallowed only if back() closed something; otherwise the window gets it as
        // usual.
        if (ke->key() == Qt::Key_Escape && ke->modifiers() == Qt::NoModifier && back())
            return true;
    }
    return QWidget::eventFilter(watched, e);
}

void WindowLayers::keyPressEvent(QKeyEvent *e)
{
    // Reached when the focused widget inside the layers left the key unhandled and it travelled
    // up. An Escape that closes nothing goes on to the default handling.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        if (back()) {
            e->accept();
            return;
        }
    }
    QWidget::keyPressEvent(e);
}

void WindowLayers::resizeEvent(QResizeEvent *)
{
    layoutOverlays();
}

} // namespace tarovel
