#include "host/host_window.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QWindow>

namespace host {

namespace {
constexpr QPoint kInitialPosition(60, 40);
constexpr QSize kInitialSize(1180, 760);
constexpr QSize kMinimumSize(420, 600);

// Thin enough not to cover content, wide enough to hit.
constexpr int kEdgeZone = 5;
// Along each edge, this far from a corner resizes both ways.
constexpr int kCornerZone = 14;
// The left edge starts below the title bar, whose close button holds the
// top-left corner. The bar's right end is bare drag area, so the right edge
// and the top-right corner reach the top.
constexpr int kTitleBarHeight = 38;

Qt::CursorShape cursorFor(Qt::Edges edges)
{
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        // Bottom-left and top-right share the rising diagonal.
        const bool rising = bool(edges & Qt::LeftEdge) == bool(edges & Qt::BottomEdge);
        return rising ? Qt::SizeBDiagCursor : Qt::SizeFDiagCursor;
    }
    return horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}
} // namespace

HostWindow::HostWindow(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("پنل اشتراکی تارول"));
    setWindowFlag(Qt::FramelessWindowHint);
    setMinimumSize(kMinimumSize);
    resize(kInitialSize);
    move(kInitialPosition);
}

HostWindow::~HostWindow()
{
    showResizeCursor({});
}

Qt::Edges HostWindow::resizeEdgesAt(const QPoint &pos) const
{
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return {};
    const int w = width();
    const int h = height();
    if (pos.x() < 0 || pos.y() < 0 || pos.x() >= w || pos.y() >= h)
        return {};
    const bool nearLeft = pos.x() < kCornerZone;
    const bool nearRight = pos.x() >= w - kCornerZone;
    const bool nearTop = pos.y() < kCornerZone;
    const bool nearBottom = pos.y() >= h - kCornerZone;

    Qt::Edges edges;
    if (pos.x() < kEdgeZone && pos.y() >= kTitleBarHeight)
        edges |= Qt::LeftEdge;
    else if (pos.x() >= w - kEdgeZone)
        edges |= Qt::RightEdge;
    if (pos.y() >= h - kEdgeZone)
        edges |= Qt::BottomEdge;
    // The rest of the top edge is the title bar's resize strip.
    else if (pos.y() < kEdgeZone && nearRight)
        edges |= Qt::TopEdge;

    if (edges & (Qt::LeftEdge | Qt::RightEdge)) {
        if (nearBottom)
            edges |= Qt::BottomEdge;
        else if (nearTop)
            edges |= Qt::TopEdge;
    }
    if (edges & (Qt::TopEdge | Qt::BottomEdge)) {
        if (nearRight)
            edges |= Qt::RightEdge;
        else if (nearLeft)
            edges |= Qt::LeftEdge;
    }
    return edges;
}

void HostWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window, not the widgets: its events come before any child (a web
    // view included) can take the press, and it sees every move.
    if (!m_watchingWindow && windowHandle()) {
        windowHandle()->installEventFilter(this);
        m_watchingWindow = true;
    }
}

bool HostWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != windowHandle())
        return QWidget::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // While a button is held the press belongs to whatever took it.
        if (mouse->buttons() == Qt::NoButton)
            showResizeCursor(resizeEdgesAt(mouse->position().toPoint()));
        break;
    }
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        const Qt::Edges edges = resizeEdgesAt(mouse->position().toPoint());
        if (edges && windowHandle()->startSystemResize(edges))
            return true;
        break;
    }
    case QEvent::Leave:
        showResizeCursor({});
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void HostWindow::showResizeCursor(Qt::Edges edges)
{
    if (edges == m_cursorEdges)
        return;
    if (!edges)
        QGuiApplication::restoreOverrideCursor();
    else if (!m_cursorEdges)
        QGuiApplication::setOverrideCursor(cursorFor(edges));
    else
        QGuiApplication::changeOverrideCursor(cursorFor(edges));
    m_cursorEdges = edges;
}

} // namespace host
