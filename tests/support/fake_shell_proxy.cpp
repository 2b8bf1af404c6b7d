/*
 * Imitates the shell proxy for tests: its tasks note their names in a call list, and disconnect
 * can be held back or made to fail.
 */
#include "fake_shell_proxy.h"

#include "client/core/api_error.h"

#include <QCoroSignal>

namespace testsupport {

void FakeShellProxy::setConnected(bool connected)
{
    if (connected == m_connected)
        return;
    m_connected = connected;
    emit changed();
}

QCoro::Task<> FakeShellProxy::restoreSaved()
{
    m_calls.append(QStringLiteral("restoreSaved"));
    co_return;
}

QCoro::Task<> FakeShellProxy::checkHealth()
{
    m_calls.append(QStringLiteral("checkHealth"));
    co_return;
}

QCoro::Task<> FakeShellProxy::disconnect(bool reset)
{
    m_calls.append(reset ? QStringLiteral("disconnect(reset)") : QStringLiteral("disconnect"));
    if (m_hold) {
        ++m_held;
        co_await qCoro(this, &FakeShellProxy::released);
        --m_held;
    }
    // Checked after the wait; a failure leaves the connection state as it was.
    if (m_fails)
        throw tarovel::LocalError(QStringLiteral("the proxy would not switch off"));
    setConnected(false);
}

void FakeShellProxy::releaseDisconnect()
{
    // Cleared first, so a disconnect started by a resumed task does not wait again.
    m_hold = false;
    emit released();
}

} // namespace testsupport
