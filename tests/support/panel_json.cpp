/*
 * Builds the JSON answers and reads the JSON bodies that the sample panel's handlers exchange, so
 * that they share one compact format and one wording per error.
 */
#include "tests/support/panel_json.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace testsupport {

QByteArray compactJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray compactJson(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

ScriptedAnswer okJson(const QJsonObject &object)
{
    return ScriptedAnswer::json(200, compactJson(object));
}

ScriptedAnswer okJson(const QJsonArray &array)
{
    return ScriptedAnswer::json(200, compactJson(array));
}

QString isoUtc(const QDateTime &time)
{
    // Qt::ISODate leaves out the milliseconds, and the conversion to UTC is what puts the "Z" at
    // the end.
    return time.toUTC().toString(Qt::ISODate);
}

std::optional<QJsonObject> requestBodyObject(const RecordedRequest &request)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
    // An empty body fails as a parse error, and an array is refused although it parses.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

ScriptedAnswer invalidSession()
{
    return ScriptedAnswer::error(401, QStringLiteral("نشست نامعتبر است."));
}

ScriptedAnswer badRequest()
{
    return ScriptedAnswer::error(400, QStringLiteral("درخواست نامعتبر است."));
}

} // namespace testsupport
