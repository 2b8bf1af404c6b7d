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

QByteArray OrderedJsonObject::toJson() const
{
    QByteArray out("{");
    bool first = true;
    for (const auto &[key, value] : m_fields) {
        if (!first)
            out += ',';
        first = false;
        out += encodeValue(QJsonValue(key));
        out += ':';
        out += encodeValue(value);
    }
    out += '}';
    return out;
}

} // namespace tarovel
