/*
 * Turns loosely typed JSON into checked C++ values, throwing on a wrong type unless a text form is
 * wanted. The readers with a default or an optional result look up the key, settle the absent case
 * and then test the type, so null and a missing key take the same path. jsonTextForm and jsonToInt
 * are the converters beneath them and do not throw. Type failures go through one helper and so
 * share one message form.
 */
#include "json_reader.h"

#include "api_error.h"

#include <QJsonDocument>

#include <cmath>
#include <limits>

namespace tarovel {

namespace {

// Does not return, so callers can use the value right after their check. A number under name gives
// "name: expected text".
[[noreturn]] void fail(const QString &key, const char *expected)
{
    throw FormatError(QStringLiteral("%1: expected %2").arg(key, QLatin1String(expected)));
}

} // namespace

bool isAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

bool isJsonTrue(const QJsonValue &value)
{
    return value.isBool() && value.toBool();
}

// Not the negation of isJsonTrue: for 1, "false" and null both functions return false.
bool isJsonFalse(const QJsonValue &value)
{
    return value.isBool() && !value.toBool();
}

QString jsonTextForm(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QString();
    case QJsonValue::Bool:
    case QJsonValue::Double:
        break;
    }
    // QJsonDocument writes only containers; a one-item list gives the exact
    // text JSON uses for a scalar (7 rather than 7.0).
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Drops the added brackets: "[7]" has three bytes, so one byte from index 1 is kept.
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

QJsonObject requireObject(const QJsonValue &value, const QString &what)
{
    if (!value.isObject())
        fail(what, "an object");
    return value.toObject();
}

QJsonArray requireArray(const QJsonValue &value, const QString &what)
{
    if (!value.isArray())
        fail(what, "a list");
    return value.toArray();
}

// Takes a value of any type, so 7 and "7" both give the text 7; only an absent key gets the
// default.
QString readTextForm(const QJsonObject &obj, const QString &key, const QString &defaultValue)
{
    const QJsonValue value = obj.value(key);
    return isAbsent(value) ? defaultValue : jsonTextForm(value);
}

// An absent key is not a string either, so it fails just like a wrong type.
QString readRequiredText(const QJsonObject &obj, const QString &key)
{
    const QJsonValue value = obj.value(key);
    if (!value.isString())
        fail(key, "text");
    return value.toString();
}

std::optional<QString> readOptionalText(const QJsonObject &obj, const QString &key)
{
    const QJsonValue value = obj.value(key);
    if (isAbsent(value))
        return std::nullopt;
    if (!value.isString())
        fail(key, "text");
    return value.toString();
}

bool readBool(const QJsonObject &obj, const QString &key, bool defaultValue)
{
    const QJsonValue value = obj.value(key);
    if (isAbsent(value))
        return defaultValue;
    if (!value.isBool())
        fail(key, "true or false");
    return value.toBool();
}

qint64 jsonToInt(const QJsonValue &number)
{
    // Integers the parser kept exact must not pass through a double.
    if (number.toVariant().typeId() == QMetaType::LongLong)
        return number.toInteger();
    // Cuts toward zero, so 2.9 gives 2 and -2.9 gives -2.
    const double d = std::trunc(number.toDouble());
    // NaN compares false with both limits below and would reach the cast, which is undefined for
    // it.
    if (std::isnan(d))
        return 0;
    // 2^63 is exactly representable; anything at or beyond it is out of range.
    constexpr double kLimit = 9223372036854775808.0;
    if (d >= kLimit)
        return std::numeric_limits<qint64>::max();
    // Strict, unlike the upper test, because -2^63 itself fits in qint64.
    if (d < -kLimit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(d);
}

// The default covers only an absent key; a text such as "5" still throws.
qint64 readInt(const QJsonObject &obj, const QString &key, qint64 defaultValue)
{
    return readOptionalInt(obj, key).value_or(defaultValue);
}

std::optional<qint64> readOptionalInt(const QJsonObject &obj, const QString &key)
{
    const QJsonValue value = obj.value(key);
    if (isAbsent(value))
        return std::nullopt;
    if (!value.isDouble())
        fail(key, "a number");
    return jsonToInt(value);
}

QJsonArray readArray(const QJsonObject &obj, const QString &key)
{
    const QJsonValue value = obj.value(key);
    if (isAbsent(value))
        return {};
    return requireArray(value, key);
}

QList<QJsonObject> readObjectList(const QJsonObject &obj, const QString &key)
{
    const QJsonArray items = readArray(obj, key);
    QList<QJsonObject> out;
    out.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        // The index goes into the message: a bad second item of devices is reported as
        // "devices[1]".
        if (!items.at(i).isObject())
            fail(QStringLiteral("%1[%2]").arg(key).arg(i), "an object");
        out.append(items.at(i).toObject());
    }
    return out;
}

std::optional<QJsonObject> readOptionalObject(const QJsonObject &obj, const QString &key)
{
    const QJsonValue value = obj.value(key);
    if (isAbsent(value))
        return std::nullopt;
    return requireObject(value, key);
}

std::optional<QDateTime> parseIsoDateTime(const QString &text)
{
    // Qt's ISO reader takes a bare date as local midnight and keeps "Z" or
    // an offset as the zone it read.
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

} // namespace tarovel
