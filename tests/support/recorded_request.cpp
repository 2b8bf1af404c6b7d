/*
 * Looks up values in a received request, lower-casing each asked name because the map's keys are
 * lower case.
 */
#include "tests/support/recorded_request.h"

#include <QJsonDocument>

namespace testsupport {

QByteArray RecordedRequest::rawHeader(const QByteArray &name) const
{
    return headers.value(name.toLower());
}

bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    return headers.contains(name.toLower());
}

QJsonObject RecordedRequest::jsonBody() const
{
    return QJsonDocument::fromJson(body).object();
}

QByteArray RecordedRequest::bearerToken() const
{
    const QByteArray value = rawHeader("authorization");
    constexpr QByteArrayView kScheme("bearer ");
    // The length test comes first because first() needs that many bytes; "Bearer" with no token
    // after it gives empty.
    if (value.size() <= kScheme.size() || !value.first(kScheme.size()).toLower().startsWith(kScheme))
        return {};
    return value.sliced(kScheme.size()).trimmed();
}

} // namespace testsupport
