/*
 * Supplies the card grid page with its texts and a loader that fetches the payments and turns each
 * into a PaymentCard; the base page does the rest.
 */
#include "payments_page.h"

#include "payment_card.h"
#include "payments_service.h"

namespace tarovel {

namespace {

// Must stand above kTexts, which copies it: constants in one source file are initialised from top
// to bottom.
const QString kTitle = QStringLiteral("پرداخت\u200cها");

const CardGridPage::Texts kTexts{
    .title = kTitle,
    .subtitle = QStringLiteral("تراکنش\u200cهای ثبت\u200cشده روی حساب شما."),
    .emptyIcon = Icon::payments,
    .emptyTitle = QStringLiteral("پرداختی ثبت نشده است"),
    .emptyMessage = QStringLiteral(
        "هر تراکنشی که از طریق درگاه انجام دهید، همراه با کد پیگیری اینجا ثبت می\u200cشود."),
    .loadFailed = QStringLiteral("خطا در دریافت پرداخت\u200cها"),
};

// The service is a local of the coroutine, so it lives until the fetch is done. The loader keeps
// only a reference to api, which must outlive the page.
QCoro::Task<CardGridPage::CardRun> readPaymentCards(ApiClient &api)
{
    PaymentsService service(api);
    QList<Payment> payments = co_await service.fetchPayments();
    co_return CardGridPage::cardsFor<PaymentCard>(std::move(payments));
}

} // namespace

PaymentsPage::PaymentsPage(ApiClient &api, QWidget *parent)
    : CardGridPage(kTexts, kTitle, [&api] { return readPaymentCards(api); }, parent)
{
    setObjectName(QStringLiteral("paymentsPage"));
}

QList<PaymentCard *> PaymentsPage::cards() const
{
    return cardsAs<PaymentCard>();
}

} // namespace tarovel
