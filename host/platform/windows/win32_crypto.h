#pragma once

#include "host/platform/windows/win32_secret_bytes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host::win32 {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kContentKeySize = 32;
inline constexpr std::size_t kNonceSize = 12;
inline constexpr std::size_t kTagSize = 16;

// Standard base64 through the system's decoder. False for text it refuses.
bool base64Decode(std::wstring_view text, Bytes &out);

// Standard base64 with padding and without line breaks; empty on failure.
std::string base64Encode(const std::uint8_t *data, std::size_t size);
std::string base64Encode(const Bytes &bytes);

// AES-256-GCM: data is the ciphertext followed by its 16-byte tag, aad the
// additional data exactly as given. False unless the key is 32 bytes, the
// nonce 12 and data at least the tag, and unless the tag verifies; opened is
// then empty.
bool aesGcmOpen(const SecretBytes &contentKey, const Bytes &nonce, const Bytes &data, std::string_view aad,
                std::string &opened);

// Overwrites text before it is cleared, for opened secrets held in strings.
void wipeString(std::string &text);

} // namespace host::win32
