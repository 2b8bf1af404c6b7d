#pragma once

#include "org_history.h"
#include "org_view.h"

#include "client/core/ordered_json.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace tarovel {

class ApiClient;

// The organisation endpoints. Keeps no state: every call stands alone.
// ApiError passes through unchanged; an answer of the wrong shape throws
// FormatError, even when the panel carried the action out.
class OrgService
{
public:
    explicit OrgService(ApiClient &client);

    QCoro::Task<OrgView> fetchOrg();
    // body: one of the orgaction bodies (org_actions.h).
    QCoro::Task<OrgActionResult> postOrgAction(OrderedJsonObject body);
    // memberId and query go out only when not empty, after only when given.
    QCoro::Task<OrgHistoryResult> fetchOrgHistory(std::optional<QString> after, QString memberId, QString query);

private:
    ApiClient &m_client;
};

} // namespace tarovel
