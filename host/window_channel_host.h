#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace engine {
class BinaryMessenger;
class MethodChannel;
class MethodResult;
struct MethodCall;
} // namespace engine

namespace host {

// The host's end of "tarovel/window": moves, resizes, minimises, maximises,
// closes and activates the top-level window for the client's title bar, and
// tells the client when the window's maximised state changes.
class WindowChannelHost : public QObject
{
public:
    // Both must outlive this object.
    WindowChannelHost(engine::BinaryMessenger &messenger, QWidget &window);
    ~WindowChannelHost() override;

    // Sends "shortcut" with the code, only for codes 1 to 5 and only while the
    // window is the active one.
    void forwardShortcut(int code);

    void handleWindowCall(const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> result);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The system's move and resize loops; false where the platform has none.
    virtual bool startSystemMove();
    virtual bool startSystemResizeTop();

private:
    void toggleMaximized();
    void focusWindow();
    void reportState();

    QWidget &m_window;
    std::unique_ptr<engine::MethodChannel> m_channel;
    bool m_lastMaximized = false;
};

} // namespace host
