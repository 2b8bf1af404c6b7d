#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace engine {
class BinaryMessenger;
class MethodChannel;
class MethodResult;
struct MethodCall;
} // namespace engine

namespace tarovel {

// What the home shell publishes for the title bar. The callbacks are looked up
// when a button is tapped, so the latest publication always wins.
struct TitleBarActions
{
    int unreadCount = 0;
    bool proxyOn = false;
    std::function<void()> openAnnouncements;
    std::function<void()> openProxy;
    std::function<void()> backToPanel;
    std::function<void()> showWorkspace;
};

// Process-wide state of the window's chrome: the channel to the host window,
// what the shell shows in the title bar, and the workspace's shortcut hook.
class WindowChrome : public QObject
{
    Q_OBJECT

public:
    using ShortcutHook = std::function<void(int code)>;

    explicit WindowChrome(QObject *parent = nullptr);
    ~WindowChrome() override;

    static WindowChrome &instance();

    // Opens "tarovel/window" on the messenger and answers the host's calls.
    // The messenger must outlive this object or the next listenToHost.
    void listenToHost(engine::BinaryMessenger &messenger);

    // Calls the method on the host without arguments. The task ends once the
    // host has answered; errors and a missing channel or handler are dropped,
    // so nobody needs to wait for it.
    QCoro::Task<> invoke(QString method);
    // For callers that never wait.
    void send(const QString &method);
    void toggleMaximize();

    const std::optional<TitleBarActions> &titleBarActions() const { return m_actions; }
    // Always stores the new actions; bumps titleBarTick after the current
    // event only when the bar would look different.
    void publishTitleBarActions(std::optional<TitleBarActions> actions);
    int titleBarTick() const { return m_titleBarTick; }

    // The hook belongs to owner; clearing with another owner, or after owner
    // is gone, leaves a newer hook alone.
    void setWorkspaceShortcutHook(const QObject *owner, ShortcutHook hook);
    void clearWorkspaceShortcutHook(const QObject *owner);
    bool hasWorkspaceShortcutHook() const { return bool(m_shortcutHook); }

    // Answers every call with success and no value, then acts on it.
    void handleHostCall(const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> result);

signals:
    void titleBarTickChanged(int tick);
    // The host's "maximized": true only for the boolean true.
    void hostMaximizedChanged(bool maximized);

private:
    std::unique_ptr<engine::MethodChannel> m_channel;
    std::optional<TitleBarActions> m_actions;
    int m_titleBarTick = 0;
    ShortcutHook m_shortcutHook;
    const QObject *m_hookOwner = nullptr;
    QMetaObject::Connection m_hookOwnerGone;
};

} // namespace tarovel
