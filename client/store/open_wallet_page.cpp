/*
 * Puts a wallet page into a titled section page, pushes that onto the window's layers and only
 * then awaits its result, which keeps the caller suspended for as long as the page is open.
 */
#include "open_wallet_page.h"

#include "wallet_page.h"

#include "client/core/refresh_tick.h"
#include "client/ui/section_page.h"
#include "client/ui/window_layers.h"

namespace tarovel {

QCoro::Task<> openWalletPage(QWidget *context, ApiClient &api, qint64 amount)
{
    WindowLayers *layers = WindowLayers::of(context);
    if (!layers)
        co_return;
    WalletPage::Options options;
    options.initialAmount = amount;
    auto *route = new SectionPage(QStringLiteral("کیف پول"), new WalletPage(api, refreshTick(), options));
    route->setObjectName(QStringLiteral("walletRoute"));
    layers->pushPage(route);
    co_await layers->result(route);
}

} // namespace tarovel
