/*
 * Reads optional values from JSON objects for the store's records, folding missing, null and, in
 * the text helpers that check for it, blank input into an empty optional.
 */
#include "store_reading.h"

#include "client/core/json_reader.h"

namespace tarovel {

std::optional<QDateTime> readAnyDateTime(const QJsonObject &obj, const QString &key)
{
    const QJsonValue value = obj.value(key);
    if (isAbsent(value))
        return std::nullopt;
    std::optional<QDateTime> parsed = parseIsoDateTime(jsonTextForm(value));
    // A time with a zone is normalised to UTC: 10:00+03:30 becomes 06:30 UTC. One without a zone
    // is left local, since converting it would fix it to this machine's offset.
    if (parsed && parsed->timeSpec() != Qt::LocalTime)
        parsed = parsed->toUTC();
    return parsed;
}

std::optional<Instant> readAnyInstant(const QJsonObject &obj, const QString &key)
{
    const QJsonValue value = obj.value(key);
    if (isAbsent(value))
        return std::nullopt;
    return parseIsoInstant(jsonTextForm(value));
}

std::optional<QString> readOptionalTextForm(const QJsonObject &obj, const QString &key)
{
    const QJsonValue value = obj.value(key);
    if (isAbsent(value))
        return std::nullopt;
    return jsonTextForm(value);
}

std::optional<QString> readTrimmedText(const QJsonObject &obj, const QString &key)
{
    const std::optional<QString> text = readOptionalText(obj, key);
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// Trims only to test: " Pro " comes back with its spaces, where readTrimmedText would give "Pro".
std::optional<QString> nonBlank(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text;
}

} // namespace tarovel
