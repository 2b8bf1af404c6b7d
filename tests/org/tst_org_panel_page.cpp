/*
 * Drives OrgPanelPage as a user would and checks what it shows and which requests it sends. Most
 * tests build a Rig, which scripts the server's answers to GET and POST on /org, opens the page in
 * a window and then clicks, moves virtual time or calls the page's action methods. Results are
 * read back from the widgets, the server's request record, the snacks and the RefreshTick. An
 * answer has to be scripted before the step that fetches it, and request counts are compared with
 * a count taken just before that step. The last two tests use a sample panel with its own
 * organisations instead, one to check that they load and one to save screenshots.
 */
#include "client/core/app_lifecycle.h"
#include "client/core/inbox_counts.h"
#include "client/core/ordered_json.h"
#include "client/core/persian_format.h"
#include "client/core/refresh_tick.h"
#include "client/org/org_actions.h"
#include "client/org/org_admin_section.h"
#include "client/org/org_panel_page.h"
#include "client/org/org_request_form.h"
#include "client/ui/confirm_dialog.h"
#include "client/ui/empty_state.h"
#include "client/ui/error_state.h"
#include "client/ui/kit_label.h"
#include "client/ui/notice_box.h"
#include "client/ui/offer_card.h"
#include "client/ui/page_body.h"
#include "client/ui/page_header.h"
#include "client/ui/panel_button.h"
#include "client/ui/theme_controller.h"
#include "tests/store/store_ui_fixture.h"
#include "tests/support/sample_org.h"
#include "tests/support/sample_panel.h"
#include "tests/support/screens.h"
#include "tests/support/ui_test_setup.h"
#include "tests/support/virtual_timers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <chrono>

using namespace tarovel;
using testsupport::ScriptedAnswer;
using namespace std::chrono_literals;

// Lets a scripted answer travel through QVariant, which addColumn and QFETCH use for table
// columns. The macro has to stand outside any namespace and before the first use of the type as a
// column.
Q_DECLARE_METATYPE(testsupport::ScriptedAnswer)

namespace {

// Upper limit for a wait, not a fixed delay: the QTRY macros and qWaitFor return as soon as their
// condition holds.
constexpr int kWaitMs = storetest::kWaitMs;

// Expected when an action fails and the reload after it fails too, so the page cannot tell whether
// the server carried it out.
const QString kNoAnswer =
    QStringLiteral("پاسخ سرور نرسید و شاید انجام شده باشد. پیش از تکرار، اپ را ببندید و دوباره باز کنید.");
// Expected when the action's answer has the wrong shape but the reload works, so there is no
// server message to show.
const QString kActionFailed = QStringLiteral("انجام نشد؛ دوباره امتحان کنید.");
// Expected when /org answers 200 with a body the page cannot read as a view. An error answer that
// brings its own message shows that message instead.
const QString kLoadFailed = QStringLiteral("خطا در دریافت اطلاعات سازمان");
const QString kLeft = QStringLiteral("از سازمان خارج شدید.");

// A view with every list empty; fields override it key by key.
QJsonObject viewWith(const QJsonObject &fields = {})
{
    QJsonObject view{
        {QStringLiteral("enabled"), true},   {QStringLiteral("minWallet"), 500000},
        {QStringLiteral("panelFee"), 0},     {QStringLiteral("wallet"), 0},
        {QStringLiteral("termDays"), 30},    {QStringLiteral("org"), QJsonValue::Null},
        {QStringLiteral("features"), QJsonArray()}, {QStringLiteral("plans"), QJsonArray()},
        {QStringLiteral("accounts"), QJsonArray()}, {QStringLiteral("members"), QJsonArray()},
        {QStringLiteral("nextBill"), 0},     {QStringLiteral("invites"), QJsonArray()},
        {QStringLiteral("memberships"), QJsonArray()},
    };
    // The merge is shallow: an override replaces the whole value under its key, so a caller
    // passing "org" gives the complete object. A key missing from the defaults is added.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        view.insert(it.key(), it.value());
    return view;
}

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Builds the "org" object of a view. Entries in more win over the three defaults, so a test can
// add a reason or a form, or replace the application date.
QJsonObject org(const QString &status, const QJsonObject &more = {})
{
    QJsonObject info{{QStringLiteral("name"), QStringLiteral("آرمان داده")},
                     {QStringLiteral("status"), status},
                     {QStringLiteral("appliedAt"), QStringLiteral("2026-12-01T08:30:00Z")}};
    for (auto it = more.begin(); it != more.end(); ++it)
        info.insert(it.key(), it.value());
    return info;
}

// A successful POST carries the new view under "view". An answer without that key, such as
// {"ok":true} in actionFailures, counts as a failed action.
QJsonObject actionAnswer(const QJsonObject &view)
{
    return QJsonObject{{QStringLiteral("view"), view}};
}

// A page of its own over its own test panel, notifiers, lifecycle and time;
// the wallet page it would open is the test's to end.
struct Rig : storetest::StoreFixture
{
    RefreshTick tick;
    InboxCounts inbox;
    AppLifecycle lifecycle;
    testsupport::VirtualTimers timers;
    // Becomes null if the window deletes the page, so open() can notice a lost page instead of
    // reading freed memory.
    QPointer<OrgPanelPage> org;
    QList<qint64> walletsOpened;
    QList<QString> subscriptionsOpened;

    // Both GET answers are in place before open() creates the page, so its first load and any
    // inbox read find something to fetch. A test that needs another first answer replaces it
    // between the constructor and open().
    explicit Rig(const QJsonObject &view = viewWith())
    {
        serve(view);
        server.on("GET", "/inbox", ScriptedAnswer::json(200, R"({"gifts":0,"invites":0})"));
    }

    // The page was given references to tick, inbox, lifecycle and timers. These members are
    // destroyed before those of the base class, so the window and its page have to go first, while
    // the notifiers still exist.
    ~Rig() { layers.reset(); }

    // Replaces the answer for later reads. The page sees the new view only when it reads again,
    // through a retry, a tick, a resume or the reload around an action.
    void serve(const QJsonObject &view) { server.on("GET", "/org", ScriptedAnswer::json(200, json(view))); }
    // Counts reads since the rig was made, the first load included, so tests compare it with an
    // earlier value and not with a fixed number.
    int reads() const { return server.requestCount("GET", QStringLiteral("/org")); }
    int posts() const { return server.requestCount("POST", QStringLiteral("/org")); }
    // The bodies of the POSTs to /org in the order of the server's record, as raw bytes, so a
    // comparison also covers key order and spacing.
    QList<QByteArray> postBodies() const
    {
        QList<QByteArray> bodies;
        for (const testsupport::RecordedRequest &request : server.requests()) {
            if (request.method == "POST" && request.path == u"/org")
                bodies << request.body;
        }
        return bodies;
    }

    // Returns true once the first load has ended, whether it worked or not; loadFailures relies on
    // this to look at the error state. It returns false if the window does not show, the page goes
    // away or loading outlasts the limit.
    bool open(QSize size = QSize(420, 900))
    {
        OrgPanelPage::Links links;
        // Both links note their argument and finish at once. To the page this looks like a user
        // who opened the other page and came straight back, so the code that follows the visit
        // runs without a real wallet or subscription page.
        links.openWallet = [this](qint64 amount) -> QCoro::Task<> {
            walletsOpened << amount;
            co_return;
        };
        links.openSubscription = [this](QString id) -> QCoro::Task<> {
            subscriptionsOpened << id;
            co_return;
        };
        org = new OrgPanelPage(*api, tick, inbox, std::move(links), lifecycle, timers);
        if (!show(org, size))
            return false;
        return QTest::qWaitFor([this] { return org && !org->isLoading(); }, kWaitMs);
    }

    // Null when no modal is open and also when the top one is of another kind, which is how
    // walletRule tells the confirmation from the shortfall dialog.
    ConfirmDialog *confirmDialog() const { return qobject_cast<ConfirmDialog *>(topModal()); }

    // A part that was never created counts as not shown, so a test need not know whether the page
    // hides a section or leaves it out.
    static bool shown(const QWidget *widget) { return widget && widget->isVisible(); }
};

} // namespace

class TestOrgPanelPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::setUpPersianApplication(); }
    // Runs after each test function and each data row, so the dark theme left by renderScreens, or
    // by a failure in the middle of it, does not reach another test.
    void cleanup() { testsupport::resetTheme(); }

    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once per row.
    // The names and types in QFETCH have to match the columns added there, or the row aborts.
    void inviteSummary_data();
    void inviteSummary();
    void sectionsByStatus_data();
    void sectionsByStatus();
    void loadFailures_data();
    void loadFailures();
    void membershipsLeaveOutOwnOrganisation();
    void busyRefusalAndEndOrder();
    void actionFailures_data();
    void actionFailures();
    void walletRule_data();
    void walletRule();
    void shortfallOpensWalletWithWhatIsMissing();
    void resumeReloadsAfterTwentySeconds();
    void requestFormKeepsTypedTextAcrossReloads();
    void sampleOrganisations();
    void renderScreens();
};

void TestOrgPanelPage::inviteSummary_data()
{
    QTest::addColumn<qint64>("invited");
    QTest::addColumn<qint64>("already");
    QTest::addColumn<qint64>("tooSoon");
    QTest::addColumn<qint64>("bad");
    QTest::addColumn<QString>("text");
    QTest::newRow("invited and already") << qint64(2) << qint64(1) << qint64(0) << qint64(0)
                                         << QStringLiteral("۲ دعوت ارسال شد، ۱ نفر پیشتر عضو شده\u200cاند.");
    // With all four counts at zero no clause is written and just the closing full stop remains.
    QTest::newRow("nothing") << qint64(0) << qint64(0) << qint64(0) << qint64(0) << QStringLiteral(".");
    // Fixes the order of the clauses, the Persian comma between them, and the Persian digits with
    // grouping: 1200 becomes ۱٬۲۰۰.
    QTest::newRow("all four, grouped")
        << qint64(1200) << qint64(3) << qint64(4) << qint64(5)
        << QStringLiteral("۱٬۲۰۰ دعوت ارسال شد، ۳ نفر پیشتر عضو شده\u200cاند، ۴ نفر به\u200cتازگی دعوت شده یا دعوت را "
                          "نپذیرفته\u200cاند، ۵ شماره نادرست بود.");
    QTest::newRow("bad only") << qint64(0) << qint64(0) << qint64(0) << qint64(2)
                              << QStringLiteral("۲ شماره نادرست بود.");
}

void TestOrgPanelPage::inviteSummary()
{
    QFETCH(qint64, invited);
    QFETCH(qint64, already);
    QFETCH(qint64, tooSoon);
    QFETCH(qint64, bad);
    QFETCH(QString, text);
    // InviteResult is filled by position, so the order here is part of the test: swapped counts
    // would end up in the wrong clause.
    QCOMPARE(orgInviteSummary(InviteResult{invited, already, tooSoon, bad}), text);
}

void TestOrgPanelPage::sectionsByStatus_data()
{
    QTest::addColumn<QJsonObject>("view");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown");   // the one status part that shows, or none
    QTest::addColumn<bool>("form");
    QTest::addColumn<bool>("admin");

    // The reason is used for a rejected and a suspended organisation; the closed variant goes
    // without one.
    const QJsonObject withReason{{QStringLiteral("reason"), QStringLiteral("مدارک ناقص بود.")}};
    QTest::newRow("no organisation") << viewWith() << QStringLiteral("پنل سازمانی") << QString() << true << false;
    QTest::newRow("applications closed") << viewWith({{QStringLiteral("enabled"), false}})
                                         << QStringLiteral("پنل سازمانی") << QStringLiteral("closed") << false << false;
    QTest::newRow("pending") << viewWith({{QStringLiteral("org"), org(QStringLiteral("pending"))}})
                             << QStringLiteral("آرمان داده") << QStringLiteral("pending") << false << false;
    // A rejected applicant may apply again, so the form comes back beside the notice, and the
    // title is the general one instead of the organisation's name.
    QTest::newRow("rejected") << viewWith({{QStringLiteral("org"), org(QStringLiteral("rejected"), withReason)}})
                              << QStringLiteral("پنل سازمانی") << QStringLiteral("rejected") << true << false;
    // Two notices show together here. The joined word satisfies both the startsWith check for
    // "rejected" and the endsWith check for "closed" in the test body.
    QTest::newRow("rejected while closed")
        << viewWith({{QStringLiteral("enabled"), false}, {QStringLiteral("org"), org(QStringLiteral("rejected"))}})
        << QStringLiteral("پنل سازمانی") << QStringLiteral("rejected+closed") << false << false;
    QTest::newRow("approved") << viewWith({{QStringLiteral("org"), org(QStringLiteral("approved"))}})
                              << QStringLiteral("آرمان داده") << QString() << false << true;
    QTest::newRow("suspended") << viewWith({{QStringLiteral("org"), org(QStringLiteral("suspended"), withReason)}})
                               << QStringLiteral("آرمان داده") << QStringLiteral("suspended") << false << true;
    // A status the page does not know still gives the organisation's name as title, but no notice,
    // no form and no admin tools.
    QTest::newRow("unknown status") << viewWith({{QStringLiteral("org"), org(QStringLiteral("archived"))}})
                                    << QStringLiteral("آرمان داده") << QString() << false << false;
}

void TestOrgPanelPage::sectionsByStatus()
{
    QFETCH(QJsonObject, view);
    QFETCH(QString, title);
    QFETCH(QString, shown);
    QFETCH(bool, form);
    QFETCH(bool, admin);
    QJsonObject withInvite = view;
    // Each row gets the same invitation on top of its own view. The markup in the name would turn
    // bold if a label took it for rich text, so the title has to come back with its tags intact.
    withInvite.insert(QStringLiteral("invites"),
                      QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("i1")},
                                             {QStringLiteral("orgName"), QStringLiteral("<b>سپهر</b>")}}});
    Rig rig(withInvite);
    QVERIFY(rig.open());
    OrgPanelPage *page = rig.org;
    QCOMPARE(page->header()->title(), title);
    QVERIFY(!Rig::shown(page->errorState()));
    // The invitations show whatever the organisation's state, names as plain text.
    QCOMPARE(page->inviteCards().size(), 1);
    QVERIFY(Rig::shown(page->inviteCards().first()));
    QCOMPARE(page->inviteCards().first()->content().title, QStringLiteral("<b>سپهر</b>"));

    QCOMPARE(Rig::shown(page->pendingNotice()), shown == u"pending");
    QCOMPARE(Rig::shown(page->rejectedNotice()), shown.startsWith(u"rejected"));
    QCOMPARE(Rig::shown(page->suspendedNotice()), shown == u"suspended");
    QCOMPARE(Rig::shown(page->closedNotice()), shown.endsWith(u"closed"));
    QCOMPARE(Rig::shown(page->requestForm()), form);
    QCOMPARE(Rig::shown(page->stepsCard()), form);
    // The admin section is judged by whether its layout holds anything, not by visibility: it
    // exists in every state and is filled only for an approved or suspended organisation.
    QCOMPARE(page->adminSection()->layout()->count() > 0, admin);

    // 08:30 UTC plus Tehran's 3:30 gives noon. The invisible isolate marks around the name keep a
    // name in another script from disturbing the order of the Persian sentence, so they belong to
    // the expected text.
    if (shown == u"pending") {
        // 1 December 2026, 12:00 in Tehran.
        QCOMPARE(page->pendingNotice()->message(),
                 QStringLiteral("درخواست «\u2068آرمان داده\u2069» در ۱۰ آذر ۱۴۰۵ ثبت شد. نتیجهٔ بررسی در همین صفحه "
                                "و از طریق پیامک به شما اعلام می\u200cشود."));
    }
    // The exact match leaves out "rejected+closed", whose view has no reason. Where there is one,
    // it comes first and the page's own request follows.
    if (shown == u"rejected")
        QVERIFY(page->rejectedNotice()->paragraph().startsWith(QStringLiteral("مدارک ناقص بود. لطفاً")));
}

void TestOrgPanelPage::loadFailures_data()
{
    QTest::addColumn<ScriptedAnswer>("answer");
    QTest::addColumn<QString>("message");
    // An error status with a message: the user reads the server's words, not the general load
    // error.
    QTest::newRow("panel's message") << ScriptedAnswer::error(503, QStringLiteral("سرویس موقتاً در دسترس نیست."))
                                     << QStringLiteral("سرویس موقتاً در دسترس نیست.");
    QTest::newRow("not an object") << ScriptedAnswer::json(200, "[1,2]") << kLoadFailed;
    // 1e30 is valid JSON but far beyond a 64-bit integer. The whole view is refused rather than
    // shown with a wrong balance.
    QTest::newRow("a number out of range") << ScriptedAnswer::json(200, R"({"wallet":1e30})") << kLoadFailed;
    // A price sent as text is not converted, and one bad plan is enough to refuse the whole view.
    QTest::newRow("a plan price as text")
        << ScriptedAnswer::json(200, R"({"plans":[{"id":"p","price":"100"}]})") << kLoadFailed;
}

void TestOrgPanelPage::loadFailures()
{
    QFETCH(ScriptedAnswer, answer);
    QFETCH(QString, message);
    Rig rig;
    // Takes the place of the good view set by the constructor, so the very first load is the one
    // that fails.
    rig.server.on("GET", "/org", answer);
    QVERIFY(rig.open());
    QVERIFY(Rig::shown(rig.org->errorState()));
    QCOMPARE(rig.org->errorState()->message(), message);
    // After a failed first load there is no view at all, so code that uses view() has to check it
    // first.
    QVERIFY(!rig.org->view());

    // The retry reads again and shows the view.
    rig.serve(viewWith({{QStringLiteral("org"), org(QStringLiteral("approved"))}}));
    QTest::mouseClick(rig.org->errorState()->actionButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(rig.org->view() && !rig.org->isLoading(), kWaitMs);
    QVERIFY(!Rig::shown(rig.org->errorState()));
    QVERIFY(rig.org->adminSection()->layout()->count() > 0);

    // A silent reload that fails leaves the page as it was.
    rig.server.on("GET", "/org", answer);
    // Taken after the failing answer is set and before the reload, so the checks below see exactly
    // one more read.
    const int before = rig.reads();
    rig.org->reloadIfIdle();
    QVERIFY(rig.server.waitForRequests(int(rig.server.requests().size()) + 1));
    QTRY_COMPARE_WITH_TIMEOUT(rig.reads(), before + 1, kWaitMs);
    // The count rises when the request reaches the server; this pass through the event loop lets
    // waiting events run before the page is inspected.
    QTest::qWait(0);
    QVERIFY(!Rig::shown(rig.org->errorState()));
    QVERIFY(rig.org->view());
}

void TestOrgPanelPage::membershipsLeaveOutOwnOrganisation()
{
    // Three memberships: the user's own organisation, which gets no card, one with blocked
    // features and two seats, and one with neither. Two cards are therefore expected, in the order
    // given.
    const QJsonArray memberships{
        QJsonObject{{QStringLiteral("id"), QStringLiteral("own")},
                    {QStringLiteral("orgName"), QStringLiteral("سازمان خودم")},
                    {QStringLiteral("isOwner"), true}},
        QJsonObject{{QStringLiteral("id"), QStringLiteral("m1")},
                    {QStringLiteral("orgName"), QStringLiteral("شرکت نوآوران")},
                    {QStringLiteral("denied"), QJsonArray{QStringLiteral("تصویر"), QStringLiteral("صدا")}},
                    {QStringLiteral("seats"),
                     QJsonArray{QJsonObject{{QStringLiteral("productName"), QStringLiteral("ChatGPT Team")},
                                            {QStringLiteral("status"), QStringLiteral("paused")}},
                                QJsonObject{{QStringLiteral("productName"), QStringLiteral("Claude")},
                                            {QStringLiteral("status"), QStringLiteral("active")},
                                            {QStringLiteral("endAt"), QStringLiteral("2026-12-21T20:30:00Z")}}}}},
        QJsonObject{{QStringLiteral("id"), QStringLiteral("m2")}, {QStringLiteral("orgName"), QStringLiteral("مدرسه")}},
    };
    Rig rig(viewWith({{QStringLiteral("memberships"), memberships}}));
    QVERIFY(rig.open());
    const QList<QWidget *> cards = rig.org->membershipCards();
    QCOMPARE(cards.size(), 2);
    // Drops the invisible direction marks, so the expected lines can be written as they read on
    // screen.
    const auto line = [](QWidget *card, const char *name) {
        return storetest::withoutIsolates(card->findChild<KitLabel *>(QLatin1String(name))->text());
    };
    // A paused seat shows a note in place of a date. The other ends at 20:30 UTC on 21 December,
    // which is midnight in Tehran on the 22nd, so it reads 1 Dey; taking the UTC date would give
    // 30 Azar.
    QCOMPARE(line(cards[0], "membershipSeats"),
             QStringLiteral("ChatGPT Team: متوقف تا زمان تمدید سازمان · Claude تا ۱ دی ۱۴۰۵"));
    QCOMPARE(line(cards[0], "membershipNote"),
             QStringLiteral("مدیر سازمان گفت\u200cوگوهای شما روی اکانت سازمان را می\u200cبیند. بخش\u200cهای غیرفعال: "
                            "تصویر، صدا."));
    QCOMPARE(line(cards[1], "membershipSeats"), QStringLiteral("هنوز دسترسی به اکانتی برای شما تعریف نشده است"));
    QCOMPARE(line(cards[1], "membershipNote"),
             QStringLiteral("مدیر سازمان گفت\u200cوگوهای شما روی اکانت سازمان را می\u200cبیند."));

    // Leaving asks first, in the danger style, and sends the membership's id.
    rig.server.on("POST", "/org", ScriptedAnswer::json(200, json(actionAnswer(viewWith()))));
    // Both the action's answer and any reload after it have to lack the memberships, or a later
    // read would bring the cards back.
    rig.serve(viewWith());
    // The buttons follow the cards, not the JSON: with the owned organisation left out, index 1 is
    // "m2".
    QTest::mouseClick(rig.org->leaveButtons()[1], Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(rig.confirmDialog(), kWaitMs);
    QCOMPARE(rig.confirmDialog()->confirmButton()->label(), QStringLiteral("خروج"));
    QVERIFY(rig.confirmDialog()->confirmButton()->variant() == PanelButtonVariant::danger);
    QTest::mouseClick(rig.confirmDialog()->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(rig.posts(), 1, kWaitMs);
    QCOMPARE(rig.postBodies(), QList<QByteArray>{R"({"action":"leave","memberId":"m2"})"});
    QTRY_COMPARE_WITH_TIMEOUT(rig.snacks(), QStringList{kLeft}, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(rig.org->membershipCards().isEmpty(), kWaitMs);
}

void TestOrgPanelPage::busyRefusalAndEndOrder()
{
    const QJsonObject approved = viewWith({{QStringLiteral("org"), org(QStringLiteral("approved"))}});
    Rig rig(approved);
    QVERIFY(rig.open());
    QJsonObject after = approved;
    // Gives the answer a value the opened page does not have, so the check for 7000 proves that
    // the new view was taken over.
    after.insert(QStringLiteral("wallet"), 7000);
    ScriptedAnswer slow = ScriptedAnswer::json(200, json(actionAnswer(after)));
    // Keeps the first action in flight while the second one is tried.
    slow.delayMs = 300;
    rig.server.on("POST", "/org", slow);
    rig.serve(after);

    // Busy must be clear by the time the tick moves, or the page's own
    // listener skips the reload the tick asks for.
    QList<bool> busyAtTick;
    QObject::connect(&rig.tick, &RefreshTick::changed, rig.org, [&] { busyAtTick << rig.org->isBusy(); });
    const int readsBefore = rig.reads();
    const int inboxBefore = rig.server.requestCount("GET", QStringLiteral("/inbox"));

    auto first = storetest::start(rig.org->sendOrgAction(orgaction::renameMember(QStringLiteral("u1"), QStringLiteral("a")),
                                                         QStringLiteral("ذخیره شد.")));
    QVERIFY(rig.org->isBusy());
    // The second action is refused on the spot: it is done before the event loop runs again,
    // returns false and sends nothing. A caller must not expect it to be queued.
    auto second = storetest::start(rig.org->sendOrgAction(orgaction::restoreSeat(QStringLiteral("s1"))));
    QVERIFY(second->done);
    QCOMPARE(second->value, std::optional<bool>(false));

    QTRY_VERIFY_WITH_TIMEOUT(first->done, kWaitMs);
    QCOMPARE(first->value, std::optional<bool>(true));
    QVERIFY(!rig.org->isBusy());
    QCOMPARE(rig.posts(), 1);
    QCOMPARE(rig.org->view()->wallet, 7000);
    QCOMPARE(rig.tick.value(), 1);
    // One entry means the tick moved once, and false means busy had been cleared before it did.
    // Clearing it afterwards would give true here and lose the reload.
    QCOMPARE(busyAtTick, QList<bool>{false});
    // The tick's silent reload, and the inbox counts.
    QTRY_COMPARE_WITH_TIMEOUT(rig.reads(), readsBefore + 1, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(rig.server.requestCount("GET", QStringLiteral("/inbox")), inboxBefore + 1, kWaitMs);
    QCOMPARE(rig.snacks(), QStringList{QStringLiteral("ذخیره شد.")});
}

void TestOrgPanelPage::actionFailures_data()
{
    QTest::addColumn<ScriptedAnswer>("post");
    QTest::addColumn<ScriptedAnswer>("reload");
    QTest::addColumn<QString>("snack");
    // The page opens with 0 in the wallet, so 42 shows that the reload after the failure was
    // applied.
    const ScriptedAnswer fresh = ScriptedAnswer::json(200, json(viewWith({{QStringLiteral("wallet"), 42}})));
    const ScriptedAnswer broken = ScriptedAnswer::error(500, QStringLiteral("خطای داخلی"));
    // The reload works, so the page knows the current state and can pass on the server's reason
    // for the refusal.
    QTest::newRow("refused, reloaded") << ScriptedAnswer::error(409, QStringLiteral("ظرفیت این اکانت تکمیل است."))
                                       << fresh << QStringLiteral("ظرفیت این اکانت تکمیل است.");
    QTest::newRow("wrong shape, reloaded") << ScriptedAnswer::json(200, R"({"ok":true})") << fresh << kActionFailed;
    // The same refusal, but the page can no longer show the current state. The warning not to
    // repeat the action replaces the server's reason.
    QTest::newRow("refused, reload failed")
        << ScriptedAnswer::error(409, QStringLiteral("ظرفیت این اکانت تکمیل است.")) << broken << kNoAnswer;
    QTest::newRow("no answer, reload failed") << ScriptedAnswer::dropped() << ScriptedAnswer::dropped() << kNoAnswer;
}

void TestOrgPanelPage::actionFailures()
{
    QFETCH(ScriptedAnswer, post);
    QFETCH(ScriptedAnswer, reload);
    QFETCH(QString, snack);
    Rig rig;
    QVERIFY(rig.open());
    rig.server.on("POST", "/org", post);
    rig.server.on("GET", "/org", reload);
    const int readsBefore = rig.reads();
    auto sent = storetest::start(rig.org->sendOrgAction(orgaction::restoreSeat(QStringLiteral("s1")),
                                                        QStringLiteral("دسترسی برقرار شد.")));
    // The action and the reload each take a request, so this wait is longer than the one for a
    // single load.
    QTRY_VERIFY_WITH_TIMEOUT(sent->done, 3 * kWaitMs);
    QCOMPARE(sent->value, std::optional<bool>(false));
    // The reload came before the message was chosen.
    QCOMPARE(rig.reads(), readsBefore + 1);
    QCOMPARE(rig.snacks(), QStringList{snack});
    // The tick moves for a successful action only; a failed one gives the other listeners nothing
    // new to fetch.
    QCOMPARE(rig.tick.value(), 0);
    QVERIFY(!rig.org->isBusy());
    // Where the reload failed too, the view from opening stays in place with its 0 instead of
    // being cleared.
    QCOMPARE(rig.org->view()->wallet, snack == kNoAnswer ? 0 : 42);
}

void TestOrgPanelPage::walletRule_data()
{
    QTest::addColumn<qint64>("wallet");
    QTest::addColumn<qint64>("price");
    QTest::addColumn<bool>("shortfall");
    // The rule is a shortfall when the price is above zero and the wallet holds less than the
    // price. A free action passes even at -150000, a price of 1 does not, 49999 against 50000 is
    // one short, and 50000 against 50000 is enough.
    QTest::newRow("free with an empty wallet") << qint64(0) << qint64(0) << false;
    QTest::newRow("free with a negative wallet") << qint64(-150000) << qint64(0) << false;
    QTest::newRow("priced with a negative wallet") << qint64(-150000) << qint64(1) << true;
    QTest::newRow("short by one") << qint64(49999) << qint64(50000) << true;
    QTest::newRow("exactly enough") << qint64(50000) << qint64(50000) << false;
}

void TestOrgPanelPage::walletRule()
{
    QFETCH(qint64, wallet);
    QFETCH(qint64, price);
    QFETCH(bool, shortfall);
    Rig rig(viewWith({{QStringLiteral("wallet"), wallet}}));
    QVERIFY(rig.open());
    OrgConfirmedAction action{.body = orgaction::revokeSeat(QStringLiteral("s1")),
                              .title = QStringLiteral("قطع دسترسی"),
                              .message = QStringLiteral("مطمئنید؟"),
                              .confirmLabel = QStringLiteral("قطع دسترسی"),
                              .danger = true,
                              .price = price};
    auto asked = storetest::start(rig.org->confirmOrgAction(action));
    // Just one of the two dialogs may appear: with too little money the question is never asked,
    // otherwise the confirmation opens in the danger style the action requested.
    if (shortfall) {
        QTRY_VERIFY_WITH_TIMEOUT(rig.dialog(QStringLiteral("orgWalletShortfall")), kWaitMs);
        QVERIFY(!rig.confirmDialog());
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(rig.confirmDialog(), kWaitMs);
        QVERIFY(rig.confirmDialog()->confirmButton()->variant() == PanelButtonVariant::danger);
    }
    // Closes whichever dialog is open. Dismissing counts as a no in both, so the action ends
    // without a POST.
    rig.dismiss();
    QTRY_VERIFY_WITH_TIMEOUT(asked->done, kWaitMs);
    QCOMPARE(rig.posts(), 0);
}

void TestOrgPanelPage::shortfallOpensWalletWithWhatIsMissing()
{
    Rig rig(viewWith({{QStringLiteral("wallet"), 20000}}));
    QVERIFY(rig.open());
    // The price of 50000 is above the 20000 in the wallet, so the confirmation is not reached and
    // its title and labels can stay empty.
    OrgConfirmedAction action{.body = orgaction::cancelRequest(QStringLiteral("a1")), .price = 50000};
    const int readsBefore = rig.reads();
    auto asked = storetest::start(rig.org->confirmOrgAction(action));
    QWidget *dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = rig.dialog(QStringLiteral("orgWalletShortfall"))), kWaitMs);
    QCOMPARE(dialog->findChild<KitLabel *>(QStringLiteral("shortfallText"))->text(),
             QStringLiteral("این کار ") + formatToman(50000) + QStringLiteral(" لازم دارد و موجودی شما ")
                 + formatToman(20000) + QStringLiteral(" است."));
    auto *topUp = dialog->findChild<PanelButton *>(QStringLiteral("shortfallTopUp"));
    // The button offers the difference, 50000 - 20000 = 30000, not the full price, and the same
    // number is later handed to the wallet link.
    QCOMPARE(topUp->label(), QStringLiteral("شارژ ") + formatToman(30000));
    // The keyboard alone: the button holds the focus.
    QTRY_VERIFY_WITH_TIMEOUT(topUp->hasFocus(), kWaitMs);
    QTest::keyClick(topUp, Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(asked->done, kWaitMs);
    QCOMPARE(rig.walletsOpened, QList<qint64>{30000});
    // Back from the wallet: a silent read, and still nothing sent.
    QTRY_COMPARE_WITH_TIMEOUT(rig.reads(), readsBefore + 1, kWaitMs);
    // Topping up does not resume the action: after the wallet visit the user has to start it
    // again.
    QCOMPARE(rig.posts(), 0);
    QVERIFY(!rig.org->isLoading());

    // Dismissed: no wallet, but the reload all the same.
    auto again = storetest::start(rig.org->confirmOrgAction(action));
    QTRY_VERIFY_WITH_TIMEOUT(rig.dialog(QStringLiteral("orgWalletShortfall")), kWaitMs);
    rig.dismiss();
    QTRY_VERIFY_WITH_TIMEOUT(again->done, kWaitMs);
    // Still the one entry from the first round, so dismissing the dialog did not open the wallet.
    QCOMPARE(rig.walletsOpened.size(), 1);
}

void TestOrgPanelPage::resumeReloadsAfterTwentySeconds()
{
    Rig rig;
    QVERIFY(rig.open());
    const int readsBefore = rig.reads();
    // Exactly 20 seconds is still too soon; the reload needs more than that. Time moves in the
    // virtual timers alone, so the test does not really wait.
    rig.timers.advance(20s);
    rig.lifecycle.notify(Qt::ApplicationActive);
    QTest::qWait(0);
    QCOMPARE(rig.reads(), readsBefore);

    // Now 21 seconds since the load. The app was last reported active, so it goes inactive first
    // to make the next notice a real return.
    rig.timers.advance(1s);
    rig.lifecycle.notify(Qt::ApplicationInactive);
    rig.lifecycle.notify(Qt::ApplicationActive);
    QTRY_COMPARE_WITH_TIMEOUT(rig.reads(), readsBefore + 1, kWaitMs);
    // The reload on resume is silent: the page keeps its content and does not go back to the
    // loading state.
    QVERIFY(!rig.org->isLoading());

    // Not while an action runs.
    ScriptedAnswer slow = ScriptedAnswer::json(200, json(actionAnswer(viewWith())));
    slow.delayMs = 300;
    rig.server.on("POST", "/org", slow);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.org->isLoading(), kWaitMs);
    // Well past the limit, so age alone would allow a reload and the running action is what holds
    // it back.
    rig.timers.advance(30s);
    auto sent = storetest::start(rig.org->sendOrgAction(orgaction::restoreSeat(QStringLiteral("s1"))));
    const int during = rig.reads();
    rig.lifecycle.notify(Qt::ApplicationActive);
    QCOMPARE(rig.reads(), during);
    // Lets the action finish before the rig is torn down.
    QTRY_VERIFY_WITH_TIMEOUT(sent->done, kWaitMs);
}

void TestOrgPanelPage::requestFormKeepsTypedTextAcrossReloads()
{
    // The form starts from the rejected application: the number 25 becomes the text "25", and null
    // gives an empty field, not the word null.
    QJsonObject rejected = org(QStringLiteral("rejected"), {{QStringLiteral("form"),
                                                             QJsonObject{{QStringLiteral("headcount"), 25},
                                                                         {QStringLiteral("city"), QJsonValue::Null}}}});
    Rig rig(viewWith({{QStringLiteral("org"), rejected}}));
    QVERIFY(rig.open());
    // A guarded pointer, so the test can later see that this very form was deleted.
    QPointer<OrgRequestForm> form = rig.org->requestForm();
    QVERIFY(form);
    QCOMPARE(form->field(QStringLiteral("headcount"))->text(), QStringLiteral("25"));
    QCOMPARE(form->field(QStringLiteral("city"))->text(), QString());
    form->field(QStringLiteral("name"))->setText(QStringLiteral("آرمان"));

    // A silent reload with more in the wallet: the same form, the typed text kept.
    rig.serve(viewWith({{QStringLiteral("org"), rejected}, {QStringLiteral("wallet"), 600000}}));
    rig.tick.bump();
    QTRY_COMPARE_WITH_TIMEOUT(rig.org->view()->wallet, 600000, kWaitMs);
    QCOMPARE(rig.org->requestForm(), form.data());
    QCOMPARE(form->field(QStringLiteral("name"))->text(), QStringLiteral("آرمان"));

    // A new application: a new form from what was sent.
    rejected.insert(QStringLiteral("appliedAt"), QStringLiteral("2026-12-10T08:30:00Z"));
    rejected.insert(QStringLiteral("form"), QJsonObject{{QStringLiteral("name"), QStringLiteral("آرمان نو")}});
    rig.serve(viewWith({{QStringLiteral("org"), rejected}}));
    rig.tick.bump();
    QTRY_VERIFY_WITH_TIMEOUT(!form, kWaitMs);
    QCOMPARE(rig.org->requestForm()->field(QStringLiteral("name"))->text(), QStringLiteral("آرمان نو"));
}

// The sample panel's organisations, as a person meets them.
void TestOrgPanelPage::sampleOrganisations()
{
    testsupport::SamplePanel panel;
    QVERIFY(panel.listen());
    struct Case
    {
        // The phone picks the sample account, and what names it in the failure message, since this
        // loop has no data rows to do so.
        const char *phone;
        const char *what;
    };
    for (const Case &c : {Case{testsupport::SampleOrg::kMemberPhone, "member"},
                          Case{testsupport::SampleOrg::kOwnerPhone, "owner"},
                          Case{testsupport::SampleOrg::kClosedPhone, "closed"},
                          Case{testsupport::SampleOrg::kLowWalletPhone, "low wallet"},
                          Case{testsupport::SampleOrg::kPendingPhone, "pending"},
                          Case{testsupport::SampleOrg::kRejectedPhone, "rejected"},
                          Case{testsupport::SampleOrg::kSuspendedPhone, "suspended"},
                          Case{testsupport::SampleOrg::kNegativeWalletPhone, "negative"}}) {
        testsupport::ClientFixture client(panel.server().baseUrl(), {}, testsupport::ClientFixture::kTimeouts);
        // The session token is stored before the page exists, because the first load already has
        // to go out as this account.
        client.memory->values.insert(SettingsKeys::accessToken,
                                     QString::fromLatin1(panel.createSession(QLatin1String(c.phone))));
        RefreshTick tick;
        InboxCounts inbox;
        // Declared after the client, tick and inbox, so it is destroyed before them and the page
        // in it never outlives what it refers to.
        WindowLayers layers;
        layers.resize(420, 900);
        // Made without links, lifecycle or timers, so the constructor's defaults are used here.
        auto *page = new OrgPanelPage(*client.api, tick, inbox);
        layers.pushPage(page);
        layers.show();
        QVERIFY(QTest::qWaitForWindowExposed(&layers));
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), kWaitMs);
        QVERIFY2(page->view(), c.what);
        QVERIFY2(!page->errorState()->isVisible(), c.what);
    }
}

void TestOrgPanelPage::renderScreens()
{
    testsupport::SamplePanel panel;
    QVERIFY(panel.listen());
    // Two themes, two window sizes and seven accounts give 28 pages, each with a client and window
    // of its own. The theme is applied before the page is built.
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        testsupport::applyTheme(brightness);
        const QString theme = brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const QSize size : {QSize(420, 900), QSize(1200, 900)}) {
            for (const char *phone : {testsupport::SampleOrg::kMemberPhone, testsupport::SampleOrg::kOwnerPhone,
                                      testsupport::SampleOrg::kLowWalletPhone, testsupport::SampleOrg::kPendingPhone,
                                      testsupport::SampleOrg::kRejectedPhone, testsupport::SampleOrg::kSuspendedPhone,
                                      testsupport::SampleOrg::kClosedPhone}) {
                testsupport::ClientFixture client(panel.server().baseUrl(), {}, testsupport::ClientFixture::kTimeouts);
                client.memory->values.insert(SettingsKeys::accessToken,
                                             QString::fromLatin1(panel.createSession(QLatin1String(phone))));
                RefreshTick tick;
                InboxCounts inbox;
                WindowLayers layers;
                layers.resize(size);
                auto *page = new OrgPanelPage(*client.api, tick, inbox);
                layers.pushPage(page);
                layers.show();
                QVERIFY(QTest::qWaitForWindowExposed(&layers));
                QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), kWaitMs);
                // Gives the page time to settle after loading before the first picture.
                QTest::qWait(200);
                QScrollBar *bar = page->body()->verticalScrollBar();
                int shot = 0;
                // Steps by the window height less 200, so neighbouring pictures overlap. At height
                // 900 and a scroll maximum of 1000, y runs 0, 700, 1400; the bar clamps the last
                // to 1000, and three pictures are saved. A page that fits has a maximum of 0 and
                // gives one.
                for (int y = 0;; y += size.height() - 200) {
                    bar->setValue(y);
                    QTest::qWait(60);
                    // The name joins the last two digits of the phone, the theme, the width and a
                    // counter from 1, for example ending in dark-420-1. Accounts need different
                    // last two digits to get different names.
                    QVERIFY(testsupport::saveScreen(
                        layers, QStringLiteral("org-%1-%2-%3-%4").arg(QLatin1String(phone).right(2), theme)
                                    .arg(size.width())
                                    .arg(++shot)));
                    // Tested after the picture is saved, so the bottom of the page is included
                    // before the loop ends.
                    if (y >= bar->maximum())
                        break;
                }
            }
        }
    }
}

// Supplies main() with an application object and runs the private slots in order. The .moc include
// below is needed because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestOrgPanelPage)

#include "tst_org_panel_page.moc"
