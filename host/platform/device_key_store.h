#pragma once

#include <QByteArray>
#include <QLatin1String>
#include <QString>

#include <functional>
#include <memory>

namespace host {

// Where DeviceKeyInStore keeps the private half of the device key: the
// system's secure store and nowhere else (no file, no plain-text fallback).
// The key travels as PKCS#8 DER.
//
// Used from the GUI thread. Every answer comes later on the GUI thread, never
// inside the call, exactly once, or not at all once the store is destroyed.
class DeviceKeyStore
{
public:
    enum class ReadStatus { found, notFound, failed };

    // privateKey is empty unless status is found.
    using ReadDone = std::function<void(ReadStatus status, QByteArray privateKey)>;
    using WriteDone = std::function<void(bool stored)>;

    static constexpr QLatin1String kService{"Tarovel.Panel.Seal"};
    static constexpr QLatin1String kKeyName{"Tarovel.Panel.Seal.v1"};

    // The platform's secure store, under a service of its own; tests pass
    // another service so they never meet the user's key.
    static std::unique_ptr<DeviceKeyStore> createPlatformStore(const QString &service = kService);

    virtual ~DeviceKeyStore() = default;

    // "notFound" only when the store itself says there is no key; a store
    // that cannot be asked, or does not answer in time, answers "failed".
    virtual void read(ReadDone done) = 0;
    virtual void write(QByteArray privateKey, WriteDone done) = 0;

protected:
    DeviceKeyStore() = default;
    DeviceKeyStore(const DeviceKeyStore &) = delete;
    DeviceKeyStore &operator=(const DeviceKeyStore &) = delete;
};

} // namespace host
