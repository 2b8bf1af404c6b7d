#pragma once

#include "app_tokens.h"

#include <QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <chrono>
#include <vector>

class QTimer;

namespace tarovel {

class Snackbar;

// Where a route's widget lives. Layers stack in this order; inside a layer
// the route pushed last is on top.
enum class RouteLayer { content, modal, loader };

// Where a modal surface is placed over its barrier.
enum class ModalPlacement { centre, bottom };

struct ModalOptions
{
    ModalPlacement placement = ModalPlacement::centre;
    bool barrierDismisses = true; // a tap on the barrier closes with no result
    bool backDismisses = true; // Escape closes with no result
    bool dragDismisses = false; // bottom surfaces only
    bool blocking = false; // lives on the loader layer, above sheets and dialogs
    // Bottom surfaces: at most this share of the window height.
    qreal maxHeightFraction = 0.85;
};

// One per window: the route stack and the overlay layers above it. From the
// bottom: the content layer (page routes, only the top one shown), the modal
// layer (sheets and dialogs, each over its own barrier), the loader layer,
// the snack bar and toast layer, and the title bar above all of them so its
// buttons always work. Routes fill the window from the top; pages keep
// kTitleBarHeight free at their top for the title bar.
//
// While a sheet, dialog or loader is on top, keyboard focus stays inside it
// (Tab cycles within it); the title bar still takes focus and clicks. When it
// closes, focus returns to the widget that had it before it opened.
//
// The shared operations (showPanelSheet, confirmAction, showSnackText,
// showBlockingLoader) find the WindowLayers of their context widget with of();
// a window without one gets none installed and the call does nothing.
class WindowLayers : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTitleBarHeight = tokens::titleBar::height;

    // With a parent, the layers follow the parent's size (a layout may place them too).
    explicit WindowLayers(QWidget *parent = nullptr);
    ~WindowLayers() override;

    // The layers the context widget lives in: an ancestor, else the ones
    // installed in the context's window; nullptr when there are none.
    static WindowLayers *of(const QWidget *context);
    // The route (page or modal surface) that contains the widget, or nullptr.
    static QWidget *routeOf(const QWidget *inside);

    // Takes the title bar into the layers: placed over the top kTitleBarHeight
    // pixels and kept above every layer.
    void setTitleBar(QWidget *titleBar);
    QWidget *titleBar() const;

    // Takes ownership. The page fills the window and hides the page beneath.
    void pushPage(QWidget *page);
    // Takes ownership of the surface and shows it over a barrier.
    void pushModal(QWidget *surface, const ModalOptions &options);

    // Removes the top route with the result; does nothing and returns false
    // when only the first page is left.
    bool pop(const QVariant &result = {});
    // Removes exactly this route (page or modal surface) with the result;
    // false when it is not on the stack any more.
    bool closeRoute(const QWidget *route, const QVariant &result = {});
    // Removes every route but the first page.
    void popToFirst();
    // The back gesture (Escape): closes the top route unless it refuses the
    // back gesture or it is the first page.
    bool back();

    bool canPop() const;
    bool contains(const QWidget *route) const;
    bool isCurrent(const QWidget *route) const;
    QWidget *currentRoute() const;
    int routeCount() const;
    int routeCount(RouteLayer layer) const;

    // The result the route is closed with; an invalid QVariant when it is
    // dismissed, when the layers go away first, or when it is not on the stack.
    QCoro::Task<QVariant> result(const QWidget *route);

    // Snack bars: one at a time, each after the one still showing.
    void enqueueSnack(Snackbar *snack, std::chrono::milliseconds duration);
    Snackbar *currentSnack() const;
    // Ends the snack bar showing now; the next one in line follows.
    void dismissCurrentSnack();
    int pendingSnackCount() const;
    // Tests shorten every snack bar's time with this; zero means "as asked".
    void setSnackDurationOverride(std::chrono::milliseconds duration);

    // The app-wide toast shown under the title bar; nullptr while none shows.
    QWidget *toastBar() const;
    // While a page shows the toast in a bar of its own, this one stays away.
    void setToastShownElsewhere(const QObject *owner, bool elsewhere);

Q_SIGNALS:
    void routesChanged();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Entry;

    void insertEntry(Entry entry);
    void removeAt(std::size_t index, const QVariant &result);
    int indexOf(const QWidget *route) const;
    void restack();
    void layoutOverlays();
    void showNextSnack();
    void refreshToast();
    // While a modal or loader route is on top, focus stays inside it.
    void keepFocusInTopRoute(QWidget *old, QWidget *now);

    QWidget *m_contentLayer = nullptr;
    QWidget *m_modalLayer = nullptr;
    QWidget *m_loaderLayer = nullptr;
    QPointer<QWidget> m_titleBar;
    QWidget *m_toastBar = nullptr;
    QPointer<const QObject> m_toastElsewhere;

    std::vector<Entry> m_entries; // sorted by layer, then by push order
    quint64 m_nextOrder = 0;

    struct PendingSnack
    {
        QPointer<Snackbar> snack;
        std::chrono::milliseconds duration;
    };
    std::vector<PendingSnack> m_snackQueue;
    QPointer<Snackbar> m_currentSnack;
    QTimer *m_snackTimer = nullptr;
    std::chrono::milliseconds m_snackOverride{0};
    bool m_movingFocus = false;
};

// Carries one route's result to whoever awaits it. Parentless, and deletes
// itself after the queued resumption of its waiter has run.
class RouteResult : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    void finish(const QVariant &value);
    bool isFinished() const { return m_finished; }
    QVariant value() const { return m_value; }

Q_SIGNALS:
    void finished(const QVariant &value);

private:
    bool m_finished = false;
    QVariant m_value;
};

} // namespace tarovel
