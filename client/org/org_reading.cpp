/*
 * Turns single members of an organisation answer into typed values, so that the code building the
 * records never touches raw JSON kinds. The integer readers share one path, where readOrgInt only
 * turns none into 0, and the text list takes its elements from readOrgList, so both list readers
 * refuse a non-list in the same way.
 */
#include "org_reading.h"

#include "client/core/api_error.h"
#include "client/core/json_reader.h"
#include "client/core/persian_format.h"

#include <cmath>

namespace tarovel {

namespace {

[[noreturn]] void fail(const QString &key, const char *expected)
{
    throw FormatError(QStringLiteral("%1: expected %2").arg(key, QLatin1String(expected)));
}

} // namespace

std::optional<qint64> readOrgOptionalInt(const QJsonObject &obj, const QString &key)
{
    const QJsonValue value = obj.value(key);
    if (isAbsent(value))
        return std::nullopt;
    if (!value.isDouble())
        fail(key, "a number");
    // Integers the parser kept exact must not pass through a double.
    if (value.toVariant().typeId() == QMetaType::LongLong)
        return value.toInteger();
    // Cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
    const double whole = std::trunc(value.toDouble());
    // 2^63 is exact as a double; converting anything at or past it is undefined.
    constexpr double kLimit = 9223372036854775808.0;
    // The lower bound is included because -2^63 itself fits a qint64, while 2^63 does not.
    if (!(whole >= -kLimit && whole < kLimit))
        fail(key, "a number within 64 bits");
    return static_cast<qint64>(whole);
}

qint64 readOrgInt(const QJsonObject &obj, const QString &key)
{
    return readOrgOptionalInt(obj, key).value_or(0);
}

bool readOrgBool(const QJsonObject &obj, const QString &key)
{
    return isJsonTrue(obj.value(key));
}

std::optional<QDateTime> readOrgDate(const QJsonObject &obj, const QString &key)
{
    const QJsonValue value = obj.value(key);
    if (isAbsent(value))
        return std::nullopt;
    // A number or a bool also reaches the parser as text, so a wrong kind ends as none and not as
    // an error.
    return parseLocalDateTime(jsonTextForm(value));
}

QJsonArray readOrgList(const QJsonObject &obj, const QString &key)
{
    return readArray(obj, key);
}

QStringList readOrgTextList(const QJsonObject &obj, const QString &key)
{
    QStringList texts;
    for (const QJsonValue &item : readOrgList(obj, key))
        texts.append(jsonTextForm(item));
    return texts;
}

} // namespace tarovel
