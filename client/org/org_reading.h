#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarovel {

// The lenient reading kinds of the organisation answers. A missing key and a
// null read the same throughout; where a kind cannot take a value, the read
// throws FormatError naming the key.

// Texts use readTextForm (any value by its text form, none gives "") and
// readOptionalText (a JSON string or none) of client/core/json_reader.h.

// A number cut to its integer part, or none; another kind, or a number
// outside the 64-bit range, throws.
std::optional<qint64> readOrgOptionalInt(const QJsonObject &obj, const QString &key);
qint64 readOrgInt(const QJsonObject &obj, const QString &key);
// True only for JSON true.
bool readOrgBool(const QJsonObject &obj, const QString &key);
// The value's text form as an ISO 8601 date-time in local time; text that
// does not parse gives none.
std::optional<QDateTime> readOrgDate(const QJsonObject &obj, const QString &key);
// Every element by the text kind; a value that is not a list throws.
QStringList readOrgTextList(const QJsonObject &obj, const QString &key);
// The list under key, or an empty one; a value that is not a list throws.
QJsonArray readOrgList(const QJsonObject &obj, const QString &key);

// The object elements of the list under key, each by read, in order; other
// elements are skipped.
template <typename Read>
auto readOrgObjectList(const QJsonObject &obj, const QString &key, Read read)
{
    const QJsonArray list = readOrgList(obj, key);
    QList<decltype(read(QJsonObject()))> records;
    records.reserve(list.size());
    for (const QJsonValue &item : list) {
        if (item.isObject())
            records.append(read(item.toObject()));
    }
    return records;
}

} // namespace tarovel
