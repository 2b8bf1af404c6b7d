#pragma once

#include "host/platform/windows/win32_api.h"

#include "host/platform/windows/win32_crypto.h"

#include <ncrypt.h>
#include <wincrypt.h>

#include <optional>
#include <string>
#include <string_view>

namespace host::win32 {

// The device key: an RSA-2048 key of the current user, persisted by CNG,
// for decryption only and without an export policy, so its private half
// never leaves the key storage.
inline constexpr wchar_t kDeviceKeyName[] = L"Tarovel.Panel.Seal.v1";
inline constexpr DWORD kDeviceKeyBits = 2048;

// Tried in this order: the TPM first, then the software key storage.
// mingw-w64 names the first one differently, so both are spelt out.
inline constexpr const wchar_t *kDeviceKeyProviders[] = {
    L"Microsoft Platform Crypto Provider",
    L"Microsoft Software Key Storage Provider",
};

// The device key, 0 when there is none. With create, a key that no provider
// has is made in the first provider that makes one passing the self-test; a
// new key that fails it is deleted there. The caller frees the handle with
// NCryptFreeObject. Callers serialise through the functions below.
NCRYPT_KEY_HANDLE openDeviceKey(bool create);

// Encrypts a fixed 32-byte block with OAEP (SHA-1, no label) and decrypts it
// again; true only when the same block comes back.
bool selfTestDeviceKey(NCRYPT_KEY_HANDLE key);

// Standard base64 of the DER SubjectPublicKeyInfo, padded, on one line; the
// key is created when there is none. Empty on any failure. Safe on any
// thread: all device key use is serialised.
std::string exportDevicePublicKey();

// The same text for any RSA key handle of CNG, and for a public key's info
// however it was exported.
std::string exportPublicKeyInfo(NCRYPT_KEY_HANDLE key);
std::string encodePublicKeyInfo(const CERT_PUBLIC_KEY_INFO &info);

// RSA-OAEP (SHA-1 for the hash and MGF1, empty label) with the device key.
// contentKey is emptied on failure.
bool unwrapContentKey(NCRYPT_KEY_HANDLE key, const Bytes &wrapped, SecretBytes &contentKey);

// Opens a sealed configuration: key, iv and data in standard base64 (the
// wrapped content key, the 12-byte nonce, the ciphertext followed by its tag),
// aad the additional data as UTF-8. The opened bytes as they are, possibly
// empty; none on any failure. Never creates the device key. Safe on any
// thread.
std::optional<std::string> openSealed(std::wstring_view key, std::wstring_view iv, std::wstring_view data,
                                      std::string_view aad);

} // namespace host::win32
