#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace host {

// The device key: an RSA-2048 key pair made once per user, whose private half
// stays where the platform keeps it. The panel seals proxy configurations for
// its public half.
//
// Used from the GUI thread. The key work runs on short-lived threads of the
// key's own; every answer comes later on the GUI thread, never inside the
// call, exactly once, or not at all once the key is destroyed. Destroying it
// waits a little for key work still running.
class DeviceKey
{
public:
    // None when the key cannot be opened, made or exported.
    using PublicKeyDone = std::function<void(std::optional<QString> publicKey)>;
    // None when the data cannot be opened; else the opened text, possibly empty.
    using OpenDone = std::function<void(std::optional<QString> opened)>;

    // The platform's device key, in the user's own key storage.
    static std::unique_ptr<DeviceKey> createPlatformKey();

    virtual ~DeviceKey() = default;

    // Standard base64 of the DER SubjectPublicKeyInfo, padded, on one line.
    // The key is made only when the platform says there is none, never after
    // any other failure, and once: calls that overlap share the one new key.
    virtual void publicKey(PublicKeyDone done) = 0;

    // Opens a sealed configuration: key, iv and data in standard base64 (the
    // RSA-OAEP wrapped content key, the 12-byte nonce, the AES-256-GCM
    // ciphertext followed by its 16-byte tag), aad the additional data, taken
    // as UTF-8. Never makes the key.
    virtual void openSealed(QString key, QString iv, QString data, QString aad, OpenDone done) = 0;

protected:
    DeviceKey() = default;
    DeviceKey(const DeviceKey &) = delete;
    DeviceKey &operator=(const DeviceKey &) = delete;
};

} // namespace host
