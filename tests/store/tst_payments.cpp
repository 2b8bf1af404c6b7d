// Payments: the record read from the panel's list, the request that fetches
// it, the card's words for statuses and methods, and the page against a real
// test panel (its looks, its reloads, and what it leaves alone).

#include "client/core/api_error.h"
#include "client/core/refresh_tick.h"
#include "client/store/payment.h"
#include "client/store/payment_card.h"
#include "client/store/payments_page.h"
#include "client/store/payments_service.h"
#include "client/ui/empty_state.h"
#include "client/ui/error_state.h"
#include "client/ui/kit_label.h"
#include "client/ui/page_body.h"
#include "client/ui/panel_button.h"
#include "client/ui/section_page.h"
#include "client/ui/shell_section_scope.h"
#include "client/ui/shown_text.h"
#include "client/ui/status_badge.h"

#include "tests/store/card_grid_fixture.h"
#include "tests/support/await_task.h"
#include "tests/support/huge_texts.h"
#include "tests/support/screens.h"
#include "tests/support/stall_watch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

using namespace tarovel;
using testsupport::ScriptedAnswer;

// QVariant has to know a type before a table column can hold it, so addColumn<Tone> and QFETCH
// depend on this line. The macro belongs at global scope, hence the fully qualified names.
Q_DECLARE_METATYPE(tarovel::Tone)
Q_DECLARE_METATYPE(testsupport::ScriptedAnswer)

namespace {

// The upper bound of each polling wait; the waits end as soon as their condition holds, so a large
// value costs time only in a failing run.
constexpr int kWaitMs = storetest::kWaitMs;
// Stands for an absent optional, so that no value at all reads differently from an empty text: a
// ref holding "" would leave its field empty instead.
const QString kNone = QStringLiteral("<none>");
const QString kLoadFailed = QStringLiteral("خطا در دریافت پرداخت\u200cها");

// productName|amount|method|status|ref|createdAt
QString describe(const Payment &payment)
{
    // The first two calls fill %1 and %2; the last one fills %3 to %6 in a single pass, so a
    // percent sign in a method or ref is not taken for a marker. Times are turned to UTC to make
    // the text independent of how the time was written.
    return QStringLiteral("%1|%2|%3|%4|%5|%6")
        .arg(payment.productName)
        .arg(payment.amount)
        .arg(payment.method, payment.status, payment.ref.value_or(kNone),
             payment.createdAt ? payment.createdAt->toUTC().toString(Qt::ISODate) : kNone);
}

// Ties the shared card grid fixture to this page and its path. The list is the raw JSON the test
// server answers with; left out, it is an empty list and the page shows its empty state.
struct Fixture : storetest::CardGridFixture<PaymentsPage>
{
    // Takes bytes rather than parsed values, so a test can also hand over JSON of the wrong shape.
    explicit Fixture(const QByteArray &list = "[]")
        : CardGridFixture(QStringLiteral("/payments"), list)
    {
    }
};

} // namespace

// Each slot with a _data twin runs once per row of that twin's table. The first group checks the
// plain functions and the service without any page; the slots after it open a page through Fixture
// and read what its widgets show.
class TestPayments : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first test, so widgets are built in an application that is already set
    // up. The row with a local time and the shown dates lean on it as well.
    void initTestCase() { testsupport::setUpPersianApplication(); }
    // Runs after each test and each data row, also after a failed one, so a changed theme can't
    // reach the next.
    void cleanup() { testsupport::resetTheme(); }

    void readPayment_data();
    void readPayment();
    void readPaymentListFails_data();
    void readPaymentListFails();
    void statusBadge_data();
    void statusBadge();
    void methodLabel_data();
    void methodLabel();

    void fetchSendsPlainGetAndKeepsOrder();
    void fetchPassesApiError();

    void cardsShowWhatEachPaymentSays();
    void trackingCodeIsSelectablePlainText();
    void emptyListShowsEmptyState();
    void failureShowsErrorAndRetryLoads_data();
    void failureShowsErrorAndRetryLoads();
    void framedAsSectionPage();
    void refreshTickLeavesPageAlone();
    void pullAndKeyReloadWithSpinner();
    void lateAnswerAfterPageGoneIsDropped();
    void hugeTextsDoNotStall();

    void renderScreens();
};

// The expected column is written in the layout of describe(): name, amount, method, status, ref,
// time.
void TestPayments::readPayment_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected");

    // An empty object is a valid payment: no field is required, and the status falls back to
    // success.
    QTest::newRow("defaults") << QByteArray("{}") << "محصول|0|gateway|success|<none>|<none>";
    QTest::newRow("nulls are defaults")
        << QByteArray(R"({"productName":null,"amount":null,"method":null,"status":null,"ref":null,"createdAt":null})")
        << "محصول|0|gateway|success|<none>|<none>";
    // A full record, where every field the reader uses differs from its default.
    QTest::newRow("given")
        << QByteArray(R"({"id":"p-1","productName":"ChatGPT Plus","amount":890000,"method":"wallet","status":"failed","ref":"A1B2C3","createdAt":"2026-05-01T10:00:00Z"})")
        << "ChatGPT Plus|890000|wallet|failed|A1B2C3|2026-05-01T10:00:00Z";
    // Name, method and status accept a value of another type and take its text: 7 becomes "7",
    // true "true" and [1] "[1]". Amount and ref are stricter and make the whole list fail, as the
    // table of failing answers shows.
    QTest::newRow("text forms of other values")
        << QByteArray(R"({"productName":7,"method":true,"status":[1]})") << "7|0|true|[1]|<none>|<none>";
    // An object as id would be an error if the reader looked at it; the result here is the same as
    // for {}.
    QTest::newRow("id of any type is not read") << QByteArray(R"({"id":{"x":1}})")
                                                << "محصول|0|gateway|success|<none>|<none>";
    // Trimming leaves nothing, and an empty ref counts as none. The \t and \n are JSON escapes,
    // since a raw string hands them to the parser untouched.
    QTest::newRow("blank ref is none") << QByteArray(R"({"ref":" \t\n "})") << "محصول|0|gateway|success|<none>|<none>";
    // Only the ends are cut; the code itself stays as sent.
    QTest::newRow("padded ref is trimmed") << QByteArray(R"({"ref":"  TRK-77 \n"})")
                                           << "محصول|0|gateway|success|TRK-77|<none>";
    // 5000000000 is above the 4294967296 values of 32 bits, and .9 would give 5000000001 if the
    // amount were rounded.
    QTest::newRow("fractions dropped toward zero, past 32 bits")
        << QByteArray(R"({"amount":5000000000.9})") << "محصول|5000000000|gateway|success|<none>|<none>";
    // Truncation gives -20 where rounding down or to the nearest would give -21.
    QTest::newRow("negative fraction") << QByteArray(R"({"amount":-20.7})")
                                       << "محصول|-20|gateway|success|<none>|<none>";
    // A time without an offset is read as local time. 13:30 becomes 10:00 UTC, which holds only
    // with a local zone 3 hours 30 minutes ahead of UTC.
    QTest::newRow("local time") << QByteArray(R"({"createdAt":"2026-05-01T13:30:00"})")
                                << "محصول|0|gateway|success|<none>|2026-05-01T10:00:00Z";
    // A bad time costs only the date; the payment is still read.
    QTest::newRow("unparsable time is none") << QByteArray(R"({"createdAt":"دیروز"})")
                                             << "محصول|0|gateway|success|<none>|<none>";
}

void TestPayments::readPayment()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);

    // The qualified name is needed: inside this member function a plain readPayment would find the
    // slot itself, which hides the free function.
    QCOMPARE(describe(tarovel::readPayment(storetest::jsonObject(json))), expected);
}

// Each answer must make the whole list fail. One bad element is enough, wherever it stands, so a
// partly readable list is not shown as if it were complete.
void TestPayments::readPaymentListFails_data()
{
    QTest::addColumn<QByteArray>("answer");

    // A list wrapped in an object is not unwrapped.
    QTest::newRow("an object, not a list") << QByteArray(R"({"payments":[]})");
    // The quotes belong to the JSON: this is a string whose content happens to be brackets, and it
    // is not parsed a second time.
    QTest::newRow("a text") << QByteArray(R"("[]")");
    // The readable payments on both sides don't save the list.
    QTest::newRow("a number element among objects") << QByteArray(R"([{"amount":1},2,{"amount":3}])");
    // Null is fine as the value of a field, where it means the default, but not as an element.
    QTest::newRow("a null element") << QByteArray(R"([{},null])");
    QTest::newRow("a list element") << QByteArray(R"([[],{}])");
    // Digits in a text are not converted to a number, although a null or missing amount reads as
    // 0.
    QTest::newRow("amount as text") << QByteArray(R"([{},{"amount":"1000"}])");
    QTest::newRow("amount as bool") << QByteArray(R"([{"amount":true}])");
    // A number is not turned into its text here, unlike for the name, method and status.
    QTest::newRow("ref as number") << QByteArray(R"([{"ref":42}])");
    QTest::newRow("ref as object") << QByteArray(R"([{"ref":{"code":"x"}}])");
}

void TestPayments::readPaymentListFails()
{
    QFETCH(QByteArray, answer);

    // The answer is wrapped in a list and taken out again because a JSON document's top level is
    // an object or a list in QJsonDocument. A bare text such as "[]" becomes ["[]"], and element 0
    // is the string.
    const QJsonValue value = QJsonDocument::fromJson("[" + answer + "]").array().at(0);
    QVERIFY_THROWS_EXCEPTION(FormatError, readPaymentList(value));
}

void TestPayments::statusBadge_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("label");
    QTest::addColumn<Tone>("tone");

    QTest::newRow("success") << "success" << "موفق" << Tone::success;
    QTest::newRow("failed") << "failed" << "ناموفق" << Tone::danger;
    // A status without a label of its own is shown as it came, in the neutral tone, so a new word
    // from the panel is still visible.
    QTest::newRow("refunded shown itself") << "refunded" << "refunded" << Tone::neutral;
    // The match is exact: "Success" is not "success" and goes the way of an unknown word.
    QTest::newRow("case matters") << "Success" << "Success" << Tone::neutral;
    QTest::newRow("empty") << "" << "" << Tone::neutral;
}

void TestPayments::statusBadge()
{
    QFETCH(QString, status);
    QFETCH(QString, label);
    QFETCH(Tone, tone);

    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(paymentStatusBadge(status), (StatusLook{label, tone}));
}

void TestPayments::methodLabel_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("label");

    QTest::newRow("wallet") << "wallet" << "کیف پول";
    QTest::newRow("gateway") << "gateway" << "درگاه";
    QTest::newRow("manual") << "manual" << "دستی";
    // An unknown method passes through unchanged, like an unknown status.
    QTest::newRow("card shown itself") << "card" << "card";
}

void TestPayments::methodLabel()
{
    QFETCH(QString, method);
    QFETCH(QString, label);

    QCOMPARE(paymentMethodLabel(method), label);
}

void TestPayments::fetchSendsPlainGetAndKeepsOrder()
{
    testsupport::ClientFixture client;
    // The order b, a, C is neither that of the ids nor that of the names, so any sorting would
    // show. The third element has no id, which must not matter.
    client.server.on("GET", "/payments", ScriptedAnswer::json(200, R"([
        {"id":"b","productName":"B","amount":2},{"id":"a","productName":"A","amount":1},{"productName":"C"}])"));
    PaymentsService service(*client.api);

    // The task is run to its end here, so the request is already recorded when the server is asked
    // for it below.
    const QList<Payment> payments = testsupport::await(service.fetchPayments());
    QStringList names;
    for (const Payment &payment : payments)
        names << payment.productName;
    QCOMPARE(names, QStringList({"B", "A", "C"}));
    const testsupport::RecordedRequest request = client.server.lastRequest();
    QCOMPARE(request.method, QByteArray("GET"));
    // Checked at the end of the target: a query string after the path would fail, while a prefix
    // from the base address may stand before it.
    QVERIFY(request.target.endsWith("/payments"));
}

void TestPayments::fetchPassesApiError()
{
    testsupport::ClientFixture client;
    client.server.on("GET", "/payments", ScriptedAnswer::error(503, QStringLiteral("سرور در دسترس نیست")));
    PaymentsService service(*client.api);

    // Caught by hand rather than with a throwing macro, because the message and the status code of
    // the error are checked as well.
    try {
        testsupport::await(service.fetchPayments());
        // Records the failure and returns, for the case that the call wrongly succeeds.
        QFAIL("no error");
    } catch (const ApiError &e) {
        QCOMPARE(e.message(), QStringLiteral("سرور در دسترس نیست"));
        // The code is optional, so an error that carries none fails here as well.
        QCOMPARE(e.statusCode(), std::optional(503));
    }
}

void TestPayments::cardsShowWhatEachPaymentSays()
{
    // Three kinds of payment: one with all fields, one with an id alone, and one with markup,
    // words the tables don't know and a blank ref.
    Fixture f(R"([
        {"id":"1","productName":"ChatGPT Plus","amount":890000,"method":"wallet","status":"failed","ref":"  TRK-1 ","createdAt":"2026-05-01T10:00:00Z"},
        {"id":"2"},
        {"id":"3","productName":"<b>Claude</b>","method":"card","status":"refunded","ref":"   "}])");
    // Opening starts the first load by itself; the cards may be read only once that has finished.
    QVERIFY(f.open());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);

    const QList<PaymentCard *> cards = f.grid->cards();
    // Must hold before the fixed indexes below are used.
    QCOMPARE(cards.size(), 3);
    QVERIFY(!f.emptyState());
    QVERIFY(!f.errorState());

    QCOMPARE(Fixture::text(cards[0], "cardName"), QStringLiteral("ChatGPT Plus"));
    QCOMPARE(Fixture::text(cards[0], "cardSubLine"), QStringLiteral("کیف پول"));
    QCOMPARE(cards[0]->parts().badge->label(), QStringLiteral("ناموفق"));
    // Compared as texts, so that a mismatch prints the two tones by name.
    QCOMPARE(toString(cards[0]->parts().badge->tone()), toString(Tone::danger));
    // 890000 in Persian digits, grouped by threes from the right.
    QCOMPARE(Fixture::text(cards[0], "cardAmount"), QStringLiteral("۸۹۰٬۰۰۰ تومان"));
    // 1 May 2026 in the Persian calendar: the year 1405 begins on 21 March, its second month on 21
    // April, and 1 May is day 11 of that month.
    QCOMPARE(Fixture::text(cards[0], "cardDate"), QStringLiteral("۱۱ اردیبهشت ۱۴۰۵"));
    // The row exists only for a payment with a ref, so it is checked before it is used.
    QVERIFY(cards[0]->trackingRow());
    // The spaces around the sent code are gone, as the reader trimmed them.
    QCOMPARE(cards[0]->trackingRow()->codeLabel()->text(), QStringLiteral("TRK-1"));

    // Nothing but an id: the defaults, a dash for the date, no tracking row.
    QCOMPARE(Fixture::text(cards[1], "cardName"), QStringLiteral("محصول"));
    QCOMPARE(Fixture::text(cards[1], "cardSubLine"), QStringLiteral("درگاه"));
    QCOMPARE(cards[1]->parts().badge->label(), QStringLiteral("موفق"));
    QCOMPARE(toString(cards[1]->parts().badge->tone()), toString(Tone::success));
    QCOMPARE(Fixture::text(cards[1], "cardAmount"), QStringLiteral("۰ تومان"));
    QCOMPARE(Fixture::text(cards[1], "cardDate"), QStringLiteral("—"));
    QVERIFY(!cards[1]->trackingRow());
    // Looks among the card's children too: there must be no row at all, not just a hidden one.
    QVERIFY(!cards[1]->findChild<TrackingCodeRow *>());

    // The panel's own words as they came; a blank code shows no row.
    QCOMPARE(Fixture::text(cards[2], "cardName"), QStringLiteral("<b>Claude</b>"));
    QCOMPARE(Fixture::text(cards[2], "cardSubLine"), QStringLiteral("card"));
    QCOMPARE(cards[2]->parts().badge->label(), QStringLiteral("refunded"));
    QCOMPARE(toString(cards[2]->parts().badge->tone()), toString(Tone::neutral));
    QVERIFY(!cards[2]->trackingRow());

    // The amount is the bold figure; the date is lighter. Both keep to one line.
    QCOMPARE(cards[0]->parts().amount->weight(), 900);
    QCOMPARE(cards[0]->parts().date->weight(), 700);
}

void TestPayments::trackingCodeIsSelectablePlainText()
{
    // Markup in the code shows whether the label treats it as text, and the dash and leading zeros
    // show whether its order is kept.
    Fixture f(R"([{"ref":"<i>RRN</i>-0098"}])");
    QVERIFY(f.open());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    QLabel *code = f.grid->cards().value(0)->trackingRow()->codeLabel();

    QCOMPARE(code->text(), QStringLiteral("<i>RRN</i>-0098"));
    // Must be set explicitly: a QLabel guesses the format by default and would take this text for
    // rich text, dropping the tags.
    QCOMPARE(code->textFormat(), Qt::PlainText);
    QCOMPARE(code->textInteractionFlags(), Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The page runs right to left, which could move the dash and digits of a code about, so this
    // label has a direction of its own.
    QCOMPARE(code->layoutDirection(), Qt::LeftToRight);
    QVERIFY(code->alignment() & Qt::AlignLeft);
    QVERIFY(!code->wordWrap());
    // The standard menu of a selectable label offers the copy.
    QVERIFY(code->contextMenuPolicy() == Qt::DefaultContextMenu);
    // Selecting everything must give back the tags as well, since the selection is what a user
    // copies.
    code->setSelection(0, int(code->text().size()));
    QCOMPARE(code->selectedText(), QStringLiteral("<i>RRN</i>-0098"));
    // Read from the current palette, so the check follows the theme in use.
    QCOMPARE(code->palette().color(QPalette::WindowText), AppPalette::current().textMuted);
}

void TestPayments::emptyListShowsEmptyState()
{
    Fixture f("[]");
    QVERIFY(f.open());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);

    QVERIFY(f.grid->cards().isEmpty());
    // A load that succeeds with no payments is not a failure; the two looks exclude each other.
    QVERIFY(!f.errorState());
    EmptyState *empty = f.emptyState();
    QVERIFY(empty);
    QCOMPARE(empty->title(), QStringLiteral("پرداختی ثبت نشده است"));
    QCOMPARE(empty->message(),
             QStringLiteral("هر تراکنشی که از طریق درگاه انجام دهید، همراه با کد پیگیری اینجا ثبت می\u200cشود."));
    QCOMPARE(f.grid->body()->maxWidth(), 1080);
}

// Two kinds of failure: an error answer shows the panel's own message, while a 200 answer that
// can't be read shows the page's general one.
void TestPayments::failureShowsErrorAndRetryLoads_data()
{
    QTest::addColumn<ScriptedAnswer>("answer");
    QTest::addColumn<QString>("message");

    QTest::newRow("panel's message") << ScriptedAnswer::error(500, QStringLiteral("خطای داخلی سرور پنل"))
                                     << QStringLiteral("خطای داخلی سرور پنل");
    QTest::newRow("not a list") << ScriptedAnswer::json(200, R"({"items":[]})") << kLoadFailed;
    QTest::newRow("one element not an object") << ScriptedAnswer::json(200, R"([{"productName":"A"},"B"])")
                                               << kLoadFailed;
    // The reader throws for a ref that is a number, and that fails the page rather than one card.
    QTest::newRow("ref of another type") << ScriptedAnswer::json(200, R"([{"ref":12345}])") << kLoadFailed;
    QTest::newRow("markup in the message stays text")
        << ScriptedAnswer::error(502, QStringLiteral("<b>بد</b>")) << QStringLiteral("<b>بد</b>");
}

void TestPayments::failureShowsErrorAndRetryLoads()
{
    QFETCH(ScriptedAnswer, answer);
    QFETCH(QString, message);

    Fixture f;
    // Set before the page is opened, because opening is what sends the first request.
    f.serve(answer);
    QVERIFY(f.open());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    ErrorState *failed = f.errorState();
    QVERIFY(failed);
    // The page's state and the widget's text are checked apart, since either could be right
    // without the other.
    QCOMPARE(f.grid->error(), std::optional(message));
    QCOMPARE(failed->message(), message);
    QVERIFY(f.grid->cards().isEmpty());
    QVERIFY(!f.emptyState());

    // The good answer has to be in place before the click, which starts the new load at once.
    f.serve(R"([{"productName":"A"}])");
    QVERIFY(failed->actionButton());
    QTest::mouseClick(failed->actionButton(), Qt::LeftButton);
    // Checked without returning to the event loop: the spinner must go up within the click, not
    // when the request leaves.
    QVERIFY(f.spinnerShown());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    QCOMPARE(f.grid->cards().size(), 1);
    QVERIFY(!f.grid->error());
    QVERIFY(!f.errorState());
    // One request for the opening and one for the click, so the page did not retry by itself.
    QCOMPARE(f.server.requestCount("GET", "/payments"), 2);
}

void TestPayments::framedAsSectionPage()
{
    // Pushed alone: its own app bar with the title and a way back.
    {
        Fixture f;
        QVERIFY(f.open());
        SectionPage *section = f.grid->sectionPage();
        QVERIFY(section);
        QVERIFY(section->hasAppBar());
        QCOMPARE(section->title(), QStringLiteral("پرداخت\u200cها"));
    }
    // In a section of the home shell the shell's heading stands alone.
    {
        Fixture f;
        auto *scope = new ShellSectionScope;
        // Built by hand instead of through open(), because it has to sit in the scope. It is still
        // stored in the fixture, whose loaded() looks at it.
        f.grid = new PaymentsPage(*f.api);
        scope->setChild(f.grid);
        QVERIFY(f.show(scope));
        QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
        QVERIFY(!f.grid->sectionPage()->hasAppBar());
        // Only the bar is gone; the content must remain.
        QVERIFY(f.grid->body()->isVisible());
    }
}

void TestPayments::refreshTickLeavesPageAlone()
{
    Fixture f(R"([{"productName":"A"}])");
    QVERIFY(f.open());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);

    // A load would put the spinner up at once.
    refreshTick().bump();
    // Read straight after the bump, before any event could end a load that had been started.
    QVERIFY(!f.grid->isLoading());
    QVERIFY(!f.spinnerShown());

    // What the next load sends is the only request after the first.
    emit f.grid->body()->refreshRequested();
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    // The first load and the refresh make 2. A request sent by the tick would have had the length
    // of that second load to arrive, and would make 3.
    QCOMPARE(f.server.requestCount("GET", "/payments"), 2);
}

void TestPayments::pullAndKeyReloadWithSpinner()
{
    Fixture f(R"([{"productName":"A"}])");
    QVERIFY(f.open());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    f.serve(R"([{"productName":"A"},{"productName":"B"}])");

    // Emits the signal of a pull directly, so the test needs no touch or wheel input.
    emit f.grid->body()->refreshRequested();
    QVERIFY(f.spinnerShown());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    QCOMPARE(f.grid->cards().size(), 2);

    f.serve("[]");
    // Qt gives window shortcuts only to an active window, so the key is sent after the window has
    // become active.
    f.layers->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.layers.get()));
    QTest::keyClick(f.layers.get(), Qt::Key_F5);
    QVERIFY(f.spinnerShown());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    QVERIFY(f.grid->cards().isEmpty());
    // The reload replaces the cards with the empty state; the two old ones must not linger.
    QVERIFY(f.emptyState());
    // The opening, the pull and the key, one request each.
    QCOMPARE(f.server.requestCount("GET", "/payments"), 3);
}

void TestPayments::lateAnswerAfterPageGoneIsDropped()
{
    Fixture f;
    ScriptedAnswer slow = ScriptedAnswer::json(200, R"([{"productName":"A","ref":"X"}])");
    // Long enough for the page to be closed while the answer is still on its way.
    slow.delayMs = 300;
    f.serve(slow);
    QVERIFY(f.open());
    // The handle is held by the test and not by the page, so it can still be read after the page
    // is gone.
    auto reading = storetest::start(f.grid->load());
    QVERIFY(f.spinnerShown());
    f.closePage();

    QTRY_VERIFY_WITH_TIMEOUT(reading->done, kWaitMs);
    // The load must end quietly: dropping the answer is not an error.
    QVERIFY(!reading->error);
}

void TestPayments::hugeTextsDoNotStall()
{
    const QString huge = testsupport::hugeWord();
    // The first payment has huge texts in all four fields, the second leaves status and method at
    // their defaults.
    const QJsonArray list{QJsonObject{{"productName", huge}, {"ref", huge}, {"status", huge}, {"method", huge}},
                          QJsonObject{{"productName", testsupport::hugeWords()}, {"ref", testsupport::hugeWords()}}};
    {
        Fixture f(QJsonDocument(list).toJson(QJsonDocument::Compact));
        // Made before the page is opened, so that building the cards and their first layout fall
        // within the watch.
        testsupport::StallWatch watch;
        QVERIFY(f.open(QSize(1200, 900)));
        QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
        QCOMPARE_LT(watch.longestMsOnceShown(*f.layers), testsupport::StallWatch::kAnswerWithinMs);

        const PaymentCard *card = f.grid->cards().value(0);
        QVERIFY(card);
        // The record keeps the full ref; only the label and badge show the shortened line.
        QCOMPARE(card->payment().ref->size(), huge.size());
        QCOMPARE(card->trackingRow()->codeLabel()->text(), shownLine(huge));
        QCOMPARE(card->parts().badge->label(), shownLine(huge));
        // The long code and badge are cut; the grid keeps the page's width.
        QCOMPARE(f.grid->body()->horizontalScrollBar()->maximum(), 0);
        // The bar's maximum of 0 above means there is nothing to scroll sideways; this line also
        // holds the card itself to the visible width.
        QCOMPARE_LE(card->width(), f.grid->body()->viewport()->width());
        QVERIFY(testsupport::saveScreen(*f.layers, QStringLiteral("payments-huge-texts-1200")));
    }
    {
        Fixture f;
        // The message of an error can be just as long, and the error look must shorten it in the
        // same way.
        f.serve(ScriptedAnswer::error(400, testsupport::hugeWords()));
        testsupport::StallWatch watch;
        QVERIFY(f.open());
        QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
        QCOMPARE_LT(watch.longestMsOnceShown(*f.layers), testsupport::StallWatch::kAnswerWithinMs);
        QVERIFY(f.errorState());
        QCOMPARE(f.errorState()->message(), shownLine(testsupport::hugeWords()));
    }
}

void TestPayments::renderScreens()
{
    // Covers known and unknown statuses and methods, payments without a ref or a date, a long name
    // beside a long code, and {} with all defaults.
    const QByteArray every = R"([
        {"productName":"ChatGPT Plus یک‌ماهه","amount":890000,"method":"gateway","status":"success","ref":"RRN-140502110034","createdAt":"2026-05-01T10:00:00Z"},
        {"productName":"شارژ کیف پول","amount":2500000,"method":"wallet","status":"failed","createdAt":"2026-04-20T08:00:00Z"},
        {"productName":"Claude Pro","amount":950000,"method":"manual","status":"refunded","ref":"M-77"},
        {"productName":"Gemini Advanced","amount":1200000,"method":"card","status":"pending","createdAt":"2026-03-01T10:00:00Z"},
        {"productName":"اشتراک سازمانی ChatGPT Team برای تیم طراحی و توسعهٔ محصول با ده صندلی و پشتیبانی ویژه","amount":125000000,"status":"success","ref":"A9F3C2D1E0B7A6958473625140ABCDEF0123456789","createdAt":"2025-12-30T20:00:00Z"},
        {}])";
    storetest::renderCardGridScreens<PaymentsPage>(QStringLiteral("/payments"), QStringLiteral("payments"), every);
}

// Supplies main() with an application for the widgets. The moc include after it is needed because
// a class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestPayments)
#include "tst_payments.moc"
