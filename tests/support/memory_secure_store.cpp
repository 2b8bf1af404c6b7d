/*
 * Answers secure-store calls from the public maps. Each call counts itself first, then waits in
 * pause(), and only then looks at the failure sets and values, so a test can change those while
 * the call waits.
 */
#include "memory_secure_store.h"

#include "client/core/api_error.h"

#include <QCoroTimer>
#include <QTimer>

namespace testsupport {

QCoro::Task<> MemorySecureStore::pause()
{
    if (delayMs <= 0)
        co_return;
    // Lives in the coroutine's frame, so it survives the wait.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delayMs);
    co_await timer;
}

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key)
{
    reads[key]++;
    co_await pause();
    if (failRead.contains(key))
        throw tarovel::LocalError(QStringLiteral("read refused"));
    // An empty stored value still counts as found.
    if (!values.contains(key))
        co_return std::nullopt;
    co_return values.value(key);
}

QCoro::Task<> MemorySecureStore::write(QString key, QString value)
{
    writes[key]++;
    co_await pause();
    if (failWrite.contains(key))
        throw tarovel::LocalError(QStringLiteral("write refused"));
    values.insert(key, value);
}

QCoro::Task<> MemorySecureStore::remove(QString key)
{
    removes[key]++;
    co_await pause();
    if (failRemove.contains(key))
        throw tarovel::LocalError(QStringLiteral("delete refused"));
    values.remove(key);
}

} // namespace testsupport
