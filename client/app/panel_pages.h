#pragma once

#include "client/shell/section_pages.h"

namespace tarovel {

class ApiClient;
class AuthController;
class ProxyController;

// The one place a section's page is registered. The account, announcements
// and support pages, which need only the session and the API client.
void registerAccountPages(SectionPages &pages, AuthController &auth, ApiClient &api);

// Every section's page of the shipped client: the pages above, the proxy
// page, the store's pages (my subscriptions, products, wallet, gifts,
// invoices, payments), the chat backups and the organisation page.
SectionPages panelSectionPages(AuthController &auth, ApiClient &api, ProxyController &proxy);

} // namespace tarovel
