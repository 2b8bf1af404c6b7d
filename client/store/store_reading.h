#pragma once

#include "instant.h"

#include "client/core/json_reader.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace tarovel {

// Reading kinds the store's records share, over the strict readers of
// client/core/json_reader.h. A missing or null key gives none throughout.

// Any value through its text form, parsed as an ISO 8601 date-time; a text
// that does not parse gives none. A written zone gives a UTC time, none a
// local one.
std::optional<QDateTime> readAnyDateTime(const QJsonObject &obj, const QString &key);
std::optional<Instant> readAnyInstant(const QJsonObject &obj, const QString &key);

// Any value through its text form.
std::optional<QString> readOptionalTextForm(const QJsonObject &obj, const QString &key);

// A JSON string or none, trimmed; blank gives none.
std::optional<QString> readTrimmedText(const QJsonObject &obj, const QString &key);

// None when the text is blank after trimming; otherwise the text as it was.
std::optional<QString> nonBlank(const std::optional<QString> &text);

// A list answer whose every item is an object read by read, in server order;
// an answer that is not a list, or any item that is not an object, throws
// FormatError naming what.
template <typename Read>
auto readListOf(const QJsonValue &value, const QString &what, Read read)
{
    const QJsonArray items = requireArray(value, what);
    QList<decltype(read(QJsonObject()))> records;
    records.reserve(items.size());
    for (const QJsonValue &item : items)
        records.append(read(requireObject(item, what)));
    return records;
}

} // namespace tarovel
