#pragma once

#include <QString>

#include <utility>
#include <variant>

namespace engine {

// A value, or the reason it could not be produced. The codec reports bad input
// this way rather than throwing, since both the host and the client decode.
template <typename T>
class CodecResult
{
public:
    static CodecResult ok(T value) { return CodecResult(std::in_place_index<0>, std::move(value)); }
    static CodecResult failure(QString error) { return CodecResult(std::in_place_index<1>, std::move(error)); }

    bool isOk() const { return m_data.index() == 0; }
    explicit operator bool() const { return isOk(); }

    // Only valid when isOk().
    const T &value() const { return std::get<0>(m_data); }
    T &value() { return std::get<0>(m_data); }

    // Empty when isOk().
    QString error() const { return isOk() ? QString() : std::get<1>(m_data); }

private:
    template <std::size_t I, typename U>
    CodecResult(std::in_place_index_t<I> index, U &&value) : m_data(index, std::forward<U>(value)) {}

    std::variant<T, QString> m_data;
};

} // namespace engine
