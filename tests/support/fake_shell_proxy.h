#pragma once

#include "client/proxy/shell_proxy.h"

#include <QStringList>

namespace testsupport {

// The proxy as the home shell sees it, under the test's control: the
// connected flag, a log of the calls ("restoreSaved", "checkHealth",
// "disconnect(reset)" or "disconnect"), and a switch-off that can be held
// open until released or made to fail.
class FakeShellProxy : public tarovel::ShellProxy
{
    Q_OBJECT
public:
    using ShellProxy::ShellProxy;

    bool connected() const override { return m_connected; }
    // Notifies like the real controller.
    void setConnected(bool connected);

    QCoro::Task<> restoreSaved() override;
    QCoro::Task<> checkHealth() override;
    QCoro::Task<> disconnect(bool reset = false) override;

    QStringList calls() const { return m_calls; }
    int callCount(const QString &call) const { return int(m_calls.count(call)); }
    void clearCalls() { m_calls.clear(); }

    // Later switch-offs wait until releaseDisconnect().
    void holdDisconnect(bool hold = true) { m_hold = hold; }
    void releaseDisconnect();
    int heldDisconnects() const { return m_held; }
    // Later switch-offs throw a LocalError (after any hold).
    void setDisconnectFails(bool fails) { m_fails = fails; }

signals:
    void released();

private:
    bool m_connected = false;
    bool m_hold = false;
    bool m_fails = false;
    int m_held = 0;
    QStringList m_calls;
};

} // namespace testsupport
