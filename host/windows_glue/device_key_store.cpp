// Windows back end of host/platform/device_key_store.h: the key in the
// Windows Credential Manager through qtkeychain, never its plain-text
// fallback.

#include "host/platform/device_key_store.h"

#include <QLoggingCategory>
#include <QObject>

#include <qt6keychain/keychain.h>

#include <windows.h>

#include <utility>

namespace host {

namespace {
Q_LOGGING_CATEGORY(lcDeviceKeyStore, "tarovel.host.devicekey")

void wipeBuffer(QByteArray &bytes)
{
    if (!bytes.isEmpty() && bytes.isDetached())
        SecureZeroMemory(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

// The Credential Manager answers at once and never waits for its user, so
// unlike a locked keyring no job here needs a time limit.
class CredentialDeviceKeyStore final : public DeviceKeyStore
{
public:
    explicit CredentialDeviceKeyStore(QString service) : m_service(std::move(service)) {}

    void read(ReadDone done) override
    {
        auto *job = new QKeychain::ReadPasswordJob(m_service);
        prepare(job);
        // m_context as the receiver: once the store is gone, nothing is called.
        QObject::connect(job, &QKeychain::Job::finished, &m_context, [job, done] {
            switch (job->error()) {
            case QKeychain::NoError: {
                QByteArray stored = job->binaryData();
                const QByteArray key(stored.constData(), stored.size());
                wipeBuffer(stored);
                done(ReadStatus::found, key);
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
        job->start();
    }

    void write(QByteArray privateKey, WriteDone done) override
    {
        auto *job = new QKeychain::WritePasswordJob(m_service);
        prepare(job);
        job->setBinaryData(privateKey);
        QObject::connect(job, &QKeychain::Job::finished, &m_context, [job, done, privateKey]() mutable {
            const bool stored = job->error() == QKeychain::NoError;
            if (!stored)
                qCWarning(lcDeviceKeyStore) << "storing the device key failed:" << job->errorString();
            // Only the finished job shares this buffer.
            if (!privateKey.isEmpty())
                SecureZeroMemory(const_cast<char *>(privateKey.constData()), size_t(privateKey.size()));
            privateKey.clear();
            done(stored);
        });
        job->start();
    }

private:
    static void prepare(QKeychain::Job *job)
    {
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(kKeyName);
    }

    QString m_service;
    QObject m_context;
};
} // namespace

std::unique_ptr<DeviceKeyStore> DeviceKeyStore::createPlatformStore(const QString &service)
{
    return std::make_unique<CredentialDeviceKeyStore>(service);
}

} // namespace host
