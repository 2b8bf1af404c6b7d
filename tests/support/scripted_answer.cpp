/*
 * Builds common answers by starting from a default ScriptedAnswer and changing only the fields
 * that differ, so delays, stalls and extra headers stay off until a caller sets them on the
 * result.
 */
#include "tests/support/scripted_answer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace testsupport {

ScriptedAnswer ScriptedAnswer::json(int status, const QByteArray &body)
{
    ScriptedAnswer answer;
    answer.status = status;
    answer.body = body;
    return answer;
}

ScriptedAnswer ScriptedAnswer::text(int status, const QByteArray &body, const QByteArray &contentType)
{
    ScriptedAnswer answer;
    answer.status = status;
    answer.contentType = contentType;
    answer.body = body;
    return answer;
}

ScriptedAnswer ScriptedAnswer::error(int status, const QString &message)
{
    // QJsonDocument escapes quotes and line breaks in the message, so the body stays valid JSON.
    return json(status, QJsonDocument(QJsonObject{{QStringLiteral("error"), message}}).toJson(QJsonDocument::Compact));
}

ScriptedAnswer ScriptedAnswer::dropped()
{
    ScriptedAnswer answer;
    answer.dropConnection = true;
    return answer;
}

} // namespace testsupport
