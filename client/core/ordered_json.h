#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <utility>
#include <vector>

namespace tarovel {

// A JSON object that keeps its keys in the order they were added. QJsonObject
// sorts its keys, and request bodies go out in the order the server documents.
class OrderedJsonObject
{
public:
    OrderedJsonObject() = default;
    OrderedJsonObject(std::initializer_list<std::pair<QString, QJsonValue>> fields) : m_fields(fields) {}

    OrderedJsonObject &add(const QString &key, const QJsonValue &value)
    {
        m_fields.emplace_back(key, value);
        return *this;
    }

    bool isEmpty() const { return m_fields.empty(); }
    const std::vector<std::pair<QString, QJsonValue>> &fields() const { return m_fields; }

    QByteArray toJson() const;

private:
    std::vector<std::pair<QString, QJsonValue>> m_fields;
};

} // namespace tarovel
