#pragma once

#include <QCoroTask>

namespace tarovel {

class ApiClient;
class InboxCounts;

// Reads the waiting gifts and invitations into the counts. Never throws: a
// failure leaves the counts as they were.
QCoro::Task<> refreshInboxCounts(ApiClient &api, InboxCounts &counts);
QCoro::Task<> refreshInboxCounts();

} // namespace tarovel
