// The owner's section of the organisation page: what each account, seat and
// member shows and offers, the questions its actions ask, and the flows
// through the real sheets, with a runner of the test's own in place of the
// page.

#include "client/core/persian_format.h"
#include "client/org/member_access_editor.h"
#include "client/org/org_account_purchase_form.h"
#include "client/org/org_action_runner.h"
#include "client/org/org_actions.h"
#include "client/org/org_admin_section.h"
#include "client/org/org_admin_texts.h"
#include "client/org/text_prompt_form.h"
#include "client/ui/fit_label.h"
#include "client/ui/kit_label.h"
#include "client/ui/option_tile.h"
#include "client/ui/page_body.h"
#include "client/ui/panel_button.h"
#include "client/ui/panel_sheet.h"
#include "client/ui/snackbar.h"
#include "client/ui/status_badge.h"
#include "client/ui/tappable_widget.h"
#include "client/ui/window_layers.h"
#include "tests/support/sample_org.h"
#include "tests/support/screens.h"
#include "tests/support/test_panel_server.h"
#include "tests/support/ui_test_setup.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

// Needed for these types to be columns of the data tables and to be read back with QFETCH. The
// declarations stand at global scope, ahead of the code that uses them.
Q_DECLARE_METATYPE(tarovel::OrgAccount)
Q_DECLARE_METATYPE(tarovel::OrgSeat)
Q_DECLARE_METATYPE(tarovel::OrgMember)
Q_DECLARE_METATYPE(tarovel::OrgConfirmedAction)
Q_DECLARE_METATYPE(tarovel::orgadmin::BadgeLook)
Q_DECLARE_METATYPE(tarovel::Tone)

using namespace tarovel;
using namespace tarovel::orgadmin;

namespace {

// A text as it reads, without the direction isolates around its names.
QString plain(QString text)
{
    // Removes U+2066 to U+2069, so expected texts can be written as they read. Comparisons made
    // without plain() also prove that a text carries no isolates.
    return text.remove(QRegularExpression(QStringLiteral("[\u2066-\u2069]")));
}

// An upper limit for the polling checks, which go on as soon as their condition holds. A flow that
// gets stuck costs this long before it fails.
constexpr int kWaitMs = 5000;

// Records what the section hands over and answers at once.
struct RecordingRunner : OrgActionRunner
{
    // Turns null by itself when the page is deleted, and context() passes that on. A test can also
    // clear it by hand to act out a page that has gone.
    QPointer<QWidget> page;
    bool busy = false;
    // Kept as serialised JSON, so the tests compare the order of the keys along with their values.
    QList<QByteArray> sent;
    // Grows together with sent: the text at an index belongs to the body at the same index. An
    // entry of nullopt means that the section gave no text of its own, which is different from an
    // empty one.
    QList<std::optional<QString>> successTexts;
    QList<OrgConfirmedAction> confirmed;
    QList<qint64> wallets;
    QStringList subscriptions;
    int histories = 0;

    bool isBusy() const override { return busy; }
    QWidget *context() const override { return page; }
    // Never suspends, so the caller has its true at once and the flow goes on without a server.
    // The arguments come by value, which gives the coroutine copies of its own.
    QCoro::Task<bool> sendOrgAction(OrderedJsonObject body, std::optional<QString> successText) override
    {
        sent << body.toJson();
        successTexts << successText;
        co_return true;
    }
    // Records the question without asking it. A confirmed action therefore stays out of sent, and
    // tests can tell a direct send from one that needs the user's consent.
    QCoro::Task<> confirmOrgAction(OrgConfirmedAction action) override
    {
        confirmed << action;
        co_return;
    }
    QCoro::Task<> openWallet(qint64 amount) override
    {
        wallets << amount;
        co_return;
    }
    QCoro::Task<> openSubscription(QString subscriptionId) override
    {
        subscriptions << subscriptionId;
        co_return;
    }
    void openHistory() override { ++histories; }
};

// The sample owner's view, as the sample panel sends it.
OrgView sampleOwnerView()
{
    // The server and the sample live just for this call. The view goes through readOrgView, so the
    // tests work on data as the client parses it and not on structs filled in by hand.
    testsupport::TestPanelServer server;
    testsupport::SampleOrg org(server, [](const testsupport::RecordedRequest &) { return QString(); });
    return readOrgView(org.view(QLatin1String(testsupport::SampleOrg::kOwnerPhone)));
}

// Points into the view passed in, so changes through it change that view, and it holds until the
// account list itself is changed. An unknown id gives null, which the callers here don't expect.
OrgAccount *findAccount(OrgView &view, const QString &id)
{
    for (OrgAccount &account : view.accounts) {
        if (account.id == id)
            return &account;
    }
    return nullptr;
}

// A window of layers whose page is a scrolling body holding the section.
struct SectionFixture
{
    // The order of these members matters: the runner is built before the section that takes a
    // reference to it, and so also outlives it.
    std::unique_ptr<WindowLayers> layers = std::make_unique<WindowLayers>();
    // The body is handed to the layers as a page; the guarded pointer turns null if they delete
    // it.
    QPointer<PageBody> body = new PageBody(1080);
    RecordingRunner runner;
    std::unique_ptr<OrgAdminSection> section = std::make_unique<OrgAdminSection>(runner);

    explicit SectionFixture(QSize size = QSize(420, 900))
    {
        // Set before anything can be tapped, since a flow asks the runner for its context.
        runner.page = body;
        body->column()->addLayout(section->layout());
        layers->resize(size);
        layers->pushPage(body);
        layers->show();
    }
    ~SectionFixture()
    {
        // The section goes first, while the page that holds its layout still stands; the layers
        // then take the page with them.
        section.reset();
        layers.reset();
    }

    // Clicks and geometry mean little before the window is exposed, so the tests check this before
    // they act.
    bool shown() { return QTest::qWaitForWindowExposed(layers.get()); }

    // Off the route stack and done animating away.
    bool sheetsGone() const { return !sheet() && layers->findChildren<PanelSheet *>().isEmpty(); }

    // Gives the sheet on top at this moment, or null when no modal route is open or the top one
    // isn't a PanelSheet. The answer changes as one sheet follows another, so callers ask again
    // instead of keeping it.
    PanelSheet *sheet() const
    {
        if (layers->routeCount(RouteLayer::modal) == 0)
            return nullptr;
        return qobject_cast<PanelSheet *>(layers->currentRoute());
    }

    QStringList snacks() const
    {
        QStringList texts;
        for (const Snackbar *snack : layers->findChildren<Snackbar *>())
            texts << snack->text();
        return texts;
    }

    // Null both for an unknown key and for a control of another type, such as a stat card.
    PanelButton *button(const QString &focusKey) const
    {
        return qobject_cast<PanelButton *>(section->control(focusKey));
    }

    // Checks that the control is there and enabled, because a click on a disabled widget would go
    // nowhere and show up only as a timeout later. As these checks return from tap() alone, the
    // calling test runs on after a failure.
    void tap(const QString &focusKey) const
    {
        QWidget *control = section->control(focusKey);
        QVERIFY2(control, qPrintable(focusKey));
        QVERIFY2(control->isEnabled(), qPrintable(focusKey));
        QTest::mouseClick(control, Qt::LeftButton);
    }
};

QString tileTitle(const OptionTile *tile)
{
    // Takes the first label found in the tile as its title, so this depends on the title coming
    // before any other KitLabel in the tile's tree.
    const QList<KitLabel *> labels = tile->findChildren<KitLabel *>();
    return labels.isEmpty() ? QString() : labels.first()->text();
}

// Every text of the sheet, its header's included.
QStringList sheetTexts(const PanelSheet *sheet)
{
    QStringList texts;
    for (const KitLabel *label : sheet->findChildren<KitLabel *>())
        texts << label->text();
    return texts;
}

// Accepts a null sheet, so it can be polled from the moment of the tap, before any sheet is up.
OptionTile *tileNamed(PanelSheet *sheet, const QString &title)
{
    if (!sheet)
        return nullptr;
    for (OptionTile *tile : sheet->findChildren<OptionTile *>()) {
        if (tileTitle(tile) == title)
            return tile;
    }
    return nullptr;
}

// The defaults give an account with room, one of three seats used, and no figure for the days
// left. Rows change just the values they are about.
OrgAccount account(const QString &status, std::optional<qint64> daysLeft = std::nullopt, qint64 seats = 3,
                   qint64 used = 1)
{
    OrgAccount a;
    a.id = QStringLiteral("a-1");
    a.label = QStringLiteral("واحد فروش");
    a.productName = QStringLiteral("ChatGPT Team");
    a.status = status;
    a.daysLeft = daysLeft;
    a.seats = seats;
    a.used = used;
    return a;
}

// Ten days left lies above the limit for a warning, and the empty endAt leaves the seat without a
// date.
OrgSeat seat(const QString &status, qint64 daysLeft = 10, bool autoRenew = false, const QString &endAt = {})
{
    OrgSeat s;
    s.id = QStringLiteral("st-1");
    s.memberId = QStringLiteral("m-2");
    s.memberName = QStringLiteral("علی رضایی");
    s.phone = QStringLiteral("09121111111");
    s.status = status;
    s.daysLeft = daysLeft;
    s.autoRenew = autoRenew;
    s.endAt = endAt;
    return s;
}

OrgMember member(const QString &id, const QString &status, bool owner = false)
{
    OrgMember m;
    m.id = id;
    // The last character of the id is padded to four digits, so m-2 gets 09120000002. Ids that end
    // in the same character would share a phone.
    m.phone = QStringLiteral("0912000") + id.right(1).rightJustified(4, QLatin1Char('0'));
    m.name = QStringLiteral("عضو ") + id;
    m.status = status;
    m.isOwner = owner;
    return m;
}

const QString kEndAt = QStringLiteral("2030-03-21T10:00:00Z");

// Expected dates go through the same parser and formatter as the client's, so the rows hold in
// whatever time zone the test runs. The result is used unchecked: the text passed in must be a
// readable date.
QString jalali(const QString &iso)
{
    return formatJalaliDate(*parseLocalDateTime(iso));
}

// Reduces the entries to what the user reads, which keeps the tables free of the actions behind
// them.
QStringList labels(const QList<OrgOptionEntry> &entries)
{
    QStringList texts;
    for (const OrgOptionEntry &entry : entries)
        texts << entry.label;
    return texts;
}

} // namespace

// The table tests call the functions behind the texts with small built structs. The later ones
// draw the section in a SectionFixture, press its controls and read what reached the
// RecordingRunner, so a failure in the first group often explains one in the second.
class TestOrgAdmin : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, ahead of the data functions too, so the Persian texts they build are made under
    // the same setup as those they are compared with.
    void initTestCase() { testsupport::setUpPersianApplication(); }
    // Runs after a test even when it failed, so a theme set by renderScreens() doesn't leak into
    // what follows.
    void cleanup() { testsupport::resetTheme(); }

    void accountLook_data();
    void accountLook();
    void seatBadge_data();
    void seatBadge();
    void memberLook_data();
    void memberLook();
    void confirmations_data();
    void confirmations();
    void addMemberSubtitle_data();
    void addMemberSubtitle();
    void candidatesLeaveOutEveryHeldSeat();
    void options_data();
    void options();

    void suspendedHidesOptionsAndDisablesActions();
    void accountWithoutCapacity();
    void busyDisablesAllButHistory();
    void statCardsAndDirectButtons();
    void inviteTextLimits_data();
    void inviteTextLimits();
    void flowsThroughTheSheets_data();
    void flowsThroughTheSheets();
    void addMemberPicksACandidate();
    void pageGoneRunsNothing();
    void sameViewKeepsTheWidgets();
    void renderScreens();
};

void TestOrgAdmin::accountLook_data()
{
    QTest::addColumn<OrgAccount>("account");
    QTest::addColumn<bool>("warns");
    QTest::addColumn<bool>("full");
    QTest::addColumn<bool>("showsSeats");
    QTest::addColumn<QString>("badge");
    QTest::addColumn<Tone>("tone");

    // With no figure for the days there is nothing to warn about, and the badge stays at the plain
    // active text.
    QTest::newRow("active, no days figure") << account(QStringLiteral("active")) << false << false << true
                                            << QStringLiteral("فعال") << Tone::success;
    // Five days is the last value that warns; the next row, with six, doesn't. The warning changes
    // the badge's text as well as its tone.
    QTest::newRow("active, 5 days") << account(QStringLiteral("active"), 5) << true << false << true
                                    << formatDays(5) + QStringLiteral(" مانده") << Tone::warning;
    QTest::newRow("active, 6 days") << account(QStringLiteral("active"), 6) << false << false << true
                                    << QStringLiteral("فعال") << Tone::success;
    // Zero used of zero seats counts as full, so an account without capacity offers no free seat.
    QTest::newRow("active, no capacity") << account(QStringLiteral("active"), 20, 0, 0) << false << true << true
                                         << QStringLiteral("فعال") << Tone::success;
    // One day left would warn on an active account, but one still being prepared stays quiet and
    // shows no seats.
    QTest::newRow("requested ending soon") << account(QStringLiteral("requested"), 1) << false << false << false
                                           << QStringLiteral("در حال آماده\u200cسازی") << Tone::info;
    // An expired account still shows its seats, and its zero days give the ended badge instead of
    // a warning.
    QTest::newRow("expired") << account(QStringLiteral("expired"), 0, 3, 3) << false << true << true
                             << QStringLiteral("پایان\u200cیافته") << Tone::danger;
    QTest::newRow("rejected") << account(QStringLiteral("rejected")) << false << false << false
                              << QStringLiteral("رد شد؛ مبلغ برگشت") << Tone::danger;
    // A status the client doesn't know is shown as it came, in a neutral tone and without seats,
    // instead of being taken for one of the known ones.
    QTest::newRow("unknown status") << account(QStringLiteral("frozen")) << false << false << false
                                    << QStringLiteral("frozen") << Tone::neutral;
}

void TestOrgAdmin::accountLook()
{
    QFETCH(OrgAccount, account);
    QFETCH(bool, warns);
    QFETCH(bool, full);
    QFETCH(bool, showsSeats);
    QFETCH(QString, badge);
    QFETCH(Tone, tone);
    QCOMPARE(accountWarns(account), warns);
    QCOMPARE(accountFull(account), full);
    QCOMPARE(accountShowsSeats(account), showsSeats);
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(accountBadge(account), (BadgeLook{badge, tone}));
}

void TestOrgAdmin::seatBadge_data()
{
    QTest::addColumn<OrgSeat>("seat");
    QTest::addColumn<QString>("label");
    QTest::addColumn<Tone>("tone");

    // Six days is above the warning limit; the row is about the note on automatic renewal after
    // the days.
    QTest::newRow("active, automatic") << seat(QStringLiteral("active"), 6, true)
                                       << formatDays(6) + QStringLiteral(" · خودکار") << Tone::success;
    QTest::newRow("active, 5 days") << seat(QStringLiteral("active"), 5) << formatDays(5) << Tone::warning;
    // The days of a paused seat are shown as kept. Automatic renewal is on in this row, yet the
    // badge leaves it out.
    QTest::newRow("paused") << seat(QStringLiteral("paused"), 9, true)
                            << QStringLiteral("متوقف · ") + formatDays(9) + QStringLiteral(" محفوظ") << Tone::warning;
    QTest::newRow("revoked with a date") << seat(QStringLiteral("revoked"), 9, false, kEndAt)
                                         << QStringLiteral("قطع تا ") + jalali(kEndAt) << Tone::danger;
    QTest::newRow("revoked, no date") << seat(QStringLiteral("revoked")) << QStringLiteral("قطع") << Tone::danger;
    // Text that can't be read as a date gives the same short label as no date, so no broken date
    // reaches the user.
    QTest::newRow("revoked, not a date") << seat(QStringLiteral("revoked"), 9, false, QStringLiteral("soon"))
                                         << QStringLiteral("قطع") << Tone::danger;
    // An unknown status is treated like a revoked seat, with the date included, and so is not
    // shown as having access.
    QTest::newRow("unknown status") << seat(QStringLiteral("held"), 9, false, kEndAt)
                                    << QStringLiteral("قطع تا ") + jalali(kEndAt) << Tone::danger;
}

void TestOrgAdmin::seatBadge()
{
    QFETCH(OrgSeat, seat);
    QFETCH(QString, label);
    QFETCH(Tone, tone);
    // Needs the namespace because this member function has the same name and would hide the free
    // one.
    QCOMPARE(orgadmin::seatBadge(seat), (BadgeLook{label, tone}));
}

void TestOrgAdmin::memberLook_data()
{
    QTest::addColumn<OrgMember>("member");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("line");
    QTest::addColumn<BadgeLook>("badge");

    // The owner's mark follows the name, and account names are joined with the Arabic comma.
    OrgMember owner = member(QStringLiteral("m-1"), QStringLiteral("active"), true);
    owner.accounts = QStringList{QStringLiteral("فروش"), QStringLiteral("پشتیبانی")};
    QTest::newRow("owner with accounts") << owner << QStringLiteral("عضو m-1 (مدیر)")
                                         << owner.phone + QStringLiteral(" · فروش، پشتیبانی")
                                         << BadgeLook{QStringLiteral("عضو"), Tone::success};

    // An empty name makes the phone the title. The denied keys appear as a count, so two of them
    // read as ۲ and their internal names stay hidden.
    OrgMember denied = member(QStringLiteral("m-2"), QStringLiteral("invited"));
    denied.name = QString();
    denied.denied = QStringList{QStringLiteral("images"), QStringLiteral("voice")};
    QTest::newRow("empty name, denied keys") << denied << denied.phone
                                             << denied.phone + QStringLiteral(" · ۲\u00a0بخش غیرفعال")
                                             << BadgeLook{QStringLiteral("در انتظار پاسخ"), Tone::warning};

    // A missing name must behave like the empty one above. With both parts present the order is
    // phone, accounts, then the count.
    OrgMember declined = member(QStringLiteral("m-3"), QStringLiteral("declined"));
    declined.name = std::nullopt;
    declined.accounts = QStringList{QStringLiteral("فروش")};
    declined.denied = QStringList{QStringLiteral("x")};
    QTest::newRow("no name, everything") << declined << declined.phone
                                         << declined.phone + QStringLiteral(" · فروش · ۱\u00a0بخش غیرفعال")
                                         << BadgeLook{QStringLiteral("ردشده"), Tone::danger};
}

void TestOrgAdmin::memberLook()
{
    QFETCH(OrgMember, member);
    QFETCH(QString, title);
    QFETCH(QString, line);
    QFETCH(BadgeLook, badge);
    QCOMPARE(memberTitle(member), title);
    // The second line is compared without isolates and the title as it stands, so an isolate added
    // to the title would fail the line before.
    QCOMPARE(plain(memberSecondLine(member)), line);
    QCOMPARE(memberBadge(member), badge);
}

void TestOrgAdmin::confirmations_data()
{
    QTest::addColumn<OrgConfirmedAction>("action");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("confirmLabel");
    QTest::addColumn<QString>("successText");
    QTest::addColumn<bool>("danger");
    QTest::addColumn<qint64>("price");
    QTest::addColumn<QByteArray>("body");

    // The three accounts differ from one another in status or member price alone, so a change of
    // text between their rows comes from that one field.
    OrgAccount active = account(QStringLiteral("active"), 20);
    active.renewPrice = 1200000;
    active.paidUntil = QStringLiteral("2030-01-01");
    active.memberPrice = 150000;
    OrgAccount expired = active;
    expired.status = QStringLiteral("expired");
    OrgAccount free = active;
    free.memberPrice = 0;

    // The body repeats the price and paidUntil of the account the question was made from, and the
    // price goes into the action as well. The two prices have to agree.
    QTest::newRow("renew active") << renewConfirmation(active) << QStringLiteral("تمدید «واحد فروش»")
                                  << formatToman(1200000) + QStringLiteral(" از کیف پول کسر و ۳۰ روز به مدت اکانت افزوده می\u200cشود.")
                                  << QStringLiteral("تمدید") << QStringLiteral("اکانت تمدید شد.") << false
                                  << qint64(1200000)
                                  << QByteArray(R"({"action":"renewAccount","accountId":"a-1","paidUntil":"2030-01-01","price":1200000})");
    // Only the message differs from the active account: the new period starts when the account is
    // ready instead of being added to the running one. The body is the same.
    QTest::newRow("renew expired")
        << renewConfirmation(expired) << QStringLiteral("تمدید «واحد فروش»")
        << formatToman(1200000) + QStringLiteral(" از کیف پول کسر می\u200cشود و دورهٔ ۳۰ روزه از زمان آماده\u200cشدن اکانت آغاز می\u200cشود.")
        << QStringLiteral("تمدید") << QStringLiteral("اکانت تمدید شد.") << false << qint64(1200000)
        << QByteArray(R"({"action":"renewAccount","accountId":"a-1","paidUntil":"2030-01-01","price":1200000})");
    // Nothing is charged, so the price is 0, and the action is marked as dangerous because it
    // can't simply be pressed again.
    QTest::newRow("cancel request")
        << cancelRequestConfirmation(account(QStringLiteral("requested"))) << QStringLiteral("لغو درخواست")
        << QStringLiteral("درخواست لغو و کل مبلغ به کیف پول شما بازگردانده می\u200cشود.") << QStringLiteral("لغو درخواست")
        << QStringLiteral("درخواست لغو و مبلغ بازگردانده شد.") << true << qint64(0)
        << QByteArray(R"({"action":"cancelRequest","accountId":"a-1"})");

    // The status picks the message: an active member loses access, while the invitation in the
    // next row is just deleted. Both send the same kind of body.
    QTest::newRow("remove active member")
        << removeMemberConfirmation(member(QStringLiteral("m-2"), QStringLiteral("active"))) << QStringLiteral("حذف عضو m-2")
        << QStringLiteral("دسترسی این عضو به همهٔ اکانت\u200cهای سازمان بلافاصله قطع می\u200cشود. ظرفیت او تا پایان دورهٔ ۳۰ روزه آزاد نمی\u200cشود.")
        << QStringLiteral("حذف") << QStringLiteral("حذف شد.") << true << qint64(0)
        << QByteArray(R"({"action":"removeMember","memberId":"m-2"})");
    QTest::newRow("remove invitation")
        << removeMemberConfirmation(member(QStringLiteral("m-3"), QStringLiteral("invited"))) << QStringLiteral("حذف عضو m-3")
        << QStringLiteral("دعوت پاک می\u200cشود.") << QStringLiteral("حذف") << QStringLiteral("حذف شد.") << true << qint64(0)
        << QByteArray(R"({"action":"removeMember","memberId":"m-3"})");

    // The priced question puts the cost in front of this sentence; the free one consists of it
    // alone.
    const QString extendText = QStringLiteral("۳۰ روز به مدت اشتراک این عضو افزوده می\u200cشود.");
    QTest::newRow("extend, priced") << extendSeatConfirmation(seat(QStringLiteral("active"), 3, false, kEndAt), active)
                                    << QStringLiteral("تمدید علی رضایی")
                                    << formatToman(150000) + QStringLiteral(" از کیف پول کسر و ") + extendText
                                    << QStringLiteral("تمدید") << QStringLiteral("تمدید شد.") << false << qint64(150000)
                                    << QByteArray(R"({"action":"extendSeat","seatId":"st-1","endAt":"2030-03-21T10:00:00Z","price":150000})");
    // A seat without an end date sends an empty endAt, and a free one a price of 0. Both keys stay
    // in the body instead of being left out.
    QTest::newRow("extend, free") << extendSeatConfirmation(seat(QStringLiteral("active")), free)
                                  << QStringLiteral("تمدید علی رضایی") << extendText << QStringLiteral("تمدید")
                                  << QStringLiteral("تمدید شد.") << false << qint64(0)
                                  << QByteArray(R"({"action":"extendSeat","seatId":"st-1","endAt":"","price":0})");

    // The text is cut where the date goes, so the two revoke rows differ just in what stands
    // between head and tail.
    const QString revokeHead = QStringLiteral("دسترسی این عضو بلافاصله قطع می\u200cشود. ظرفیت او تا ");
    const QString revokeTail = QStringLiteral(" آزاد نمی\u200cشود و تا آن تاریخ می\u200cتوانید دسترسی را دوباره برقرار کنید.");
    QTest::newRow("revoke with a date") << revokeSeatConfirmation(seat(QStringLiteral("active"), 3, false, kEndAt))
                                        << QStringLiteral("قطع دسترسی علی رضایی") << revokeHead + jalali(kEndAt) + revokeTail
                                        << QStringLiteral("قطع دسترسی") << QStringLiteral("دسترسی قطع شد.") << true
                                        << qint64(0) << QByteArray(R"({"action":"revokeSeat","seatId":"st-1"})");
    // The unreadable date is replaced by words for the end of the period, which keeps the sentence
    // whole.
    QTest::newRow("revoke, no date") << revokeSeatConfirmation(seat(QStringLiteral("active"), 3, false, QStringLiteral("x")))
                                     << QStringLiteral("قطع دسترسی علی رضایی")
                                     << revokeHead + QStringLiteral("پایان دورهٔ او") + revokeTail
                                     << QStringLiteral("قطع دسترسی") << QStringLiteral("دسترسی قطع شد.") << true
                                     << qint64(0) << QByteArray(R"({"action":"revokeSeat","seatId":"st-1"})");

    const QString addText = QStringLiteral("دسترسی ۳۰ روزهٔ این عضو از همین لحظه آغاز می\u200cشود.");
    // Without a name the title falls back to the phone, as in the member list.
    OrgMember nameless = member(QStringLiteral("m-4"), QStringLiteral("active"));
    nameless.name = QString();
    QTest::newRow("add seat, priced") << addSeatConfirmation(active, nameless)
                                      << QStringLiteral("افزودن ") + nameless.phone + QStringLiteral(" به «واحد فروش»")
                                      << formatToman(150000) + QStringLiteral(" از کیف پول کسر و ") + addText
                                      << QStringLiteral("تأیید") << QStringLiteral("دسترسی عضو فعال شد.") << false
                                      << qint64(150000)
                                      << QByteArray(R"({"action":"addSeat","accountId":"a-1","memberId":"m-4","price":150000})");
    QTest::newRow("add seat, free") << addSeatConfirmation(free, nameless)
                                    << QStringLiteral("افزودن ") + nameless.phone + QStringLiteral(" به «واحد فروش»")
                                    << addText << QStringLiteral("تأیید") << QStringLiteral("دسترسی عضو فعال شد.") << false
                                    << qint64(0)
                                    << QByteArray(R"({"action":"addSeat","accountId":"a-1","memberId":"m-4","price":0})");

    // The typed label goes into the body, while the question is titled with the product's name.
    // The price appears in the message, in the action and in the body.
    OrgPlan plan;
    plan.id = QStringLiteral("p-1");
    plan.productName = QStringLiteral("Claude Team");
    plan.price = 2500000;
    QTest::newRow("request account")
        << requestAccountConfirmation(plan, QStringLiteral("طراحی")) << QStringLiteral("اکانت Claude Team")
        << formatToman(2500000) + QStringLiteral(" از کیف پول کسر می\u200cشود. دورهٔ ۳۰ روزه از زمان آماده\u200cشدن اکانت آغاز می\u200cشود و تمدید خودکار فعال است. اطلاعات ورود اکانت تحویل داده نمی\u200cشود.")
        << QStringLiteral("پرداخت و ثبت") << QStringLiteral("درخواست ثبت شد و اکانت در حال آماده\u200cسازی است.") << false
        << qint64(2500000)
        << QByteArray(R"({"action":"requestAccount","planId":"p-1","label":"طراحی","price":2500000})");
}

void TestOrgAdmin::confirmations()
{
    QFETCH(OrgConfirmedAction, action);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(QString, confirmLabel);
    QFETCH(QString, successText);
    QFETCH(bool, danger);
    QFETCH(qint64, price);
    QFETCH(QByteArray, body);
    // Isolates are removed from the title alone; the message is compared raw and so must not
    // contain any.
    QCOMPARE(plain(action.title), title);
    QCOMPARE(action.message, message);
    QCOMPARE(action.confirmLabel, confirmLabel);
    // Wrapped in an optional, so that a missing success text would fail instead of passing for an
    // empty one.
    QCOMPARE(action.successText, std::optional<QString>(successText));
    QCOMPARE(action.danger, danger);
    QCOMPARE(action.price, price);
    // Compared as text instead of bytes, so a failure prints readable Persian. Key order still
    // counts.
    QCOMPARE(QString::fromUtf8(action.body.toJson()), QString::fromUtf8(body));
}

void TestOrgAdmin::addMemberSubtitle_data()
{
    QTest::addColumn<qint64>("memberPrice");
    QTest::addColumn<QString>("subtitle");
    // The note stands in both rows; a price puts its own sentence in front.
    const QString note = QStringLiteral("دسترسی هر عضو ۳۰ روز است و ظرفیت او تا پایان این دوره قابل جابه\u200cجایی نیست.");
    QTest::newRow("free") << qint64(0) << note;
    // The smallest price above zero, to pin the switch between the two texts at exactly 0.
    QTest::newRow("one toman") << qint64(1) << QStringLiteral("هزینهٔ هر کاربر ") + formatToman(1) + QStringLiteral(" است. ") + note;
}

void TestOrgAdmin::addMemberSubtitle()
{
    QFETCH(qint64, memberPrice);
    QFETCH(QString, subtitle);
    OrgAccount a = account(QStringLiteral("active"));
    a.memberPrice = memberPrice;
    // Needs the namespace for the same reason as seatBadge above: the test's own name hides the
    // function.
    QCOMPARE(orgadmin::addMemberSubtitle(a), subtitle);
    QCOMPARE(plain(addMemberTitle(a)), QStringLiteral("افزودن عضو به «واحد فروش»"));
}

void TestOrgAdmin::candidatesLeaveOutEveryHeldSeat()
{
    OrgView view = sampleOwnerView();
    // Eligibility is worked out once for the whole organisation; candidatesFor() then takes away
    // those who hold a seat on one account.
    const QList<OrgMember> eligible = eligibleMembers(view);
    QStringList ids;
    for (const OrgMember &m : eligible)
        ids << m.id;
    // Neither the owner, nor the invited, nor the declined.
    QCOMPARE(ids, (QStringList{QStringLiteral("m-2"), QStringLiteral("m-4"), QStringLiteral("m-5")}));

    // m-5's seat on the sales account is revoked, yet still held.
    QVERIFY(candidatesFor(*findAccount(view, QStringLiteral("a-101")), eligible).isEmpty());
    // Of m-2, m-4 and m-5, the first already holds a seat on this account, which leaves two in
    // their original order.
    QList<OrgMember> onSupport = candidatesFor(*findAccount(view, QStringLiteral("a-102")), eligible);
    QCOMPARE(onSupport.size(), 2);
    QCOMPARE(onSupport[0].id, QStringLiteral("m-4"));
    QCOMPARE(onSupport[1].id, QStringLiteral("m-5"));
    QCOMPARE(plain(candidateLine(onSupport[0])), QStringLiteral("دسترسی: ") + onSupport[0].accounts.join(QStringLiteral("، ")));
    // A copy, so that clearing the accounts leaves the candidate above as it was. With none left,
    // the line says so in words instead of ending after its heading.
    OrgMember bare = onSupport[0];
    bare.accounts.clear();
    QCOMPARE(candidateLine(bare), QStringLiteral("دسترسی: بدون دسترسی"));
}

void TestOrgAdmin::options_data()
{
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QStringList>("expected");

    // The same labels appear in several rows; naming them here makes it visible which options come
    // and go with the status.
    const QString access = QStringLiteral("دسترسی\u200cها");
    const QString rename = QStringLiteral("تغییر نام");
    const QString reinvite = QStringLiteral("دعوت دوباره");
    const QString autoOff = QStringLiteral("خاموش کردن تمدید خودکار");
    const QString autoOn = QStringLiteral("روشن کردن تمدید خودکار");

    // The owner gets neither access settings nor removal, even though features are available here.
    QTest::newRow("owner") << labels(memberOptions(member(QStringLiteral("m-1"), QStringLiteral("active"), true), true))
                           << QStringList{rename};
    // A status other than active adds the repeated invitation for the owner too, but still no
    // removal.
    QTest::newRow("owner not active")
        << labels(memberOptions(member(QStringLiteral("m-1"), QStringLiteral("invited"), true), true))
        << QStringList{rename, reinvite};
    QTest::newRow("active member") << labels(memberOptions(member(QStringLiteral("m-2"), QStringLiteral("active")), true))
                                   << QStringList{access, rename, QStringLiteral("حذف از سازمان")};
    // The second argument says whether there are features to set; without them the access entry
    // goes and the others stay.
    QTest::newRow("active member, no features")
        << labels(memberOptions(member(QStringLiteral("m-2"), QStringLiteral("active")), false))
        << QStringList{rename, QStringLiteral("حذف از سازمان")};
    // For an invitation the last entry has a label of its own, although it leads to the same
    // removeMember action.
    QTest::newRow("invited member") << labels(memberOptions(member(QStringLiteral("m-3"), QStringLiteral("invited")), true))
                                    << QStringList{access, rename, reinvite, QStringLiteral("پاک کردن دعوت")};

    // The two accounts differ in autoRenew alone. The label names the change a press would make
    // and not the present state: renewing offers to switch it off.
    OrgAccount active = account(QStringLiteral("active"));
    active.autoRenew = true;
    OrgAccount manual = active;
    manual.autoRenew = false;
    QTest::newRow("account, renewing") << labels(accountOptions(active)) << QStringList{rename, autoOff};
    QTest::newRow("account, manual") << labels(accountOptions(manual)) << QStringList{rename, autoOn};
    // A request can be cancelled, but has no renewal to switch yet.
    QTest::newRow("account requested") << labels(accountOptions(account(QStringLiteral("requested"))))
                                       << QStringList{rename, QStringLiteral("لغو درخواست")};

    // The seat's own autoRenew picks the label, independently of the account's.
    QTest::newRow("seat active") << labels(seatOptions(seat(QStringLiteral("active"), 9, true), active))
                                 << QStringList{QStringLiteral("تمدید ۳۰ روز"), autoOff, QStringLiteral("قطع دسترسی")};
    QTest::newRow("seat revoked, account active") << labels(seatOptions(seat(QStringLiteral("revoked")), active))
                                                  << QStringList{QStringLiteral("برقراری دوبارهٔ دسترسی")};
    // Access can be restored only while the account is active, so a revoked seat on an expired one
    // is left with no options at all.
    QTest::newRow("seat revoked, account expired")
        << labels(seatOptions(seat(QStringLiteral("revoked")), account(QStringLiteral("expired")))) << QStringList{};
    // A paused seat has no options even though its account is active.
    QTest::newRow("seat paused") << labels(seatOptions(seat(QStringLiteral("paused")), active)) << QStringList{};
}

void TestOrgAdmin::options()
{
    QFETCH(QStringList, labels);
    QFETCH(QStringList, expected);
    QCOMPARE(labels, expected);
}

void TestOrgAdmin::suspendedHidesOptionsAndDisablesActions()
{
    const OrgView view = sampleOwnerView();
    // A new fixture for both passes with the same view, so that what differs comes from the
    // suspended flag and not from an earlier drawing.
    for (const bool suspended : {false, true}) {
        SectionFixture f;
        f.section->setView(view, suspended);
        QVERIFY(f.shown());
        // Controls are known by their focusKey, built from kind, id and action as in
        // account:a-101:open. The same keys serve control() and tap().
        QStringList keys;
        for (QWidget *control : f.section->controls())
            keys << control->property("focusKey").toString();

        const auto has = [&keys](const QString &key) { return keys.contains(key); };
        // Options of accounts, seats and members; the history; the way in.
        for (const QString &key : {QStringLiteral("account:a-101:options"), QStringLiteral("account:a-104:options"),
                                   QStringLiteral("seat:st-1:options"), QStringLiteral("member:m-1:options"),
                                   QStringLiteral("org:history"), QStringLiteral("account:a-101:open")})
            QCOMPARE(has(key), !suspended);
        // Never: options of an expired or rejected account, of a paused seat.
        for (const QString &key : {QStringLiteral("account:a-103:options"), QStringLiteral("account:a-105:options"),
                                   QStringLiteral("seat:st-6:options")})
            QVERIFY2(!has(key), qPrintable(key));

        // These stay in place when suspended and are merely disabled, unlike the options above,
        // which are taken away. Presence is checked first because the next step uses the pointer.
        for (const QString &key : {QStringLiteral("org:newAccount"), QStringLiteral("org:invite"),
                                   QStringLiteral("account:a-101:add"), QStringLiteral("account:a-101:renew"),
                                   QStringLiteral("account:a-103:renew")}) {
            QVERIFY2(f.section->control(key), qPrintable(key));
            QCOMPARE(f.section->control(key)->isEnabled(), !suspended);
        }
        // The stat cards do not change.
        QCOMPARE(f.body->findChildren<FitLabel *>(QStringLiteral("statValue")).size(), 4);
        QVERIFY(f.section->control(QStringLiteral("org:stat:کیف پول")));
        // isInteractive() tells whether a press does anything, which isEnabled() does not show for
        // a card. The wallet stays usable in both passes.
        QVERIFY(static_cast<TappableWidget *>(f.section->control(QStringLiteral("org:stat:کیف پول")))->isInteractive());
    }
}

void TestOrgAdmin::accountWithoutCapacity()
{
    OrgView view;
    // No seats and none used, with a renewal price set, so the card has both buttons and they can
    // be told apart.
    OrgAccount empty = account(QStringLiteral("active"), 20, 0, 0);
    empty.renewPrice = 900000;
    view.accounts = {empty};
    SectionFixture f;
    f.section->setView(view, false);
    QVERIFY(f.shown());
    QWidget *card = f.body->findChild<QWidget *>(QStringLiteral("orgAccountCard"));
    QVERIFY(card);
    // Zero of zero has to give 0; a plain division would yield a value that isn't a number.
    QCOMPARE(card->findChild<QWidget *>(QStringLiteral("seatUsageBar"))->property("fraction").toReal(), 0.0);
    QCOMPARE(card->findChild<KitLabel *>(QStringLiteral("seatUsage"))->text(), QStringLiteral("۰ از ۰"));
    PanelButton *add = f.button(QStringLiteral("account:a-1:add"));
    // The button changes its text as well as being disabled, following the rule that 0 of 0 is
    // full.
    QCOMPARE(add->label(), QStringLiteral("ظرفیت پر است"));
    QVERIFY(!add->isEnabled());
    // Being full stops new members but not the renewal of the account.
    QVERIFY(f.button(QStringLiteral("account:a-1:renew"))->isEnabled());
    QCOMPARE(card->findChild<StatusBadge *>(QStringLiteral("accountBadge"))->label(), QStringLiteral("فعال"));

    // An expired account that offers no renewal has no button at all.
    OrgAccount ended = account(QStringLiteral("expired"));
    // Drawn in the same fixture: the second view replaces the first, so the buttons just checked
    // must be gone. This account keeps its default renewal price.
    view.accounts = {ended};
    f.section->setView(view, false);
    QVERIFY(!f.section->control(QStringLiteral("account:a-1:renew")));
    QVERIFY(!f.section->control(QStringLiteral("account:a-1:add")));
}

void TestOrgAdmin::busyDisablesAllButHistory()
{
    SectionFixture f;
    f.section->setView(sampleOwnerView(), false);
    QVERIFY(f.shown());
    // Collected before setBusy() and used after it, so the test also depends on the widgets being
    // kept and not rebuilt when the state changes.
    const QList<QWidget *> controls = f.section->controls();
    // Guards the loops below, which would pass on an empty list without checking a thing.
    QVERIFY(controls.size() > 10);
    // This button is unusable even when nothing is running, so it is the one exception once the
    // busy state ends.
    QWidget *full = f.section->control(QStringLiteral("account:a-102:add"));
    f.section->setBusy(true);
    // A card stays enabled for Qt without its action; what counts is whether a press does anything.
    const auto usable = [](QWidget *control) { return static_cast<TappableWidget *>(control)->isInteractive(); };
    for (QWidget *control : controls) {
        const bool history = control->property("focusKey") == QStringLiteral("org:history");
        QVERIFY2(usable(control) == history, qPrintable(control->property("focusKey").toString()));
    }
    f.section->setBusy(false);
    // Leaving the busy state must restore what was usable before, and not switch everything on.
    for (QWidget *control : controls)
        QCOMPARE(usable(control), control != full);
}

void TestOrgAdmin::statCardsAndDirectButtons()
{
    OrgView view = sampleOwnerView();
    // One toman more than the wallet holds, the smallest shortfall, so the hint on the second card
    // must appear.
    view.nextBill = view.wallet + 1;
    SectionFixture f;
    f.section->setView(view, false);
    QVERIFY(f.shown());
    QStringList hints;
    for (KitLabel *hint : f.body->findChildren<KitLabel *>(QStringLiteral("statHint")))
        hints << hint->text();
    // The list follows the order in which the cards are found. A card with nothing to say holds a
    // single space, and it counts here as a hint.
    QCOMPARE(hints, (QStringList{QStringLiteral(" "), QStringLiteral("موجودی کافی نیست"), QStringLiteral(" "),
                                 QStringLiteral("۱ دعوت در انتظار")}));
    QStringList values;
    for (FitLabel *value : f.body->findChildren<FitLabel *>(QStringLiteral("statValue")))
        values << value->text();
    QCOMPARE(values, (QStringList{formatToman(view.wallet), formatToman(view.nextBill), QStringLiteral("۲"),
                                  QStringLiteral("۴")}));

    f.tap(QStringLiteral("org:stat:کیف پول"));
    // The card passes an amount of 0: it opens the wallet without proposing a sum.
    QCOMPARE(f.runner.wallets, QList<qint64>{0});
    f.tap(QStringLiteral("account:a-101:open"));
    // What goes to the runner is the id of a subscription and not that of the account in the key.
    QCOMPARE(f.runner.subscriptions, QStringList{QStringLiteral("s-501")});
    f.tap(QStringLiteral("org:history"));
    QCOMPARE(f.runner.histories, 1);
    f.tap(QStringLiteral("account:a-103:renew"));
    // Renewal has no sheet in between: the press leads straight to the question.
    QCOMPARE(f.runner.confirmed.size(), 1);
    QCOMPARE(plain(f.runner.confirmed[0].title), QStringLiteral("تمدید «بایگانی»"));
    // Asking must not send: the action leaves the section as a question for the runner and nothing
    // else.
    QVERIFY(f.runner.sent.isEmpty());
}

void TestOrgAdmin::inviteTextLimits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("snacks");
    QTest::addColumn<QByteArray>("sent");

    // One above the limit of 50. The counter is padded to seven digits, so the numbers run from
    // 09120000000 to 09120000050 and are all different; the refusal can't come from repeats.
    QStringList lines;
    for (int i = 0; i < 51; ++i)
        lines << QStringLiteral("0912%1").arg(i, 7, 10, QLatin1Char('0'));
    QTest::newRow("51 numbers") << lines.join(QLatin1Char('\n')) << QStringList{QStringLiteral("هر بار حداکثر ۵۰ شماره.")}
                                << QByteArray();
    QTest::newRow("empty") << QString() << QStringList{} << QByteArray();
    // The second person has no name, and the body then leaves the key out instead of sending an
    // empty one.
    QTest::newRow("two people") << QStringLiteral("09123456789 سینا نمونه\n09351234567") << QStringList{}
                                << QByteArray(R"({"action":"invite","people":[{"phone":"09123456789","name":"سینا نمونه"},{"phone":"09351234567"}]})");
}

void TestOrgAdmin::inviteTextLimits()
{
    QFETCH(QString, text);
    QFETCH(QStringList, snacks);
    QFETCH(QByteArray, sent);
    SectionFixture f;
    f.section->setView(sampleOwnerView(), false);
    QVERIFY(f.shown());
    f.tap(QStringLiteral("org:invite"));
    // Waits for the form inside the sheet too, because the steps below use it without another
    // check.
    QTRY_VERIFY_WITH_TIMEOUT(f.sheet() && f.sheet()->findChild<TextPromptForm *>(), kWaitMs);
    auto *form = f.sheet()->findChild<TextPromptForm *>();
    // Inviting takes many lines and so needs the multi-line field; the rename prompt in the flows
    // below uses a single-line one.
    QVERIFY(qobject_cast<QPlainTextEdit *>(form->field()));
    form->setText(text);
    form->submit();
    // The sheet closes in all the rows, the refused one included; the message for too many numbers
    // comes after that, on the page.
    QTRY_VERIFY_WITH_TIMEOUT(!f.sheet(), kWaitMs);
    if (!snacks.isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(f.snacks(), snacks, kWaitMs);
    if (!sent.isEmpty()) {
        // Sending goes on after the sheet has closed, so it is waited for and not read at once.
        QTRY_COMPARE_WITH_TIMEOUT(f.runner.sent.size(), 1, kWaitMs);
        QCOMPARE(QString::fromUtf8(f.runner.sent[0]), QString::fromUtf8(sent));
        // The runner shows the answer's summary instead.
        QCOMPARE(f.runner.successTexts[0], std::nullopt);
    } else {
        // Nothing else can come: the flow ended with the sheet.
        QCoreApplication::processEvents();
        QVERIFY(f.runner.sent.isEmpty());
    }
    // An invitation goes out without a further question.
    QVERIFY(f.runner.confirmed.isEmpty());
    if (snacks.isEmpty())
        QVERIFY(f.snacks().isEmpty());
}

void TestOrgAdmin::flowsThroughTheSheets_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("sheetTitle");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("typed");   // the prompt's text; none for an option without one
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");    // the success text sent, or the confirmation's title

    // The spaces around the typed name are there to be trimmed: the body has the name without
    // them.
    QTest::newRow("rename member") << QStringLiteral("member:m-2:options") << QStringLiteral("علی رضایی")
                                   << QStringLiteral("تغییر نام") << QStringLiteral("  علی ر.  ")
                                   << QByteArray(R"({"action":"renameMember","memberId":"m-2","name":"علی ر."})")
                                   << QStringLiteral("ذخیره شد.");
    // QString("") is empty but not null, and that is what separates "submit an empty text" from
    // "no prompt at all", which is QString(). The member has no name, so the sheet is titled with
    // the phone.
    QTest::newRow("rename member to nothing") << QStringLiteral("member:m-4:options") << QStringLiteral("09123333333")
                                              << QStringLiteral("تغییر نام") << QString("")
                                              << QByteArray(R"({"action":"renameMember","memberId":"m-4","name":""})")
                                              << QStringLiteral("ذخیره شد.");
    // Sent at once and without a success text: the null text in the last column matches the
    // nullopt recorded by the runner. The body holds the phone alone, though the member has a
    // name.
    QTest::newRow("invite again") << QStringLiteral("member:m-3:options") << QStringLiteral("سارا نیکو")
                                  << QStringLiteral("دعوت دوباره") << QString()
                                  << QByteArray(R"({"action":"invite","people":[{"phone":"09122222222"}]})") << QString();
    // This ends in a question, so the last column holds its title. The member is still invited,
    // hence the label for deleting an invitation.
    QTest::newRow("remove member") << QStringLiteral("member:m-6:options") << QStringLiteral("نازنین")
                                   << QStringLiteral("پاک کردن دعوت") << QString()
                                   << QByteArray(R"({"action":"removeMember","memberId":"m-6"})")
                                   << QStringLiteral("حذف نازنین");
    QTest::newRow("rename account") << QStringLiteral("account:a-101:options") << QStringLiteral("واحد فروش")
                                    << QStringLiteral("تغییر نام") << QStringLiteral("فروش شمال")
                                    << QByteArray(R"({"action":"renameAccount","accountId":"a-101","label":"فروش شمال"})")
                                    << QStringLiteral("ذخیره شد.");
    // The option to switch off sends on as false; the seat row below, for a seat that doesn't
    // renew, sends true.
    QTest::newRow("account renewal off") << QStringLiteral("account:a-101:options") << QStringLiteral("واحد فروش")
                                         << QStringLiteral("خاموش کردن تمدید خودکار") << QString()
                                         << QByteArray(R"({"action":"autoRenewAccount","accountId":"a-101","on":false})")
                                         << QStringLiteral("تمدید خودکار خاموش شد.");
    QTest::newRow("cancel request") << QStringLiteral("account:a-104:options") << QStringLiteral("طراحی")
                                    << QStringLiteral("لغو درخواست") << QString()
                                    << QByteArray(R"({"action":"cancelRequest","accountId":"a-104"})")
                                    << QStringLiteral("لغو درخواست");
    QTest::newRow("seat renewal on") << QStringLiteral("seat:st-2:options") << QStringLiteral("09123333333")
                                     << QStringLiteral("روشن کردن تمدید خودکار") << QString()
                                     << QByteArray(R"({"action":"autoRenewSeat","seatId":"st-2","on":true})")
                                     << QStringLiteral("تمدید خودکار روشن شد.");
    QTest::newRow("revoke seat") << QStringLiteral("seat:st-1:options") << QStringLiteral("علی رضایی")
                                 << QStringLiteral("قطع دسترسی") << QString()
                                 << QByteArray(R"({"action":"revokeSeat","seatId":"st-1"})")
                                 << QStringLiteral("قطع دسترسی علی رضایی");
    // The name contains markup on purpose: the sheet must show it letter for letter and not as
    // formatted text.
    QTest::newRow("restore seat") << QStringLiteral("seat:st-3:options") << QStringLiteral("<i>رضا</i> مرادی")
                                  << QStringLiteral("برقراری دوبارهٔ دسترسی") << QString()
                                  << QByteArray(R"({"action":"restoreSeat","seatId":"st-3"})")
                                  << QStringLiteral("دسترسی برقرار شد.");
}

void TestOrgAdmin::flowsThroughTheSheets()
{
    QFETCH(QString, control);
    QFETCH(QString, sheetTitle);
    QFETCH(QString, option);
    QFETCH(QString, typed);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    SectionFixture f;
    f.section->setView(sampleOwnerView(), false);
    QVERIFY(f.shown());
    f.tap(control);
    QTRY_VERIFY_WITH_TIMEOUT(tileNamed(f.sheet(), option), kWaitMs);
    QVERIFY(sheetTexts(f.sheet()).contains(sheetTitle));
    // Remembers the sheet with the options, so that the wait below doesn't take it for the prompt.
    // If it is deleted meanwhile, the pointer turns null and the comparison still works.
    QPointer<PanelSheet> options = f.sheet();
    QTest::mouseClick(tileNamed(f.sheet(), option), Qt::LeftButton);
    // Tests for null and not for empty, so that the row with an empty name goes through the prompt
    // too.
    if (!typed.isNull()) {
        QTRY_VERIFY_WITH_TIMEOUT(f.sheet() && f.sheet() != options && f.sheet()->findChild<TextPromptForm *>(), kWaitMs);
        auto *form = f.sheet()->findChild<TextPromptForm *>();
        QVERIFY(qobject_cast<QLineEdit *>(form->field()));
        // Names and labels are cut at 40 characters by the field itself, before the text reaches
        // an action.
        QCOMPARE(qobject_cast<QLineEdit *>(form->field())->maxLength(), 40);
        form->setText(typed);
        form->submit();
    }
    // An action arrives either as sent or as a question. The sum of 1 also fails if both or none
    // come.
    QTRY_VERIFY_WITH_TIMEOUT(f.runner.sent.size() + f.runner.confirmed.size() == 1, kWaitMs);
    if (!f.runner.sent.isEmpty()) {
        QCOMPARE(QString::fromUtf8(f.runner.sent[0]), QString::fromUtf8(body));
        // A missing success text is turned into a null string, since the table has no column for
        // an optional.
        QCOMPARE(f.runner.successTexts[0].value_or(QString()), text);
    } else {
        QCOMPARE(QString::fromUtf8(f.runner.confirmed[0].body.toJson()), QString::fromUtf8(body));
        QCOMPARE(plain(f.runner.confirmed[0].title), text);
    }
}

void TestOrgAdmin::addMemberPicksACandidate()
{
    OrgView view = sampleOwnerView();
    SectionFixture f;
    f.section->setView(view, false);
    QVERIFY(f.shown());

    // Every eligible member already holds a seat on the sales account.
    f.tap(QStringLiteral("account:a-101:add"));
    // With nobody to offer, the sheet still opens and explains itself with a label instead of an
    // empty list.
    QTRY_VERIFY_WITH_TIMEOUT(f.sheet() && f.sheet()->findChild<KitLabel *>(QStringLiteral("orgNoCandidates")), kWaitMs);
    QVERIFY(f.sheet()->findChildren<OptionTile *>().isEmpty());
    QVERIFY(closePanelSheet(f.sheet()));
    // The sheet has to be off the stack before the next tap, or sheet() would still return this
    // one.
    QTRY_VERIFY_WITH_TIMEOUT(!f.sheet(), kWaitMs);

    // With a seat freed, the member is offered and the question follows.
    OrgAccount *sales = findAccount(view, QStringLiteral("a-101"));
    // Takes the second seat off the sales account, which makes m-4 a candidate, as the body below
    // shows. The pointer leads into view, so the change is in what setView() gets next.
    sales->members.removeAt(1);
    // The section works from the view it was last given, so the freed seat counts only once it is
    // set again.
    f.section->setView(view, false);
    f.tap(QStringLiteral("account:a-101:add"));
    // A count of exactly one, so the tile clicked next can't be that of someone else.
    QTRY_VERIFY_WITH_TIMEOUT(f.sheet() && f.sheet()->findChildren<OptionTile *>().size() == 1, kWaitMs);
    QTest::mouseClick(f.sheet()->findChild<OptionTile *>(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.runner.confirmed.size(), 1, kWaitMs);
    // The price is taken from the sample account, so the test follows the sample if its amount
    // changes.
    QCOMPARE(QString::fromUtf8(f.runner.confirmed[0].body.toJson()),
             QStringLiteral(R"({"action":"addSeat","accountId":"a-101","memberId":"m-4","price":%1})")
                 .arg(sales->memberPrice));
    QCOMPARE(f.runner.confirmed[0].price, sales->memberPrice);

    // The access editor's answer goes out at once.
    f.tap(QStringLiteral("member:m-2:options"));
    QTRY_VERIFY_WITH_TIMEOUT(tileNamed(f.sheet(), QStringLiteral("دسترسی\u200cها")), kWaitMs);
    QTest::mouseClick(tileNamed(f.sheet(), QStringLiteral("دسترسی\u200cها")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(f.sheet() && f.sheet()->findChild<MemberAccessEditor *>(), kWaitMs);
    auto *editor = f.sheet()->findChild<MemberAccessEditor *>();
    // Only the switch for all members is touched; the denied list in the body is what the editor
    // already held for this member.
    editor->setApplyToAll(true);
    editor->save();
    QTRY_COMPARE_WITH_TIMEOUT(f.runner.sent.size(), 1, kWaitMs);
    QCOMPARE(QString::fromUtf8(f.runner.sent[0]),
             QStringLiteral(R"({"action":"setFeatures","memberId":"m-2","denied":["images"],"all":true})"));
    QCOMPARE(f.runner.successTexts[0], std::optional<QString>(QStringLiteral("دسترسی\u200cها ذخیره شد.")));

    // The purchase form's choice becomes the payment question.
    f.tap(QStringLiteral("org:newAccount"));
    QTRY_VERIFY_WITH_TIMEOUT(f.sheet() && f.sheet()->findChild<OrgAccountPurchaseForm *>(), kWaitMs);
    auto *purchase = f.sheet()->findChild<OrgAccountPurchaseForm *>();
    // The last plan by index, the same one that view.plans.last() gives for the comparison below.
    purchase->selectPlan(view.plans.size() - 1);
    purchase->labelField()->setText(QStringLiteral("حسابداری"));
    purchase->done();
    // The count is 2 because the seat question from earlier in this test is still recorded at
    // index 0.
    QTRY_COMPARE_WITH_TIMEOUT(f.runner.confirmed.size(), 2, kWaitMs);
    const OrgPlan &plan = view.plans.last();
    // Compared without plain(): the product's name stands in this title without isolates.
    QCOMPARE(f.runner.confirmed[1].title, QStringLiteral("اکانت ") + plan.productName);
    QCOMPARE(f.runner.confirmed[1].price, plan.price);
    QCOMPARE(QString::fromUtf8(f.runner.confirmed[1].body.toJson()),
             QStringLiteral(R"({"action":"requestAccount","planId":"%1","label":"حسابداری","price":%2})")
                 .arg(plan.id)
                 .arg(plan.price));
}

void TestOrgAdmin::pageGoneRunsNothing()
{
    SectionFixture f;
    f.section->setView(sampleOwnerView(), false);
    QVERIFY(f.shown());
    f.tap(QStringLiteral("member:m-3:options"));
    QTRY_VERIFY_WITH_TIMEOUT(tileNamed(f.sheet(), QStringLiteral("دعوت دوباره")), kWaitMs);
    // The page has gone while its sheet was up.
    f.runner.page = nullptr;
    // The widgets are still alive here and just the runner's context is null, so the sheet can be
    // clicked as usual. What is tested is that the flow looks at the context after the choice and
    // stops.
    QTest::mouseClick(tileNamed(f.sheet(), QStringLiteral("دعوت دوباره")), Qt::LeftButton);
    // Waits until the sheet is deleted and not merely off the stack, so the flow behind it has had
    // time to go on.
    QTRY_VERIFY_WITH_TIMEOUT(f.sheetsGone(), kWaitMs);
    // A send that was still queued would surface here, before its absence is checked.
    QCoreApplication::processEvents();
    QVERIFY(f.runner.sent.isEmpty());
}

void TestOrgAdmin::sameViewKeepsTheWidgets()
{
    OrgView view = sampleOwnerView();
    SectionFixture f;
    f.section->setView(view, false);
    QVERIFY(f.shown());
    // A guarded pointer tells a kept widget from a rebuilt one: a new widget might get the old
    // address, but this pointer would be null.
    QPointer<QWidget> options = f.section->control(QStringLiteral("member:m-2:options"));
    QVERIFY(options);
    f.section->setView(view, false);
    QVERIFY(options);
    // Setting an equal view must not rebuild, or an open menu or the keyboard focus would lose its
    // control.
    QCOMPARE(f.section->control(QStringLiteral("member:m-2:options")), options.data());

    // One toman in the wallet is enough to count as a different view, and then the members'
    // controls are replaced as well.
    view.wallet += 1;
    f.section->setView(view, false);
    // No event loop runs in between, so the old widgets must be deleted inside setView() and not
    // later.
    QVERIFY(!options);
    QVERIFY(f.section->control(QStringLiteral("member:m-2:options")));
    // The view is the same as before and just the flag differs, so the flag has to be part of the
    // comparison.
    f.section->setView(view, true);
    QVERIFY(!f.section->control(QStringLiteral("member:m-2:options")));

    f.section->clear();
    QVERIFY(f.section->controls().isEmpty());
    // Checked right away, so clear() must delete the cards itself instead of leaving that to the
    // event loop.
    QVERIFY(f.body->findChildren<QWidget *>(QStringLiteral("orgAccountCard")).isEmpty());
    // Cleared, the same view is drawn again.
    f.section->setView(view, true);
    // One card for an account. Had clear() left the remembered view in place, this call would have
    // been skipped as unchanged and the page would stay empty.
    QCOMPARE(f.body->findChildren<QWidget *>(QStringLiteral("orgAccountCard")).size(), view.accounts.size());
}

// Saves pictures for the eye: the checks cover just that sheets open and close and that files are
// written, not how they look.
void TestOrgAdmin::renderScreens()
{
    OrgView view = sampleOwnerView();
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        // Set before the fixture is made, so the widgets are created under this theme.
        testsupport::applyTheme(brightness);
        const QString theme = brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const QSize size : {QSize(420, 900), QSize(1200, 900)}) {
            // Part of the file names, such as dark-420, so that the four passes don't overwrite
            // one another.
            const QString tag = theme + QLatin1Char('-') + QString::number(size.width());
            SectionFixture f(size);
            f.section->setView(view, false);
            QVERIFY(f.shown());
            QTest::qWait(200);
            QScrollBar *bar = f.body->verticalScrollBar();
            int shot = 0;
            // Steps by the height less 200, here 700, so neighbouring pictures overlap. With a
            // maximum of 1000 the values are 0, 700 and 1400; the bar clamps the last to 1000,
            // which shows the end of the page, and the loop stops. A page that doesn't scroll
            // gives one picture.
            for (int y = 0;; y += size.height() - 200) {
                bar->setValue(y);
                QTest::qWait(60);
                QVERIFY(testsupport::saveScreen(*f.layers, QStringLiteral("org-admin-%1-%2").arg(tag).arg(++shot)));
                if (y >= bar->maximum())
                    break;
            }

            // Opens one sheet, takes its picture and closes it. It waits for sheetsGone() so that
            // a sheet still fading out isn't in the next picture. A failed check leaves this
            // lambda alone, and the pass goes on with the next sheet.
            const auto sheetShot = [&](const QString &name, const QString &control) {
                f.tap(control);
                QTRY_VERIFY_WITH_TIMEOUT(f.sheet(), kWaitMs);
                // Gives the opening animation time to finish before the picture is taken.
                QTest::qWait(400);
                QVERIFY(testsupport::saveScreen(*f.layers, QStringLiteral("org-admin-sheet-%1-%2").arg(name, tag)));
                QVERIFY(closePanelSheet(f.sheet()));
                QTRY_VERIFY_WITH_TIMEOUT(f.sheetsGone(), kWaitMs);
            };
            sheetShot(QStringLiteral("member"), QStringLiteral("member:m-3:options"));
            sheetShot(QStringLiteral("owner"), QStringLiteral("member:m-1:options"));
            sheetShot(QStringLiteral("account"), QStringLiteral("account:a-101:options"));
            sheetShot(QStringLiteral("requested"), QStringLiteral("account:a-104:options"));
            sheetShot(QStringLiteral("seat"), QStringLiteral("seat:st-1:options"));
            sheetShot(QStringLiteral("revoked-seat"), QStringLiteral("seat:st-3:options"));
            // Nobody can be added to this account in the sample, so this is the sheet without
            // candidates; the one with people follows after the seats are freed.
            sheetShot(QStringLiteral("add-none"), QStringLiteral("account:a-101:add"));
            sheetShot(QStringLiteral("invite"), QStringLiteral("org:invite"));
            sheetShot(QStringLiteral("purchase"), QStringLiteral("org:newAccount"));

            // A copy, because the untouched view is needed again for the suspended picture and for
            // the next size and theme.
            OrgView freed = view;
            findAccount(freed, QStringLiteral("a-101"))->members.removeAt(1);
            // The same index again is intended: after the first removal the former third seat has
            // moved up to 1, so the second and third are both freed.
            findAccount(freed, QStringLiteral("a-101"))->members.removeAt(1);
            f.section->setView(freed, false);
            sheetShot(QStringLiteral("add"), QStringLiteral("account:a-101:add"));

            // The access editor comes from a member's options.
            f.tap(QStringLiteral("member:m-2:options"));
            // The editor lies behind a second step, which sheetShot() can't take, so its opening
            // and closing are written out here.
            QTRY_VERIFY_WITH_TIMEOUT(tileNamed(f.sheet(), QStringLiteral("دسترسی\u200cها")), kWaitMs);
            QTest::mouseClick(tileNamed(f.sheet(), QStringLiteral("دسترسی\u200cها")), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(f.sheet() && f.sheet()->findChild<MemberAccessEditor *>(), kWaitMs);
            QTest::qWait(400);
            QVERIFY(testsupport::saveScreen(*f.layers, QStringLiteral("org-admin-sheet-access-%1").arg(tag)));
            QVERIFY(closePanelSheet(f.sheet()));
            QTRY_VERIFY_WITH_TIMEOUT(f.sheetsGone(), kWaitMs);

            // Back to the full view, now suspended. This rebuilds the section, so the page is
            // scrolled to the top and given a moment before the picture.
            f.section->setView(view, true);
            bar->setValue(0);
            QTest::qWait(100);
            QVERIFY(testsupport::saveScreen(*f.layers, QStringLiteral("org-admin-suspended-%1").arg(tag)));
        }
    }
}

QTEST_MAIN(TestOrgAdmin)
#include "tst_org_admin.moc"
