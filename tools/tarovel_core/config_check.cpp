#include "config_check.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

namespace tarovel::coreadapter {

namespace {

bool isUnset(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

QString streamSecurityRefusal(const QJsonValue &streamSettings)
{
    if (isUnset(streamSettings))
        return {};
    if (!streamSettings.isObject())
        return QStringLiteral("streamSettings is not an object");
    const QJsonValue security = streamSettings.toObject().value(QLatin1String("security"));
    if (isUnset(security))
        return {};
    const QString name = security.toString();
    if (security.isString() && (name == QLatin1String("none") || name == QLatin1String("tls")))
        return {};
    return QStringLiteral("stream security other than none or tls");
}

bool hasFlow(const QJsonObject &object)
{
    const QJsonValue flow = object.value(QLatin1String("flow"));
    return !isUnset(flow) && !(flow.isString() && flow.toString().isEmpty());
}

// A flow may sit on a user of a vnext entry, on a server entry, or, in the
// short form newer cores read, on the settings themselves.
QString flowRefusal(const QJsonValue &settings)
{
    if (!settings.isObject())
        return {};
    const QJsonObject object = settings.toObject();
    bool found = hasFlow(object);
    for (const QLatin1String list : {QLatin1String("vnext"), QLatin1String("servers")}) {
        for (const QJsonValue &entry : object.value(list).toArray()) {
            const QJsonObject server = entry.toObject();
            found = found || hasFlow(server);
            for (const QJsonValue &user : server.value(QLatin1String("users")).toArray())
                found = found || hasFlow(user.toObject());
        }
    }
    return found ? QStringLiteral("a user with a flow") : QString();
}

} // namespace

QString refusalReason(const QByteArray &config)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(config, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return QStringLiteral("the configuration is not a JSON object");
    const QJsonValue outbounds = document.object().value(QLatin1String("outbounds"));
    if (!isUnset(outbounds) && !outbounds.isArray())
        return QStringLiteral("outbounds is not an array");
    for (const QJsonValue &outbound : outbounds.toArray()) {
        const QJsonObject object = outbound.toObject();
        QString reason = streamSecurityRefusal(object.value(QLatin1String("streamSettings")));
        if (reason.isEmpty())
            reason = flowRefusal(object.value(QLatin1String("settings")));
        if (!reason.isEmpty())
            return reason;
    }
    return {};
}

} // namespace tarovel::coreadapter
