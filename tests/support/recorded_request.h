#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QUrlQuery>

namespace testsupport {

// One request as the test panel server received it.
struct RecordedRequest
{
    QByteArray method;
    QByteArray target; // the request target exactly as sent, prefix included
    QString path; // percent-decoded, "/api/app" prefix removed
    QUrlQuery query;
    QMap<QByteArray, QByteArray> headers; // lower-cased names; repeated fields joined with ", "
    QByteArray body;
    int connection = 0; // 1-based number of the connection it arrived on

    QByteArray rawHeader(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    // The body as a JSON object; an empty object when it is not one.
    QJsonObject jsonBody() const;
    // The token of "Authorization: Bearer <token>", or empty.
    QByteArray bearerToken() const;
};

} // namespace testsupport
