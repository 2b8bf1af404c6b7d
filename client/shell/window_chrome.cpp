#include "client/shell/window_chrome.h"

#include "client/core/start_detached.h"
#include "engine/channels.h"
#include "engine/method_channel.h"

#include <QLoggingCategory>
#include <QMetaType>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include <limits>

namespace tarovel {

namespace {

Q_LOGGING_CATEGORY(lcChrome, "tarovel.shell.chrome")

namespace window = engine::channels::window;

bool shownDifferently(const std::optional<TitleBarActions> &before, const std::optional<TitleBarActions> &after)
{
    if (before.has_value() != after.has_value())
        return true;
    if (!before)
        return false;
    return before->unreadCount != after->unreadCount || before->proxyOn != after->proxyOn;
}

// The codec delivers integers as int32 or int64; anything else, or an int64
// outside int's range, is not a code.
std::optional<int> integerArgument(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
        return value.toInt();
    case QMetaType::LongLong: {
        const qlonglong n = value.toLongLong();
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            return std::nullopt;
        return int(n);
    }
    default:
        return std::nullopt;
    }
}

} // namespace

WindowChrome::WindowChrome(QObject *parent) : QObject(parent) {}

WindowChrome::~WindowChrome() = default;

WindowChrome &WindowChrome::instance()
{
    // Deliberately never destroyed: its channel must not unregister from a
    // messenger the host has already torn down when static objects go.
    static auto *chrome = new WindowChrome;
    return *chrome;
}

void WindowChrome::listenToHost(engine::BinaryMessenger &messenger)
{
    m_channel.reset();
    m_channel = std::make_unique<engine::MethodChannel>(messenger, engine::channels::kWindow);
    m_channel->setMethodCallHandler(
        [this](const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> result) {
            handleHostCall(call, std::move(result));
        });
}

QCoro::Task<> WindowChrome::invoke(QString method)
{
    if (!m_channel)
        co_return;
    // After this point the task does not touch this object, so the chrome may
    // go while the host answers.
    const engine::MethodResponse response = co_await m_channel->invokeMethod(method);
    if (response.isError())
        qCDebug(lcChrome) << "host refused" << method << response.errorCode();
}

void WindowChrome::send(const QString &method)
{
    startDetached(invoke(method), lcChrome, "a call to the host");
}

void WindowChrome::toggleMaximize()
{
    send(window::kToggle);
}

void WindowChrome::publishTitleBarActions(std::optional<TitleBarActions> actions)
{
    const bool tell = shownDifferently(m_actions, actions);
    m_actions = std::move(actions);
    if (!tell)
        return;
    // Never within the caller's own build: the bar reads the actions once
    // the current event is done.
    QTimer::singleShot(0, this, [this] {
        ++m_titleBarTick;
        emit titleBarTickChanged(m_titleBarTick);
    });
}

void WindowChrome::setWorkspaceShortcutHook(const QObject *owner, ShortcutHook hook)
{
    disconnect(m_hookOwnerGone);
    m_hookOwner = owner;
    m_shortcutHook = std::move(hook);
    if (owner)
        m_hookOwnerGone = connect(owner, &QObject::destroyed, this, [this, owner] { clearWorkspaceShortcutHook(owner); });
}

void WindowChrome::clearWorkspaceShortcutHook(const QObject *owner)
{
    if (owner != m_hookOwner)
        return;
    disconnect(m_hookOwnerGone);
    m_hookOwner = nullptr;
    m_shortcutHook = {};
}

void WindowChrome::handleHostCall(const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> result)
{
    // The answer goes first, so whatever the action does the host is never left waiting.
    result->success();
    result.reset();

    if (call.method == window::kMaximized) {
        const bool maximized = call.arguments.typeId() == QMetaType::Bool && call.arguments.toBool();
        emit hostMaximizedChanged(maximized);
    } else if (call.method == window::kShortcut) {
        const std::optional<int> code = integerArgument(call.arguments);
        if (code && m_shortcutHook) {
            const ShortcutHook hook = m_shortcutHook;
            hook(*code);
        }
    }
}

} // namespace tarovel
