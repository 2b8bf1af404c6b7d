#pragma once

#include "tests/support/recorded_request.h"
#include "tests/support/scripted_answer.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace testsupport {

// Small pieces the sample panel's handlers share.

QByteArray compactJson(const QJsonObject &object);
QByteArray compactJson(const QJsonArray &array);
ScriptedAnswer okJson(const QJsonObject &object);
ScriptedAnswer okJson(const QJsonArray &array);
// Whole seconds in UTC with "Z", as the panel writes its times.
QString isoUtc(const QDateTime &time);
// The request body as an object; nothing when it is not one.
std::optional<QJsonObject> requestBodyObject(const RecordedRequest &request);
// 401 with the panel's text for a missing or unknown token.
ScriptedAnswer invalidSession();
// 400 with the panel's text for a body it cannot use.
ScriptedAnswer badRequest();

} // namespace testsupport
