/*
 * Finds or creates the user's persisted RSA key, gives out its public half as base64, and uses its
 * private half to unwrap the AES key that opens a sealed text. exportDevicePublicKey and
 * openSealed are the entry points that take the mutex, and they hold it from opening the key until
 * its handle is freed. The functions below them take no lock, and the mutex is not recursive, so
 * none of them may call back into those two. Only the export path creates a key; opening without
 * one fails.
 */
#include "host/platform/windows/win32_api.h"

#include "host/platform/windows/win32_device_key.h"

#include <wincrypt.h>

#include <cstring>
#include <mutex>

namespace host::win32 {

namespace {
// The padding flags NCryptEncrypt and NCryptDecrypt take for OAEP.
constexpr DWORD kOaepFlags = NCRYPT_PAD_OAEP_FLAG;
// Larger than any block a 2048-bit key produces.
constexpr DWORD kRsaBufferSize = 512;
// Limits the private half to decryption. The self-test can still encrypt, since that takes only
// the public half.
constexpr DWORD kKeyUsageDecrypt = NCRYPT_ALLOW_DECRYPT_FLAG;

// Encrypted and decrypted by every new key before it is kept.
constexpr char kSelfTestBlock[] = "tarovel-device-key-self-test-v1.";
// Without the terminating null this is 32 bytes, the length of a content key, so the self-test
// handles the same size as real use.
constexpr DWORD kSelfTestSize = sizeof(kSelfTestBlock) - 1;
static_assert(kSelfTestSize == 32);

// Held around every use of the device key. Never destroyed: a worker that is
// still inside key work while the program's statics go must not find it gone.
std::mutex &deviceKeyMutex()
{
    static auto *mutex = new std::mutex;
    return *mutex;
}

// Shared by the self-test and unwrapContentKey, so a key is tested with the padding it will later
// be used with. Whoever wraps a content key must use the same hash and empty label. With SHA-1 a
// 2048-bit key takes at most 256 - 2 * 20 - 2 = 214 bytes, well above the 32 needed.
BCRYPT_OAEP_PADDING_INFO oaepSha1()
{
    BCRYPT_OAEP_PADDING_INFO padding{};
    padding.pszAlgId = BCRYPT_SHA1_ALGORITHM;
    padding.pbLabel = nullptr;
    padding.cbLabel = 0;
    return padding;
}

// Sole owner of a CNG key handle, with 0 for none.
class KeyHandle
{
public:
    explicit KeyHandle(NCRYPT_KEY_HANDLE handle = 0) : m_handle(handle) {}
    ~KeyHandle() { reset(); }
    KeyHandle(const KeyHandle &) = delete;
    KeyHandle &operator=(const KeyHandle &) = delete;

    NCRYPT_KEY_HANDLE get() const { return m_handle; }
    // Frees the held handle first, since the API call overwrites the member through this pointer.
    NCRYPT_KEY_HANDLE *out() { reset(); return &m_handle; }
    // Passes ownership to the caller; the zeroed member keeps the destructor from freeing the
    // handle.
    NCRYPT_KEY_HANDLE release() { const NCRYPT_KEY_HANDLE handle = m_handle; m_handle = 0; return handle; }
    void reset()
    {
        if (m_handle)
            NCryptFreeObject(m_handle);
        m_handle = 0;
    }

private:
    NCRYPT_KEY_HANDLE m_handle;
};

class ProviderHandle
{
public:
    // A provider that does not open leaves 0, and the loops below then move on to the next name.
    explicit ProviderHandle(const wchar_t *name)
    {
        if (!SUCCEEDED(NCryptOpenStorageProvider(&m_handle, name, 0)))
            m_handle = 0;
    }
    ~ProviderHandle()
    {
        if (m_handle)
            NCryptFreeObject(m_handle);
    }
    ProviderHandle(const ProviderHandle &) = delete;
    ProviderHandle &operator=(const ProviderHandle &) = delete;

    NCRYPT_PROV_HANDLE get() const { return m_handle; }
    explicit operator bool() const { return m_handle != 0; }

private:
    NCRYPT_PROV_HANDLE m_handle = 0;
};

bool setDwordProperty(NCRYPT_KEY_HANDLE key, const wchar_t *name, DWORD value)
{
    return SUCCEEDED(NCryptSetProperty(key, name, reinterpret_cast<PBYTE>(&value), sizeof(value), 0));
}

NCRYPT_KEY_HANDLE findDeviceKey()
{
    for (const wchar_t *name : kDeviceKeyProviders) {
        const ProviderHandle provider(name);
        if (!provider)
            continue;
        KeyHandle key;
        if (SUCCEEDED(NCryptOpenKey(provider.get(), key.out(), kDeviceKeyName, 0, NCRYPT_SILENT_FLAG)))
            return key.release();
    }
    return 0;
}

// The create call carries no overwrite flag, so a key already stored under this name makes it fail
// instead of being replaced. Any failed step moves on to the next provider; 0 means that none of
// them worked.
NCRYPT_KEY_HANDLE createDeviceKey()
{
    for (const wchar_t *name : kDeviceKeyProviders) {
        const ProviderHandle provider(name);
        if (!provider)
            continue;
        KeyHandle key;
        // A user key: no machine-key flag. No export policy is set, so the
        // private half cannot be exported.
        if (!SUCCEEDED(NCryptCreatePersistedKey(provider.get(), key.out(), NCRYPT_RSA_ALGORITHM, kDeviceKeyName, 0, 0)))
            continue;
        // Length and usage have to be set before NCryptFinalizeKey, which generates the key; until
        // then it cannot be used.
        if (!setDwordProperty(key.get(), NCRYPT_LENGTH_PROPERTY, kDeviceKeyBits)
            || !setDwordProperty(key.get(), NCRYPT_KEY_USAGE_PROPERTY, kKeyUsageDecrypt)
            || !SUCCEEDED(NCryptFinalizeKey(key.get(), NCRYPT_SILENT_FLAG)))
            continue;
        if (!selfTestDeviceKey(key.get())) {
            // A TPM may make a key it then cannot use; the next provider gets
            // its turn. Deleting frees the handle too.
            if (SUCCEEDED(NCryptDeleteKey(key.get(), NCRYPT_SILENT_FLAG)))
                key.release();
            // If the deletion failed, key still owns the handle and frees it here.
            continue;
        }
        return key.release();
    }
    return 0;
}
} // namespace

NCRYPT_KEY_HANDLE openDeviceKey(bool create)
{
    // A key found in either provider wins, so a software key stays in use even if the TPM could
    // make one later. It is returned without a self-test, which only new keys go through.
    if (const NCRYPT_KEY_HANDLE key = findDeviceKey())
        return key;
    return create ? createDeviceKey() : 0;
}

bool selfTestDeviceKey(NCRYPT_KEY_HANDLE key)
{
    BCRYPT_OAEP_PADDING_INFO padding = oaepSha1();
    UCHAR block[kSelfTestSize];
    std::memcpy(block, kSelfTestBlock, kSelfTestSize);

    UCHAR sealed[kRsaBufferSize];
    DWORD sealedSize = 0;
    if (!SUCCEEDED(NCryptEncrypt(key, block, kSelfTestSize, &padding, sealed, kRsaBufferSize, &sealedSize, kOaepFlags)))
        return false;

    // Decryption is asked for with room for a full buffer, not just 32 bytes, so a wrong length
    // shows up in openedSize.
    SecretBytes opened(kRsaBufferSize);
    DWORD openedSize = 0;
    if (!SUCCEEDED(NCryptDecrypt(key, sealed, sealedSize, &padding, opened.data(), kRsaBufferSize, &openedSize,
                                 kOaepFlags | NCRYPT_SILENT_FLAG)))
        return false;
    return openedSize == kSelfTestSize && std::memcmp(opened.data(), block, kSelfTestSize) == 0;
}

std::string exportDevicePublicKey()
{
    // Declared before the key, so it is destroyed after it: the handle is freed while the mutex is
    // still held.
    const std::lock_guard lock(deviceKeyMutex());
    const KeyHandle key(openDeviceKey(true));
    if (!key.get())
        return {};
    return exportPublicKeyInfo(key.get());
}

std::string exportPublicKeyInfo(NCRYPT_KEY_HANDLE key)
{
    // The first call only asks for the size in bytes, which is then rounded up to whole 64-bit
    // words: 300 bytes become (300 + 7) / 8 = 38 words, or 304 bytes.
    DWORD infoSize = 0;
    if (!CryptExportPublicKeyInfo(key, 0, X509_ASN_ENCODING, nullptr, &infoSize) || infoSize == 0)
        return {};
    // The info points into its own buffer, so the buffer keeps its alignment.
    std::vector<std::uint64_t> infoBuffer((infoSize + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t));
    auto *info = reinterpret_cast<CERT_PUBLIC_KEY_INFO *>(infoBuffer.data());
    if (!CryptExportPublicKeyInfo(key, 0, X509_ASN_ENCODING, info, &infoSize))
        return {};
    // Encoded while infoBuffer is alive, because the fields of info point into it.
    return encodePublicKeyInfo(*info);
}

std::string encodePublicKeyInfo(const CERT_PUBLIC_KEY_INFO &info)
{
    DWORD derSize = 0;
    if (!CryptEncodeObjectEx(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, &info, 0, nullptr, nullptr, &derSize)
        || derSize == 0)
        return {};
    Bytes der(derSize);
    if (!CryptEncodeObjectEx(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, &info, 0, nullptr, der.data(), &derSize))
        return {};
    // Cut to the size the second call reports, so no unused bytes end up in the base64 text.
    der.resize(derSize);
    return base64Encode(der);
}

bool unwrapContentKey(NCRYPT_KEY_HANDLE key, const Bytes &wrapped, SecretBytes &contentKey)
{
    // Emptied before the checks, so each failing return leaves no earlier key in it.
    contentKey.wipe();
    if (wrapped.empty() || wrapped.size() > kRsaBufferSize)
        return false;
    BCRYPT_OAEP_PADDING_INFO padding = oaepSha1();
    SecretBytes output(kRsaBufferSize);
    DWORD size = 0;
    if (!SUCCEEDED(NCryptDecrypt(key, const_cast<PBYTE>(wrapped.data()), static_cast<DWORD>(wrapped.size()), &padding,
                                 output.data(), kRsaBufferSize, &size, kOaepFlags | NCRYPT_SILENT_FLAG)))
        return false;
    // The buffer has room for 512 bytes, and only the size written is kept. That size is not
    // checked here; aesGcmOpen refuses a key that is not 32 bytes.
    output.truncate(size);
    // The move hands over the buffer itself, so no second copy of the key exists to be wiped.
    contentKey = std::move(output);
    return true;
}

std::optional<std::string> openSealed(std::wstring_view key, std::wstring_view iv, std::wstring_view data,
                                      std::string_view aad)
{
    // Decoding needs no key, so it happens before the lock.
    Bytes wrapped;
    Bytes nonce;
    Bytes sealed;
    // A bad text, a missing key, a failed unwrap and a tag that does not verify all give the same
    // empty result.
    if (!base64Decode(key, wrapped) || !base64Decode(iv, nonce) || !base64Decode(data, sealed))
        return std::nullopt;

    const std::lock_guard lock(deviceKeyMutex());
    const KeyHandle device(openDeviceKey(false));
    if (!device.get())
        return std::nullopt;
    SecretBytes contentKey;
    std::string opened;
    // The second step runs only if the unwrap succeeded.
    const bool ok = unwrapContentKey(device.get(), wrapped, contentKey)
        && aesGcmOpen(contentKey, nonce, sealed, aad, opened);
    // Wiped on success and failure alike, as soon as the key has served.
    contentKey.wipe();
    if (!ok)
        return std::nullopt;
    // From here the caller holds the opened text in a plain string, which does not overwrite
    // itself; wipeString does that.
    return opened;
}

} // namespace host::win32
