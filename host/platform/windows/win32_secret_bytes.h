#pragma once

#include "host/platform/windows/win32_api.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace host::win32 {

// Key bytes that are overwritten before their memory goes back: a content
// key, a decrypted block. Not copyable, so no unwiped copy is left behind.
class SecretBytes
{
public:
    SecretBytes() = default;
    explicit SecretBytes(std::size_t size) : m_bytes(size) {}
    ~SecretBytes() { wipe(); }

    SecretBytes(const SecretBytes &) = delete;
    SecretBytes &operator=(const SecretBytes &) = delete;

    // Moving hands the buffer over; the target's old bytes are wiped first.
    SecretBytes(SecretBytes &&other) noexcept : m_bytes(std::move(other.m_bytes)) { other.m_bytes.clear(); }
    SecretBytes &operator=(SecretBytes &&other) noexcept
    {
        if (this != &other) {
            wipe();
            m_bytes = std::move(other.m_bytes);
            other.m_bytes.clear();
        }
        return *this;
    }

    std::uint8_t *data() { return m_bytes.data(); }
    const std::uint8_t *data() const { return m_bytes.data(); }
    std::size_t size() const { return m_bytes.size(); }
    bool empty() const { return m_bytes.empty(); }

    // Shrinking keeps the allocation, so the cut-off tail is wiped first.
    void truncate(std::size_t size)
    {
        if (size >= m_bytes.size())
            return;
        SecureZeroMemory(m_bytes.data() + size, m_bytes.size() - size);
        m_bytes.resize(size);
    }

    void wipe()
    {
        if (!m_bytes.empty())
            SecureZeroMemory(m_bytes.data(), m_bytes.size());
        m_bytes.clear();
    }

private:
    std::vector<std::uint8_t> m_bytes;
};

} // namespace host::win32
