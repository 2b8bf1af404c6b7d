/*
 * Sends the organisation requests as coroutines over one ApiClient and turns each JSON answer into
 * a typed result through the readers of org_view and org_history. Nothing is caught here, so a
 * failure surfaces where the caller awaits the task.
 */
#include "org_service.h"

#include "client/core/api_client.h"
#include "client/core/json_reader.h"

namespace tarovel {

namespace {

const QString kPath = QStringLiteral("/org");

} // namespace

OrgService::OrgService(ApiClient &client)
    : m_client(client)
{
}

QCoro::Task<OrgView> OrgService::fetchOrg()
{
    const QJsonValue answer = co_await m_client.get(kPath);
    co_return readOrgView(requireObject(answer, QStringLiteral("org")));
}

// The body is taken by value, so the coroutine owns its copy while it is suspended.
QCoro::Task<OrgActionResult> OrgService::postOrgAction(OrderedJsonObject body)
{
    const QJsonValue answer = co_await m_client.post(kPath, body);
    co_return readOrgActionResult(answer);
}

QCoro::Task<OrgHistoryResult> OrgService::fetchOrgHistory(std::optional<QString> after, QString memberId,
                                                          QString query)
{
    QueryParams params;
    if (!memberId.isEmpty())
        params.append({QStringLiteral("memberId"), memberId});
    if (!query.isEmpty())
        params.append({QStringLiteral("q"), query});
    // Tested for presence, not emptiness: a given but empty text still goes out.
    if (after)
        params.append({QStringLiteral("after"), *after});
    const QJsonValue answer = co_await m_client.get(QStringLiteral("/org/history"), params);
    co_return readOrgHistoryResult(answer);
}

} // namespace tarovel
