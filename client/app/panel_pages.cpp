/*
 * Fills a table that maps panel sections to factories, each of which builds one page widget under
 * the parent it is given. The factories capture the session, API client and proxy controller by
 * reference, and take what varies per opening, such as callbacks or a starting amount, from their
 * arguments. Shared helpers such as the refresh tick, the inbox counts and the workspace
 * controller are looked up when a factory or its callback runs, not while the table is filled.
 */
#include "panel_pages.h"

#include "client/core/inbox_counts.h"
#include "client/org/org_panel_page.h"
#include "client/core/refresh_tick.h"
#include "client/proxy/proxy_controller.h"
#include "client/proxy/proxy_screen.h"
#include "client/shell/announcements_screen.h"
#include "client/shell/support_screen.h"
#include "client/signin/account_page.h"
#include "client/core/app_lifecycle.h"
#include "client/core/timers.h"
#include "client/store/gifts_page.h"
#include "client/store/invoices_page.h"
#include "client/store/my_subscriptions_page.h"
#include "client/store/payments_page.h"
#include "client/store/products_page.h"
#include "client/store/wallet_page.h"
#include "client/workspace/chat_backup_page.h"
#include "client/workspace/workspace_controller.h"

namespace tarovel {

// Adds to a table the caller owns. The stored lambdas keep references to auth and api, so both
// must outlive the table and every copy of it.
void registerAccountPages(SectionPages &pages, AuthController &auth, ApiClient &api)
{
    pages.set(PanelSection::account, [&auth](const SectionPageArgs &, QWidget *parent) -> QWidget * {
        return new AccountPage(auth, parent);
    });
    pages.set(PanelSection::announcements, [&api](const SectionPageArgs &args, QWidget *parent) -> QWidget * {
        return new AnnouncementsScreen(api, args.onRead, parent);
    });
    pages.set(PanelSection::support, [&api](const SectionPageArgs &, QWidget *parent) -> QWidget * {
        return new SupportScreen(api, parent);
    });
}

// The same lifetime rule holds here for proxy too: the returned table holds references, never
// copies, of all three services.
SectionPages panelSectionPages(AuthController &auth, ApiClient &api, ProxyController &proxy)
{
    SectionPages pages;
    registerAccountPages(pages, auth, api);
    pages.set(PanelSection::proxy, [&proxy, &api](const SectionPageArgs &, QWidget *parent) -> QWidget * {
        return new ProxyScreen(proxy, api, parent);
    });
    pages.set(PanelSection::products, [&api](const SectionPageArgs &args, QWidget *parent) -> QWidget * {
        return new ProductsPage(api, args.onOpenMySubscriptions, parent);
    });
    pages.set(PanelSection::mySubscriptions, [&api](const SectionPageArgs &args, QWidget *parent) -> QWidget * {
        // The three navigation callbacks come from this opening's arguments, so the page can lead
        // to other sections without knowing the shell around it.
        MySubscriptionsPage::Links links{
            .onOpenProducts = args.onOpenProducts,
            .onOpenGifts = args.onOpenGifts,
            .onOpenOrganisation = args.onOpenOrganisation,
            .openService = [](const Subscription &subscription, const Workspace &workspace) {
                // Captures nothing: the controller is fetched when the user opens a service, and
                // its result goes straight back to the page.
                return WorkspaceController::instance().openService(subscription, workspace);
            },
        };
        return new MySubscriptionsPage(api, refreshTick(), inboxCounts(), std::move(links), parent);
    });
    pages.set(PanelSection::chatBackup, [&api](const SectionPageArgs &args, QWidget *parent) -> QWidget * {
        return new ChatBackupPage(api, args.onOpenProducts, parent);
    });
    pages.set(PanelSection::wallet, [&api](const SectionPageArgs &args, QWidget *parent) -> QWidget * {
        // The starting amount belongs to this opening alone; a later opening builds a new page
        // from its own arguments.
        return new WalletPage(api, refreshTick(), WalletPage::Options{.initialAmount = args.initialAmount}, parent);
    });
    pages.set(PanelSection::gifts, [&api](const SectionPageArgs &, QWidget *parent) -> QWidget * {
        return new GiftsPage(api, refreshTick(), inboxCounts(), appLifecycle(), systemTimers(), parent);
    });
    pages.set(PanelSection::organisation, [&api](const SectionPageArgs &, QWidget *parent) -> QWidget * {
        return new OrgPanelPage(api, refreshTick(), inboxCounts(), {}, appLifecycle(), systemTimers(), parent);
    });
    pages.set(PanelSection::invoices, [&api](const SectionPageArgs &, QWidget *parent) -> QWidget * {
        return new InvoicesPage(api, parent);
    });
    pages.set(PanelSection::payments, [&api](const SectionPageArgs &, QWidget *parent) -> QWidget * {
        return new PaymentsPage(api, parent);
    });
    return pages;
}

} // namespace tarovel
