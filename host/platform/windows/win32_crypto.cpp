/*
 * Base64 goes through the CryptoAPI string functions, each called once for the size and once for
 * the bytes, and AES-256-GCM through CNG. Lengths arrive as size_t and are checked against the
 * DWORD range before they are cast. aesGcmOpen decrypts into a buffer that wipes itself and copies
 * to the caller's string only once the tag has verified, so text that fails the check never
 * reaches the caller.
 */
#include "host/platform/windows/win32_api.h"

#include "host/platform/windows/win32_crypto.h"

#include <bcrypt.h>
#include <wincrypt.h>

#include <algorithm>
#include <limits>

namespace host::win32 {

namespace {
constexpr DWORD kDwordMax = std::numeric_limits<DWORD>::max();

bool fitsDword(std::size_t size)
{
    return size <= kDwordMax;
}

// Closed on every way out of aesGcmOpen.
struct AesHandles
{
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_KEY_HANDLE key = nullptr;

    ~AesHandles()
    {
        // The key goes before the provider it was generated from.
        if (key)
            BCryptDestroyKey(key);
        if (algorithm)
            BCryptCloseAlgorithmProvider(algorithm, 0);
    }
};
} // namespace

bool base64Decode(std::wstring_view text, Bytes &out)
{
    // Cleared first, so a refused text leaves no earlier bytes behind; an empty text succeeds with
    // an empty result.
    out.clear();
    // A length of 0 would mean "up to the terminating null" to the decoder.
    if (text.empty())
        return true;
    if (!fitsDword(text.size()))
        return false;
    const auto length = static_cast<DWORD>(text.size());
    DWORD size = 0;
    // Without a buffer the call only reports the size needed: "QUJD", 4 characters, gives 3.
    if (!CryptStringToBinaryW(text.data(), length, CRYPT_STRING_BASE64, nullptr, &size, nullptr, nullptr))
        return false;
    out.resize(size);
    if (size > 0
        && !CryptStringToBinaryW(text.data(), length, CRYPT_STRING_BASE64, out.data(), &size, nullptr, nullptr)) {
        out.clear();
        return false;
    }
    // The second call stores the count it wrote, and the buffer is cut to that.
    out.resize(size);
    return true;
}

std::string base64Encode(const std::uint8_t *data, std::size_t size)
{
    if (size == 0 || !fitsDword(size))
        return {};
    constexpr DWORD kFlags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    DWORD chars = 0;
    if (!CryptBinaryToStringA(data, static_cast<DWORD>(size), kFlags, nullptr, &chars) || chars == 0)
        return {};
    // The first answer counts the terminating null, the second does not.
    std::string text(chars, '\0');
    // For 3 bytes chars is 5 after the size call, and 4 after this one, which is the length kept.
    if (!CryptBinaryToStringA(data, static_cast<DWORD>(size), kFlags, text.data(), &chars))
        return {};
    text.resize(chars);
    return text;
}

std::string base64Encode(const Bytes &bytes)
{
    return base64Encode(bytes.data(), bytes.size());
}

bool aesGcmOpen(const SecretBytes &contentKey, const Bytes &nonce, const Bytes &data, std::string_view aad,
                std::string &opened)
{
    // Done before any check, so every early return leaves opened empty and its old text
    // overwritten.
    wipeString(opened);
    // These checks also carry the code below: the subtraction of the tag size cannot wrap, and the
    // nonce fits its fixed array.
    if (contentKey.size() != kContentKeySize || nonce.size() != kNonceSize || data.size() < kTagSize
        || !fitsDword(data.size()) || !fitsDword(aad.size()))
        return false;

    AesHandles handles;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&handles.algorithm, BCRYPT_AES_ALGORITHM, nullptr, 0)))
        return false;
    // The property takes the mode's name with its terminating null.
    if (!BCRYPT_SUCCESS(BCryptSetProperty(handles.algorithm, BCRYPT_CHAINING_MODE,
                                          reinterpret_cast<PUCHAR>(const_cast<wchar_t *>(BCRYPT_CHAIN_MODE_GCM)),
                                          sizeof(BCRYPT_CHAIN_MODE_GCM), 0)))
        return false;
    if (!BCRYPT_SUCCESS(BCryptGenerateSymmetricKey(handles.algorithm, &handles.key, nullptr, 0,
                                                   const_cast<PUCHAR>(contentKey.data()),
                                                   static_cast<ULONG>(contentKey.size()), 0)))
        return false;

    // 48 bytes of data are 32 of ciphertext and 16 of tag; exactly 16 is an empty text with only a
    // tag.
    const std::size_t textSize = data.size() - kTagSize;
    // The API takes writable pointers; it writes to none of these.
    UCHAR nonceBytes[kNonceSize];
    UCHAR tag[kTagSize];
    std::copy(nonce.begin(), nonce.end(), nonceBytes);
    std::copy(data.end() - kTagSize, data.end(), tag);

    BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info;
    // The macro zeroes the structure and sets its size and version, so it must run before the
    // fields are filled.
    BCRYPT_INIT_AUTH_MODE_INFO(info);
    info.pbNonce = nonceBytes;
    info.cbNonce = static_cast<ULONG>(kNonceSize);
    info.pbAuthData = aad.empty() ? nullptr : reinterpret_cast<PUCHAR>(const_cast<char *>(aad.data()));
    info.cbAuthData = static_cast<ULONG>(aad.size());
    info.pbTag = tag;
    info.cbTag = static_cast<ULONG>(kTagSize);

    // A valid pointer even for an empty text, which GCM allows.
    SecretBytes output(textSize ? textSize : 1);
    UCHAR emptyInput = 0;
    PUCHAR input = textSize ? const_cast<PUCHAR>(data.data()) : &emptyInput;
    ULONG written = 0;
    // The tag is verified inside this call, over the ciphertext and the additional data together.
    // No padding flag is given, so the text is as long as the ciphertext and written must equal
    // textSize.
    const NTSTATUS status = BCryptDecrypt(handles.key, input, static_cast<ULONG>(textSize), &info, nullptr, 0,
                                          output.data(), static_cast<ULONG>(textSize), &written, 0);
    if (!BCRYPT_SUCCESS(status) || written != textSize)
        return false;
    opened.assign(reinterpret_cast<const char *>(output.data()), textSize);
    return true;
}

void wipeString(std::string &text)
{
    // A plain clear would leave the characters in the buffer, and an ordinary memset could be
    // optimised away; SecureZeroMemory is not.
    if (!text.empty())
        SecureZeroMemory(text.data(), text.size());
    text.clear();
}

} // namespace host::win32
