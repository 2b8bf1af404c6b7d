/*
 * Supplies the invoice list's texts, loader and card type to CardGridPage, which runs the loader;
 * each run fetches the orders and makes them into cards.
 */
#include "invoices_page.h"

#include "invoice_card.h"
#include "purchases_service.h"

namespace tarovel {

namespace {

const CardGridPage::Texts kTexts{
    .title = QStringLiteral("فاکتورها"),
    .subtitle = QStringLiteral("سابقهٔ خریدها و وضعیت پرداخت هرکدام."),
    .emptyIcon = Icon::receiptLong,
    .emptyTitle = QStringLiteral("هنوز فاکتوری ندارید"),
    .emptyMessage = QStringLiteral("پس از اولین خرید، فاکتور آن در این صفحه نمایش داده می\u200cشود."),
    .loadFailed = QStringLiteral("خطا در دریافت سفارش\u200cها"),
};

QCoro::Task<CardGridPage::CardRun> readInvoiceCards(ApiClient &api)
{
    // Lives in the coroutine frame, so it outlasts the awaited fetch.
    PurchasesService service(api);
    QList<PurchaseOrder> orders = co_await service.fetchMyOrders();
    co_return CardGridPage::cardsFor<InvoiceCard>(std::move(orders));
}

} // namespace

// The lambda keeps a reference, so api must outlive the page. It passes api on as a parameter,
// leaving the coroutine independent of the lambda's captures.
InvoicesPage::InvoicesPage(ApiClient &api, QWidget *parent)
    : CardGridPage(kTexts, std::nullopt, [&api] { return readInvoiceCards(api); }, parent)
{
    setObjectName(QStringLiteral("invoicesPage"));
}

QList<InvoiceCard *> InvoicesPage::cards() const
{
    return cardsAs<InvoiceCard>();
}

} // namespace tarovel
