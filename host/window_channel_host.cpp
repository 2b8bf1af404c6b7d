#include "host/window_channel_host.h"

#include "engine/channels.h"
#include "engine/method_channel.h"

#include <QEvent>
#include <QWindow>

namespace host {

namespace {
namespace window = engine::channels::window;

constexpr int kFirstShortcut = 1;
constexpr int kLastShortcut = 5;
} // namespace

WindowChannelHost::WindowChannelHost(engine::BinaryMessenger &messenger, QWidget &window)
    : m_window(window), m_channel(std::make_unique<engine::MethodChannel>(messenger, engine::channels::kWindow))
{
    m_window.installEventFilter(this);
    m_channel->setMethodCallHandler(
        [this](const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> result) {
            handleWindowCall(call, std::move(result));
        });
}

WindowChannelHost::~WindowChannelHost()
{
    m_window.removeEventFilter(this);
}

void WindowChannelHost::handleWindowCall(const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> result)
{
    // Answered before acting: a move or resize loop may hold the pointer until
    // the button is released, and the client must not wait for that.
    result->success();
    result.reset();

    const QString &method = call.method;
    if (method == window::kDrag)
        startSystemMove();
    else if (method == window::kResizeTop)
        startSystemResizeTop();
    else if (method == window::kMinimize)
        m_window.showMinimized();
    else if (method == window::kToggle)
        toggleMaximized();
    else if (method == window::kClose)
        // Queued: closing may end the program, which must not happen inside
        // the messenger's delivery.
        QMetaObject::invokeMethod(&m_window, &QWidget::close, Qt::QueuedConnection);
    else if (method == window::kFocus)
        focusWindow();
    // Any other name has had its answer and does nothing.
}

void WindowChannelHost::forwardShortcut(int code)
{
    if (code < kFirstShortcut || code > kLastShortcut || !m_window.isActiveWindow())
        return;
    m_channel->invokeMethod(window::kShortcut, code, [](const engine::MethodResponse &) {});
}

bool WindowChannelHost::startSystemMove()
{
    QWindow *handle = m_window.windowHandle();
    return handle && handle->startSystemMove();
}

bool WindowChannelHost::startSystemResizeTop()
{
    QWindow *handle = m_window.windowHandle();
    return handle && handle->startSystemResize(Qt::TopEdge);
}

void WindowChannelHost::toggleMaximized()
{
    if (m_window.isMaximized())
        m_window.showNormal();
    else
        m_window.showMaximized();
}

void WindowChannelHost::focusWindow()
{
    // The client sends this on every press; activating an already active
    // window would do nothing useful, and moving focus would take it from the
    // field that was just clicked.
    if (m_window.isActiveWindow())
        return;
    m_window.raise();
    m_window.activateWindow();
}

bool WindowChannelHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_window && event->type() == QEvent::WindowStateChange)
        reportState();
    return QObject::eventFilter(watched, event);
}

void WindowChannelHost::reportState()
{
    const Qt::WindowStates states = m_window.windowState();
    // Minimising says nothing about maximised: a maximised window restored
    // from the task bar comes back maximised.
    if (states.testFlag(Qt::WindowMinimized))
        return;
    const bool maximized = states.testFlag(Qt::WindowMaximized);
    if (maximized == m_lastMaximized)
        return;
    m_lastMaximized = maximized;
    m_channel->invokeMethod(window::kMaximized, maximized, [](const engine::MethodResponse &) {});
}

} // namespace host
