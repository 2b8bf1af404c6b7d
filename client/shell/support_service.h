#pragma once

#include "support_contact.h"

#include <QCoroTask>
#include <QList>

namespace tarovel {

class ApiClient;

// The support contacts the panel configures. ApiError passes through
// unchanged; an answer of the wrong shape throws FormatError.
class SupportService
{
public:
    explicit SupportService(ApiClient &client);

    // The "contacts" entries, then the "social" ones, in the server's order.
    QCoro::Task<QList<SupportContact>> fetchSupportContacts();

private:
    ApiClient &m_client;
};

} // namespace tarovel
