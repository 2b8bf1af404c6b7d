/*
 * Writes JSON text piece by piece so that keys and items come out in insertion order. toJson walks
 * the tree recursively: objects and arrays add the punctuation and call toJson on their values,
 * while Qt's writer produces the scalars and the escaped keys.
 */
#include "ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tarovel {

namespace {

// QJsonDocument only serialises objects and arrays; a one-element array gives
// the exact text of any scalar, which is then cut out of its brackets.
QByteArray encodeValue(const QJsonValue &value)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace

// Copies the object, so later additions to the caller's one do not show up in this value.
OrderedJsonValue::OrderedJsonValue(const OrderedJsonObject &object)
    : m_object(std::make_shared<const OrderedJsonObject>(object))
{
}

OrderedJsonValue::OrderedJsonValue(const OrderedJsonArray &array)
    : m_array(std::make_shared<const OrderedJsonArray>(array))
{
}

OrderedJsonValue::OrderedJsonValue(const std::optional<QString> &text)
    : m_scalar(text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null))
{
}

QByteArray OrderedJsonValue::toJson() const
{
    // Containers are tested first: when one is set, m_scalar still holds its default null.
    if (m_object)
        return m_object->toJson();
    if (m_array)
        return m_array->toJson();
    return encodeValue(m_scalar);
}

QByteArray OrderedJsonObject::toJson() const
{
    QByteArray out("{");
    bool first = true;
    for (const auto &[key, value] : m_fields) {
        if (!first)
            out += ',';
        first = false;
        // The encoder supplies the quotes and escapes. A key added twice is written twice.
        out += encodeValue(QJsonValue(key));
        out += ':';
        out += value.toJson();
    }
    out += '}';
    return out;
}

QByteArray OrderedJsonArray::toJson() const
{
    QByteArray out("[");
    bool first = true;
    for (const OrderedJsonValue &item : m_items) {
        if (!first)
            out += ',';
        first = false;
        out += item.toJson();
    }
    out += ']';
    return out;
}

} // namespace tarovel
