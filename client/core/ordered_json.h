#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <cstddef>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace tarovel {

class OrderedJsonObject;
class OrderedJsonArray;

// One JSON value for the ordered writer: a scalar, or an object or list whose
// order is kept. Qt containers passed in are written as Qt writes them.
class OrderedJsonValue
{
public:
    OrderedJsonValue() = default;                    // null
    OrderedJsonValue(std::nullptr_t) {}              // null
    OrderedJsonValue(const OrderedJsonObject &object);
    OrderedJsonValue(const OrderedJsonArray &array);
    // None is written as null: the core tells a null key from a missing one.
    OrderedJsonValue(const std::optional<QString> &text);
    // Anything QJsonValue takes (texts, numbers, bools, Qt objects and lists).
    template <typename T,
              std::enable_if_t<std::is_constructible_v<QJsonValue, T &&>
                                   && !std::is_same_v<std::decay_t<T>, std::nullptr_t>,
                               int> = 0>
    OrderedJsonValue(T &&value) : m_scalar(QJsonValue(std::forward<T>(value)))
    {
    }

    QByteArray toJson() const;

private:
    QJsonValue m_scalar = QJsonValue(QJsonValue::Null);
    // Shared rather than copied: a value never changes once built.
    std::shared_ptr<const OrderedJsonObject> m_object;
    std::shared_ptr<const OrderedJsonArray> m_array;
};

// A JSON object that keeps its keys in the order they were added. QJsonObject
// sorts its keys, and request bodies and the core's configuration go out in
// the order their readers document.
class OrderedJsonObject
{
public:
    using Field = std::pair<QString, OrderedJsonValue>;

    OrderedJsonObject() = default;
    OrderedJsonObject(std::initializer_list<Field> fields) : m_fields(fields) {}

    OrderedJsonObject &add(const QString &key, const OrderedJsonValue &value)
    {
        m_fields.emplace_back(key, value);
        return *this;
    }

    bool isEmpty() const { return m_fields.empty(); }
    const std::vector<Field> &fields() const { return m_fields; }

    // Compact text: no spaces or line breaks.
    QByteArray toJson() const;

private:
    std::vector<Field> m_fields;
};

class OrderedJsonArray
{
public:
    OrderedJsonArray() = default;
    OrderedJsonArray(std::initializer_list<OrderedJsonValue> items) : m_items(items) {}

    OrderedJsonArray &append(const OrderedJsonValue &value)
    {
        m_items.push_back(value);
        return *this;
    }

    bool isEmpty() const { return m_items.empty(); }
    const std::vector<OrderedJsonValue> &items() const { return m_items; }

    QByteArray toJson() const;

private:
    std::vector<OrderedJsonValue> m_items;
};

} // namespace tarovel
