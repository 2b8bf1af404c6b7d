#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace tarovel {

// Strict readers for panel answers. Every failure throws FormatError with a
// short detail naming the key. A missing or null key gives the default.

bool isAbsent(const QJsonValue &value);   // undefined or null
bool isJsonTrue(const QJsonValue &value);
bool isJsonFalse(const QJsonValue &value);

// Any value as text: strings as they are, numbers and bools as JSON writes
// them (7, 2.5, true), lists and objects as compact JSON.
QString jsonTextForm(const QJsonValue &value);

QJsonObject requireObject(const QJsonValue &value, const QString &what);
QJsonArray requireArray(const QJsonValue &value, const QString &what);

QString readTextForm(const QJsonObject &obj, const QString &key, const QString &defaultValue = {});
// Must be present and a JSON string.
QString readRequiredText(const QJsonObject &obj, const QString &key);
std::optional<QString> readOptionalText(const QJsonObject &obj, const QString &key);
bool readBool(const QJsonObject &obj, const QString &key, bool defaultValue = false);
// Numbers read as integers lose their fraction toward zero and are clamped to qint64.
qint64 readInt(const QJsonObject &obj, const QString &key, qint64 defaultValue);
std::optional<qint64> readOptionalInt(const QJsonObject &obj, const QString &key);
qint64 jsonToInt(const QJsonValue &number);
QJsonArray readArray(const QJsonObject &obj, const QString &key);
// A list whose every item is an object; absent gives an empty list.
QList<QJsonObject> readObjectList(const QJsonObject &obj, const QString &key);
std::optional<QJsonObject> readOptionalObject(const QJsonObject &obj, const QString &key);

// ISO 8601 date-time with optional milliseconds, or a bare date (local
// midnight); the zone is kept as written. Unparsable text gives none.
std::optional<QDateTime> parseIsoDateTime(const QString &text);

} // namespace tarovel
