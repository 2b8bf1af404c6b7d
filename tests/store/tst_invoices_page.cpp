// The invoices page: the short order id and the status badge, and the page
// against a real test panel with its grid, empty and error looks.

#include "client/core/refresh_tick.h"
#include "client/store/invoice_card.h"
#include "client/store/invoices_page.h"
#include "client/ui/empty_state.h"
#include "client/ui/error_state.h"
#include "client/ui/kit_label.h"
#include "client/ui/page_body.h"
#include "client/ui/panel_button.h"
#include "client/ui/status_badge.h"

#include "tests/store/card_grid_fixture.h"
#include "tests/support/huge_texts.h"
#include "tests/support/screens.h"
#include "tests/support/stall_watch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollBar>
#include <QTest>

using namespace tarovel;
using testsupport::ScriptedAnswer;

Q_DECLARE_METATYPE(tarovel::Tone)

namespace {

constexpr int kWaitMs = storetest::kWaitMs;
const QString kLoadFailed = QStringLiteral("خطا در دریافت سفارش\u200cها");

// Binds the shared card grid fixture to the address this page reads. The list is what the server
// answers at first; a test can replace it later with serve().
struct Fixture : storetest::CardGridFixture<InvoicesPage>
{
    explicit Fixture(const QByteArray &list = "[]")
        : CardGridFixture(QStringLiteral("/purchases/me"), list)
    {
    }
};

} // namespace

class TestInvoicesPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::setUpPersianApplication(); }
    // Qt Test calls this after each test function and each data row, so a theme set by one does
    // not leak into the next.
    void cleanup() { testsupport::resetTheme(); }

    void shortId_data();
    void shortId();
    void statusBadge_data();
    void statusBadge();

    void cardsShowEachOrder();
    void emptyListShowsEmptyState();
    void failureShowsErrorAndRetryLoads_data();
    void failureShowsErrorAndRetryLoads();
    void readsOnlyWhenAsked();
    void hugeNameDoesNotStall();

    void renderScreens();
};

void TestInvoicesPage::shortId_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("shown");

    QTest::newRow("dashes removed") << "a1-b2" << "#A1B2";
    QTest::newRow("cut to eight") << "0123456789abcdef" << "#01234567";
    QTest::newRow("uuid") << "3f2a9c1e-7b4d-4e21-9a0f-1c2d3e4f5a6b" << "#3F2A9C1E";
    // The order of the two steps matters. Cutting "ab-cd-ef-gh-ij" to eight characters first would
    // leave "ab-cd-ef" and show #ABCDEF; removing the dashes first leaves ten letters, of which
    // eight are shown.
    QTest::newRow("dashes before the cut") << "ab-cd-ef-gh-ij" << "#ABCDEFGH";
    QTest::newRow("exactly eight") << "abcdefgh" << "#ABCDEFGH";
    QTest::newRow("short") << "x7" << "#X7";
    // With no characters left the sign still stands alone, so the result is not an empty string.
    QTest::newRow("only dashes") << "---" << "#";
    QTest::newRow("empty") << "" << "#";
}

void TestInvoicesPage::shortId()
{
    QFETCH(QString, id);
    QFETCH(QString, shown);

    QCOMPARE(shortOrderId(id), shown);
}

void TestInvoicesPage::statusBadge_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("label");
    QTest::addColumn<Tone>("tone");

    QTest::newRow("paid") << "paid" << "پرداخت\u200cشده" << Tone::success;
    QTest::newRow("pending") << "pending" << "در انتظار پرداخت" << Tone::warning;
    QTest::newRow("failed") << "failed" << "ناموفق" << Tone::danger;
    QTest::newRow("canceled") << "canceled" << "لغوشده" << Tone::neutral;
    // A status outside the four above gets the label for unknown. Its tone is the same neutral as
    // for canceled, so the label is what tells them apart.
    QTest::newRow("refunded is unknown here") << "refunded" << "نامشخص" << Tone::neutral;
    QTest::newRow("case matters") << "PAID" << "نامشخص" << Tone::neutral;
    QTest::newRow("empty") << "" << "نامشخص" << Tone::neutral;
}

void TestInvoicesPage::statusBadge()
{
    QFETCH(QString, status);
    QFETCH(QString, label);
    QFETCH(Tone, tone);

    // Label and tone are compared as one value. The parentheses keep the comma in the braces from
    // being read as another macro argument.
    QCOMPARE(invoiceStatusBadge(status), (StatusLook{label, tone}));
}

void TestInvoicesPage::cardsShowEachOrder()
{
    // Three orders of falling completeness: one with all fields, one with a status the page does
    // not know, and one with no status, amount or date.
    Fixture f(R"([
        {"id":"3f2a9c1e-7b4d-4e21-9a0f-1c2d3e4f5a6b","product":{"name":"ChatGPT Plus"},"amount":890000,"status":"paid","createdAt":"2026-05-01T10:00:00Z"},
        {"id":"a1-b2","status":"refunded"},
        {"id":"o-3","product":{"name":"<i>Claude</i>"}}])");
    QVERIFY(f.open());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);

    const QList<InvoiceCard *> cards = f.grid->cards();
    QCOMPARE(cards.size(), 3);
    QVERIFY(!f.emptyState());
    QVERIFY(!f.errorState());

    QCOMPARE(Fixture::text(cards[0], "cardName"), QStringLiteral("ChatGPT Plus"));
    QCOMPARE(Fixture::text(cards[0], "cardSubLine"), QStringLiteral("#3F2A9C1E"));
    QCOMPARE(cards[0]->parts().badge->label(), QStringLiteral("پرداخت\u200cشده"));
    // Tones are compared through their text form, so a mismatch prints names in the test log.
    QCOMPARE(toString(cards[0]->parts().badge->tone()), toString(Tone::success));
    QCOMPARE(Fixture::text(cards[0], "cardAmount"), QStringLiteral("۸۹۰٬۰۰۰ تومان"));
    // In 2026 the Persian year 1405 begins on 21 March. Its first month has 31 days, so the second
    // starts on 21 April and 1 May is its 11th day.
    QCOMPARE(Fixture::text(cards[0], "cardDate"), QStringLiteral("۱۱ اردیبهشت ۱۴۰۵"));
    // The id reads left to right from the card's left edge.
    QCOMPARE(cards[0]->parts().subLine->layoutDirection(), Qt::LeftToRight);

    // The second order has no product, amount or date. The card fills in a general product word,
    // an amount of zero and a dash instead of failing the list.
    QCOMPARE(Fixture::text(cards[1], "cardName"), QStringLiteral("محصول"));
    QCOMPARE(Fixture::text(cards[1], "cardSubLine"), QStringLiteral("#A1B2"));
    QCOMPARE(cards[1]->parts().badge->label(), QStringLiteral("نامشخص"));
    QCOMPARE(toString(cards[1]->parts().badge->tone()), toString(Tone::neutral));
    QCOMPARE(Fixture::text(cards[1], "cardAmount"), QStringLiteral("۰ تومان"));
    QCOMPARE(Fixture::text(cards[1], "cardDate"), QStringLiteral("—"));

    // An order the panel left open reads pending; names are shown as text.
    QCOMPARE(Fixture::text(cards[2], "cardName"), QStringLiteral("<i>Claude</i>"));
    // A missing status and an unknown one differ: no status reads as pending, while "refunded" on
    // the card before reads as unknown.
    QCOMPARE(cards[2]->parts().badge->label(), QStringLiteral("در انتظار پرداخت"));
    QVERIFY(f.server.lastRequest().target.endsWith("/purchases/me"));
}

void TestInvoicesPage::emptyListShowsEmptyState()
{
    Fixture f("[]");
    QVERIFY(f.open());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);

    QVERIFY(f.grid->cards().isEmpty());
    EmptyState *empty = f.emptyState();
    QVERIFY(empty);
    QCOMPARE(empty->title(), QStringLiteral("هنوز فاکتوری ندارید"));
    QCOMPARE(empty->message(), QStringLiteral("پس از اولین خرید، فاکتور آن در این صفحه نمایش داده می\u200cشود."));
    QVERIFY(!f.errorState());
}

void TestInvoicesPage::failureShowsErrorAndRetryLoads_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    QTest::newRow("panel's message") << QByteArray(R"({"error":"دسترسی ندارید"})") << 403
                                     << QStringLiteral("دسترسی ندارید");
    // The remaining rows answer 200 with a body of the wrong shape. There is no message from the
    // panel to show, so the page's own text is expected.
    QTest::newRow("not a list") << QByteArray(R"({"orders":[]})") << 200 << kLoadFailed;
    // One bad element fails the whole list: the valid order "a" beside the 7 gets no card either.
    QTest::newRow("an element not an object") << QByteArray(R"([{"id":"a"},7])") << 200 << kLoadFailed;
    QTest::newRow("product a text") << QByteArray(R"([{"product":"ChatGPT"}])") << 200 << kLoadFailed;
}

void TestInvoicesPage::failureShowsErrorAndRetryLoads()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, message);

    Fixture f;
    // Replaces the fixture's empty list before the page opens, so the very first read meets the
    // failure.
    f.serve(ScriptedAnswer::json(status, body));
    QVERIFY(f.open());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    ErrorState *failed = f.errorState();
    QVERIFY(failed);
    QCOMPARE(failed->message(), message);
    QVERIFY(f.grid->cards().isEmpty());
    QVERIFY(!f.emptyState());

    // The good answer is in place before the click, because the retry sends its request at once.
    f.serve(ScriptedAnswer::json(200, R"([{"id":"a"}])"));
    QTest::mouseClick(failed->actionButton(), Qt::LeftButton);
    // Checked without waiting: the click itself must put the grid into its loading state.
    QVERIFY(f.grid->isLoading());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    QCOMPARE(f.grid->cards().size(), 1);
    QVERIFY(!f.errorState());
}

// A purchase elsewhere bumps the tick; this page reads again only on F5, a
// pull or a retry.
void TestInvoicesPage::readsOnlyWhenAsked()
{
    Fixture f(R"([{"id":"a"}])");
    QVERIFY(f.open());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);

    refreshTick().bump();
    // Looks at once for a load started by the tick. The request count at the end covers one that
    // would start later.
    QVERIFY(!f.grid->isLoading());

    f.serve(ScriptedAnswer::json(200, R"([{"id":"a"},{"id":"b"}])"));
    // The key press is sent to the window, which has to be active before F5 is handled as a
    // shortcut.
    f.layers->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.layers.get()));
    QTest::keyClick(f.layers.get(), Qt::Key_F5);
    QVERIFY(f.grid->isLoading());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    QCOMPARE(f.grid->cards().size(), 2);

    // Emitting the body's signal stands for the pull gesture, so no drag has to be simulated.
    emit f.grid->body()->refreshRequested();
    QVERIFY(f.grid->isLoading());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    // Three reads are the opening, F5 and the pull. A read caused by the tick would make it four.
    QCOMPARE(f.server.requestCount("GET", "/purchases/me"), 3);
}

void TestInvoicesPage::hugeNameDoesNotStall()
{
    // Covers both hard cases for text layout: one enormous unbroken word, used as id and as name,
    // and a very long run of words.
    const QJsonArray list{QJsonObject{{"id", testsupport::hugeWord()},
                                      {"product", QJsonObject{{"name", testsupport::hugeWord()}}}},
                          QJsonObject{{"product", QJsonObject{{"name", testsupport::hugeWords()}}}}};
    Fixture f(QJsonDocument(list).toJson(QJsonDocument::Compact));
    // Created before the page opens, so that loading and the first layout fall within the watch.
    testsupport::StallWatch watch;
    QVERIFY(f.open(QSize(1200, 900)));
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    QCOMPARE_LT(watch.longestMsOnceShown(*f.layers), testsupport::StallWatch::kAnswerWithinMs);
    QCOMPARE(f.grid->cards().size(), 2);
    // The huge id is cut like any other: the sign plus eight characters makes nine.
    QCOMPARE(Fixture::text(f.grid->cards()[0], "cardSubLine").size(), 9);
}

void TestInvoicesPage::renderScreens()
{
    // One order for each known status, then an unknown one with a long name and a large amount,
    // and last an empty object that shows the fallbacks for all fields.
    const QByteArray every = R"([
        {"id":"3f2a9c1e-7b4d-4e21-9a0f-1c2d3e4f5a6b","product":{"name":"ChatGPT Plus یک‌ماهه"},"amount":890000,"status":"paid","createdAt":"2026-05-01T10:00:00Z"},
        {"id":"a1-b2","product":{"name":"Claude Pro"},"amount":950000,"status":"pending","createdAt":"2026-04-20T08:00:00Z"},
        {"id":"0123456789abcdef","product":{"name":"Gemini Advanced"},"amount":1200000,"status":"failed","createdAt":"2026-03-01T10:00:00Z"},
        {"id":"c-4","product":{"name":"Perplexity Pro"},"amount":450000,"status":"canceled"},
        {"id":"r-5","product":{"name":"اشتراک سازمانی ChatGPT Team برای تیم طراحی و توسعهٔ محصول با ده صندلی و پشتیبانی ویژه"},"amount":125000000,"status":"refunded","createdAt":"2025-12-30T20:00:00Z"},
        {}])";
    storetest::renderCardGridScreens<InvoicesPage>(QStringLiteral("/purchases/me"), QStringLiteral("invoices"), every);
}

QTEST_MAIN(TestInvoicesPage)
#include "tst_invoices_page.moc"
