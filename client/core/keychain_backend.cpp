/*
 * Runs each store operation as one asynchronous job and turns its outcome into a value or a
 * LocalError. read, write and remove share one path: wait for an earlier job on the key, create
 * the job, let runJob start and await it, then check the job's error. m_pending links these calls
 * by holding the unfinished job of a key. A call can wait twice, so with the default of 10 seconds
 * it may take about 20.
 */
#include "keychain_backend.h"

#include "api_error.h"

#include <QCoroSignal>
#include <QLoggingCategory>

#include <qt6keychain/keychain.h>

Q_LOGGING_CATEGORY(lcKeychain, "tarovel.settings.keychain")

namespace tarovel {

KeychainBackend::KeychainBackend(QString service, std::chrono::milliseconds wait)
    : m_service(std::move(service)), m_wait(wait)
{
}

KeychainBackend::~KeychainBackend() = default;

// The reference stays valid across the wait because each caller's coroutine frame holds the key by
// value and awaits this task.
QCoro::Task<> KeychainBackend::waitForPendingJob(const QString &key)
{
    QPointer<QKeychain::Job> pending = m_pending.value(key);
    if (!pending)
        co_return;
    co_await qCoro(pending.data(), &QKeychain::Job::finished, m_wait);
    // After a time-out the same live job is still registered, and the caller must not start
    // another beside it.
    if (pending && m_pending.value(key) == pending)
        throw LocalError(QStringLiteral("secure store still busy with this key"));
}

QCoro::Task<> KeychainBackend::runJob(QKeychain::Job *job, QString key)
{
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    QPointer<QKeychain::Job> guard(job);
    // Registered before the start, so a call for this key made during the wait below finds the
    // job.
    m_pending.insert(key, guard);
    job->start();
    const auto finished = co_await qCoro(job, &QKeychain::Job::finished, m_wait);
    if (!finished) {
        // The job stays registered as pending until it ends on its own.
        QObject::connect(job, &QKeychain::Job::finished, job, [this, key, guard] {
            if (m_pending.value(key) == guard)
                m_pending.remove(key);
        });
        qCWarning(lcKeychain) << "secure store did not answer in time";
        throw LocalError(QStringLiteral("secure store did not answer"));
    }
    if (m_pending.value(key) == guard)
        m_pending.remove(key);
}

QCoro::Task<std::optional<QString>> KeychainBackend::read(QString key)
{
    co_await waitForPendingJob(key);
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    // Becomes null if the job is deleted during the wait, when the raw pointer must not be used.
    QPointer<QKeychain::ReadPasswordJob> guard(job);
    co_await runJob(job, key);
    // autoDelete removes the job only after finished has been delivered to every receiver.
    if (!guard)
        throw LocalError(QStringLiteral("secure store job vanished"));
    switch (job->error()) {
    case QKeychain::NoError:
        co_return job->textData();
    // A missing entry is a normal result, distinct from a failed read.
    case QKeychain::EntryNotFound:
        co_return std::nullopt;
    default:
        qCWarning(lcKeychain) << "read failed:" << job->errorString();
        throw LocalError(QStringLiteral("secure store read failed: ") + job->errorString());
    }
}

QCoro::Task<> KeychainBackend::write(QString key, QString value)
{
    co_await waitForPendingJob(key);
    auto *job = new QKeychain::WritePasswordJob(m_service);
    QPointer<QKeychain::WritePasswordJob> guard(job);
    job->setTextData(value);
    co_await runJob(job, key);
    if (!guard)
        throw LocalError(QStringLiteral("secure store job vanished"));
    if (job->error() != QKeychain::NoError) {
        qCWarning(lcKeychain) << "write failed:" << job->errorString();
        throw LocalError(QStringLiteral("secure store write failed: ") + job->errorString());
    }
}

QCoro::Task<> KeychainBackend::remove(QString key)
{
    co_await waitForPendingJob(key);
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    QPointer<QKeychain::DeletePasswordJob> guard(job);
    co_await runJob(job, key);
    if (!guard)
        throw LocalError(QStringLiteral("secure store job vanished"));
    // Removing an entry that is not there counts as success.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        qCWarning(lcKeychain) << "delete failed:" << job->errorString();
        throw LocalError(QStringLiteral("secure store delete failed: ") + job->errorString());
    }
}

} // namespace tarovel
