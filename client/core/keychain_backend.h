#pragma once

#include "secure_store_backend.h"

#include <QHash>
#include <QPointer>

#include <chrono>

namespace QKeychain {
class Job;
}

namespace tarovel {

// The platform's secure store through qtkeychain (Secret Service here, the
// credential store on Windows), never its plain-text fallback.
class KeychainBackend : public SecureStoreBackend
{
public:
    static constexpr std::chrono::milliseconds kDefaultWait{10000};

    explicit KeychainBackend(QString service, std::chrono::milliseconds wait = kDefaultWait);
    ~KeychainBackend() override;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    // A locked or missing keyring may never answer: every job gets a bounded
    // wait, and a key whose job is still out gets no second one.
    QCoro::Task<> waitForPendingJob(const QString &key);
    QCoro::Task<> runJob(QKeychain::Job *job, QString key);

    QString m_service;
    std::chrono::milliseconds m_wait;
    QHash<QString, QPointer<QKeychain::Job>> m_pending;
};

} // namespace tarovel
