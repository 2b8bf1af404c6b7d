/*
 * Asks the API for the support answer and flattens its two lists into one list of SupportContact.
 */
#include "support_service.h"

#include "client/core/api_client.h"
#include "client/core/json_reader.h"

namespace tarovel {

SupportService::SupportService(ApiClient &client)
    : m_client(client)
{
}

QCoro::Task<QList<SupportContact>> SupportService::fetchSupportContacts()
{
    const QJsonValue answer = co_await m_client.get(QStringLiteral("/support"));
    const QJsonObject root = requireObject(answer, QStringLiteral("support"));
    // Filled locally and returned at the end, so a throw in the second list delivers no partial
    // result.
    QList<SupportContact> contacts;
    for (const char *list : {"contacts", "social"}) {
        for (const QJsonObject &entry : readObjectList(root, QLatin1String(list)))
            contacts.append(SupportContact::fromJson(entry));
    }
    co_return contacts;
}

} // namespace tarovel
