#include "host/platform/device_key_store.h"

#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <openssl/crypto.h>
#include <qt6keychain/keychain.h>

#include <chrono>
#include <utility>

Q_LOGGING_CATEGORY(lcDeviceKeyStore, "tarovel.host.devicekey")

namespace host {

namespace {

using namespace std::chrono_literals;

// A locked keyring may wait for its user to unlock it, or never answer.
constexpr std::chrono::milliseconds kKeychainWait = 15s;

// Overwrites the buffer itself, whoever else shares it; only for buffers
// whose other holders are done with them.
void wipeBuffer(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        OPENSSL_cleanse(const_cast<char *>(bytes.constData()), size_t(bytes.size()));
    bytes.clear();
}

// The Secret Service through qtkeychain. Jobs need the event loop, which is
// why the store is used from the GUI thread only.
class KeychainDeviceKeyStore final : public DeviceKeyStore
{
public:
    explicit KeychainDeviceKeyStore(QString service) : m_service(std::move(service)) {}

    void read(ReadDone done) override
    {
        if (refuseWhileLate([done] { done(ReadStatus::failed, {}); }))
            return;
        auto *job = new QKeychain::ReadPasswordJob(m_service);
        run(job, [job, done](bool inTime) {
            if (!inTime) {
                done(ReadStatus::failed, {});
                return;
            }
            switch (job->error()) {
            case QKeychain::NoError: {
                QByteArray stored = job->binaryData();
                QByteArray key(stored.constData(), stored.size());
                // The job's own buffer is shared with ours and dies unwiped otherwise.
                wipeBuffer(stored);
                done(ReadStatus::found, std::move(key));
                return;
            }
            case QKeychain::EntryNotFound:
                done(ReadStatus::notFound, {});
                return;
            default:
                qCWarning(lcDeviceKeyStore) << "reading the device key failed:" << job->errorString();
                done(ReadStatus::failed, {});
                return;
            }
        });
    }

    void write(QByteArray privateKey, WriteDone done) override
    {
        if (refuseWhileLate([done] { done(false); }))
            return;
        auto *job = new QKeychain::WritePasswordJob(m_service);
        job->setBinaryData(privateKey);
        run(job, [job, done, privateKey](bool inTime) mutable {
            const bool stored = inTime && job->error() == QKeychain::NoError;
            if (inTime && !stored)
                qCWarning(lcDeviceKeyStore) << "storing the device key failed:" << job->errorString();
            // Only the job shares this buffer, and it has finished with it. A
            // job that is late keeps it until it ends.
            if (inTime)
                wipeBuffer(privateKey);
            done(stored);
        });
    }

private:
    // While a job that missed its wait is still out, nothing else goes to the
    // store: a late write landing after a newer one would replace the key that
    // had been handed out since.
    bool refuseWhileLate(std::function<void()> refuse)
    {
        if (!m_late)
            return false;
        QTimer::singleShot(0, &m_context, std::move(refuse));
        return true;
    }

    // Calls finish once: with true when the job finished within the wait.
    void run(QKeychain::Job *job, std::function<void(bool inTime)> finish)
    {
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(kKeyName);

        auto answered = std::make_shared<bool>(false);
        auto *timer = new QTimer(&m_context);
        timer->setSingleShot(true);
        const QPointer<QKeychain::Job> guard(job);
        QObject::connect(timer, &QTimer::timeout, &m_context, [this, timer, guard, answered, finish] {
            timer->deleteLater();
            if (std::exchange(*answered, true))
                return;
            m_late = guard;
            qCWarning(lcDeviceKeyStore) << "the secure store did not answer in time";
            finish(false);
        });
        // m_context as the receiver: once the store is gone, nothing is called.
        QObject::connect(job, &QKeychain::Job::finished, &m_context, [this, timer, guard, answered, finish] {
            if (m_late && m_late == guard)
                m_late.clear();
            if (std::exchange(*answered, true))
                return;
            timer->stop();
            timer->deleteLater();
            finish(true);
        });
        timer->start(kKeychainWait);
        job->start();
    }

    QString m_service;
    QObject m_context;
    QPointer<QKeychain::Job> m_late;
};

} // namespace

std::unique_ptr<DeviceKeyStore> DeviceKeyStore::createPlatformStore(const QString &service)
{
    return std::make_unique<KeychainDeviceKeyStore>(service);
}

} // namespace host
