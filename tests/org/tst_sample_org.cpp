// The sample panel's organisation routes, read through the client's own
// service: each sample account's view, every action changing the state, the
// refusals, and the history's paging, filter and search.

#include "client/core/api_error.h"
#include "client/org/org_actions.h"
#include "client/org/org_service.h"
#include "tests/support/await_task.h"
#include "tests/support/client_fixture.h"
#include "tests/support/sample_org.h"

#include <QHash>
#include <QSet>
#include <QTest>

#include <chrono>
#include <memory>

using namespace tarovel;
using testsupport::ClientFixture;
using testsupport::SampleOrg;

namespace {

// Long enough for the slow sample action.
constexpr HttpTimeouts kTimeouts{std::chrono::milliseconds(10000), std::chrono::milliseconds(10000)};

// A client signed in as phone: the bearer token is the phone itself.
struct OrgPanel
{
    // The phone makes a round trip: the client sends it as its token, and the first lambda reads
    // it back from each request to tell SampleOrg who is asking. The second looks up that phone's
    // balance, 0 when none was set. It captures this, so a panel must stay where it was built and
    // not be copied or moved.
    explicit OrgPanel(const QString &phone)
        : client(phone, kTimeouts)
        , org(client.server,
              [](const testsupport::RecordedRequest &request) { return QString::fromLatin1(request.bearerToken()); },
              [this](const QString &p) { return balances.value(p); })
        , service(*client.api)
    {
        // Runs in the body, when all members exist, and before a test can send its first request.
        org.installRoutes();
    }

    OrgView fetch() { return testsupport::await(service.fetchOrg()); }
    // An accepted action brings back the whole new view, so tests go from one view to the next
    // without fetching in between.
    OrgActionResult post(const OrderedJsonObject &body) { return testsupport::await(service.postOrgAction(body)); }
    // Returns the panel's message when it turns the action down, and an empty text when the action
    // went through. In the second case the state has changed as with post(), so a call expected to
    // be refused must not succeed unnoticed: compare the text or check that it is not empty.
    QString refusal(const OrderedJsonObject &body)
    {
        try {
            post(body);
        } catch (const ApiError &e) {
            return e.message();
        }
        return QString();
    }

    // Members are built in this order and destroyed in reverse. The balances come first because
    // the lookup given to org reads them; org needs the client's server and service its api, so
    // both follow the client.
    QHash<QString, qint64> balances;
    ClientFixture client;
    SampleOrg org;
    OrgService service;
};

// The pointer leads into the view passed in and dies with it, or when that variable is assigned a
// new view. Callers that need the old values after an action copy the account first. Null when no
// account has the id; the tests dereference without asking, so the id must exist.
const OrgAccount *account(const OrgView &view, const QString &id)
{
    for (const OrgAccount &a : view.accounts)
        if (a.id == id)
            return &a;
    return nullptr;
}

// Looks through the seats of all accounts, so a seat id is enough without its account. The pointer
// follows the same lifetime rule as the one from account().
const OrgSeat *seat(const OrgView &view, const QString &id)
{
    for (const OrgAccount &a : view.accounts)
        for (const OrgSeat &s : a.members)
            if (s.id == id)
                return &s;
    return nullptr;
}

} // namespace

// Each test builds its own OrgPanel and starts from the sample's first state. Within a test the
// steps build on one another, so moving one changes the numbers the later ones expect.
class TestSampleOrg : public QObject
{
    Q_OBJECT

private slots:
    void sampleViews_data();
    void sampleViews();
    void ownerActions();
    void memberActions();
    void applying();
    void historyPages();
    void manyChats();
};

// An empty status stands for a view without an organisation. The values in a row must have exactly
// the type of their column, hence qint64(0) for the wallet beside plain zeros for the int counts.
void TestSampleOrg::sampleViews_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("status");
    QTest::addColumn<qint64>("wallet");
    QTest::addColumn<int>("accounts");
    QTest::addColumn<int>("invites");
    QTest::addColumn<int>("memberships");

    QTest::newRow("closed") << QString::fromLatin1(SampleOrg::kClosedPhone) << false << "" << qint64(0) << 0 << 0 << 0;
    QTest::newRow("member") << QString::fromLatin1(SampleOrg::kMemberPhone) << true << "" << qint64(0) << 0 << 2 << 2;
    QTest::newRow("low wallet") << QString::fromLatin1(SampleOrg::kLowWalletPhone) << true << "" << qint64(0) << 0 << 0 << 0;
    QTest::newRow("pending") << QString::fromLatin1(SampleOrg::kPendingPhone) << true << "pending"
                             << SampleOrg::kMinWallet << 0 << 0 << 0;
    QTest::newRow("rejected") << QString::fromLatin1(SampleOrg::kRejectedPhone) << true << "rejected" << qint64(0) << 0 << 0 << 0;
    QTest::newRow("suspended") << QString::fromLatin1(SampleOrg::kSuspendedPhone) << true << "suspended"
                               << qint64(800000) << 1 << 0 << 0;
    // No balance is set for the owner here, so the wallet reads 0. ownerActions() starts from the
    // same state and uses it to get its first refusal.
    QTest::newRow("owner") << QString::fromLatin1(SampleOrg::kOwnerPhone) << true << "approved" << qint64(0) << 5 << 0 << 1;
    QTest::newRow("negative wallet") << QString::fromLatin1(SampleOrg::kNegativeWalletPhone) << true << "approved"
                                     << SampleOrg::kNegativeWallet << 2 << 0 << 0;
}

void TestSampleOrg::sampleViews()
{
    QFETCH(QString, phone);
    QFETCH(bool, enabled);
    QFETCH(QString, status);
    QFETCH(qint64, wallet);
    QFETCH(int, accounts);
    QFETCH(int, invites);
    QFETCH(int, memberships);

    OrgPanel panel(phone);
    const OrgView view = panel.fetch();
    QCOMPARE(view.enabled, enabled);
    // A phone without an organisation has no org to read, so it is mapped to the empty status of
    // its row before comparing.
    QCOMPARE(view.org ? view.org->status : QString(), status);
    QCOMPARE(view.wallet, wallet);
    QCOMPARE(view.accounts.size(), accounts);
    QCOMPARE(view.invites.size(), invites);
    QCOMPARE(view.memberships.size(), memberships);
    // The least wallet amount is sent to all these phones, the closed one included.
    QCOMPARE(view.minWallet, SampleOrg::kMinWallet);

    // A rejected application comes back with a reason and with the answers given before. A form
    // field without an answer, here the email, reads as empty text.
    if (phone == QLatin1String(SampleOrg::kRejectedPhone)) {
        QVERIFY(view.org->reason);
        QCOMPARE(view.org->formText(QStringLiteral("headcount")), QStringLiteral("25"));
        QCOMPARE(view.org->formText(QStringLiteral("email")), QString());
    }
    // Taking the first account relies on the size check above, which has already ended the test if
    // the list is empty.
    if (phone == QLatin1String(SampleOrg::kSuspendedPhone))
        QCOMPARE(view.accounts.first().members.first().status, QStringLiteral("paused"));
    if (phone == QLatin1String(SampleOrg::kOwnerPhone)) {
        // Sets ignore order and repeats, so the sample may hold several accounts in one state. A
        // state that goes missing, or a new one, still fails the comparison.
        QSet<QString> accountStates, seatStates, memberStates;
        for (const OrgAccount &a : view.accounts) {
            accountStates.insert(a.status);
            for (const OrgSeat &s : a.members)
                seatStates.insert(s.status);
        }
        // The owner is counted under a name of its own, whatever status the entry carries.
        for (const OrgMember &m : view.members)
            memberStates.insert(m.isOwner ? QStringLiteral("owner") : m.status);
        QCOMPARE(accountStates, (QSet<QString>{"requested", "active", "expired", "rejected"}));
        QCOMPARE(seatStates, (QSet<QString>{"active", "paused", "revoked"}));
        QCOMPARE(memberStates, (QSet<QString>{"owner", "active", "invited", "declined"}));
        // This account has no free seat left, which ownerActions() later needs for its refused
        // addSeat.
        const OrgAccount *full = account(view, QStringLiteral("a-102"));
        QCOMPARE(full->used, full->seats);
        QCOMPARE(full->openSub, std::optional<QString>(QStringLiteral("s-504")));
        QVERIFY(!account(view, QStringLiteral("a-104"))->paidUntil);
        QCOMPARE(view.plans.size(), 2);
        QCOMPARE(view.features.size(), 3);
    }
}

// One long run on a single panel, since each step needs what the earlier ones left: the wallet,
// the days left and the state of the seats.
void TestSampleOrg::ownerActions()
{
    const QString owner = QString::fromLatin1(SampleOrg::kOwnerPhone);
    OrgPanel panel(owner);
    OrgView view = panel.fetch();
    // A copy, because view is replaced after each accepted action while the plan's price is still
    // needed.
    const OrgPlan plan = view.plans.first();

    // Too little in the wallet, then enough.
    QCOMPARE(panel.refusal(orgaction::requestAccount(plan, QStringLiteral("فروش"))),
             QStringLiteral("موجودی کیف پول کافی نیست."));
    // The balance is looked up through the panel's lambda, so the new amount counts from the next
    // request on without a new sign-in.
    panel.balances.insert(owner, 10000000);
    view = panel.post(orgaction::requestAccount(plan, QStringLiteral("فروش"))).view;
    QCOMPARE(view.accounts.size(), 6);
    QCOMPARE(view.accounts.last().status, QStringLiteral("requested"));
    QCOMPARE(view.wallet, 10000000 - plan.price);

    // Cancelling a request gives the whole price back.
    view = panel.post(orgaction::cancelRequest(view.accounts.last().id)).view;
    QCOMPARE(view.wallet, 10000000);

    // Copied out of the old view to keep the price and the days left from before the renewal. The
    // wallet is back at 10000000 here, so exactly one renewal price is missing afterwards.
    const OrgAccount sales = *account(view, QStringLiteral("a-101"));
    view = panel.post(orgaction::renewAccount(sales)).view;
    QCOMPARE(view.wallet, 10000000 - sales.renewPrice.value());
    // Renewing adds to the time still left and does not start over: an account with 12 days left
    // would show 42.
    QCOMPARE(account(view, QStringLiteral("a-101"))->daysLeft, sales.daysLeft.value() + 30);

    const OrgAccount expired = *account(view, QStringLiteral("a-103"));
    // Renewing an expired account makes it active, and its seat st-6 must be active afterwards
    // too.
    view = panel.post(orgaction::renewAccount(expired)).view;
    QCOMPARE(account(view, QStringLiteral("a-103"))->status, QStringLiteral("active"));
    QCOMPARE(seat(view, QStringLiteral("st-6"))->status, QStringLiteral("active"));

    // A refusal returns no view, so the one from the renewal is still current and is used again on
    // the next line.
    QCOMPARE(panel.refusal(orgaction::addSeat(*account(view, QStringLiteral("a-102")), QStringLiteral("m-4"))),
             QString::fromUtf8(SampleOrg::kFullAccountText));
    view = panel.post(orgaction::addSeat(*account(view, QStringLiteral("a-101")), QStringLiteral("m-3"))).view;
    QCOMPARE(account(view, QStringLiteral("a-101"))->members.size(), 4);

    // A revoked seat stays in its account's list with a new status. The checks depend on that:
    // seat() would otherwise return null, and there would be nothing to restore.
    view = panel.post(orgaction::revokeSeat(QStringLiteral("st-1"))).view;
    QCOMPARE(seat(view, QStringLiteral("st-1"))->status, QStringLiteral("revoked"));
    view = panel.post(orgaction::restoreSeat(QStringLiteral("st-1"))).view;
    QCOMPARE(seat(view, QStringLiteral("st-1"))->status, QStringLiteral("active"));
    // Both the seat and its account go into the request. The seat is copied first, so the 30 added
    // days can be measured against its old value.
    const OrgSeat before = *seat(view, QStringLiteral("st-2"));
    view = panel.post(orgaction::extendSeat(before, *account(view, QStringLiteral("a-101")))).view;
    QCOMPARE(seat(view, QStringLiteral("st-2"))->daysLeft, before.daysLeft + 30);
    view = panel.post(orgaction::autoRenewSeat(*seat(view, QStringLiteral("st-2")))).view;
    QVERIFY(seat(view, QStringLiteral("st-2"))->autoRenew);
    view = panel.post(orgaction::autoRenewAccount(*account(view, QStringLiteral("a-102")))).view;
    QVERIFY(account(view, QStringLiteral("a-102"))->autoRenew);

    // Four people, one for each counter, so 1 + 1 + 1 + 1 accounts for all of them. The phone in
    // Persian digits with spaces is the one invited: the last member in the new view bears the
    // name sent with it.
    const QList<InvitePerson> people{{QStringLiteral("۰۹۱۹ ۰۰۰ ۰۰۰۱"), QStringLiteral("نیما")},
                                     {QStringLiteral("09121111111"), QString()},
                                     {QStringLiteral("09125555555"), QString()},
                                     {QStringLiteral("12345"), QString()}};
    const OrgActionResult invited = panel.post(orgaction::invite(people));
    QVERIFY(invited.invite);
    QCOMPARE(invited.invite->invited, 1);
    QCOMPARE(invited.invite->already, 1);
    QCOMPARE(invited.invite->tooSoon, 1);
    QCOMPARE(invited.invite->bad, 1);
    QCOMPARE(invited.view.members.last().name, std::optional<QString>(QStringLiteral("نیما")));

    view = panel.post(orgaction::renameMember(QStringLiteral("m-4"), QStringLiteral("حسین"))).view;
    // Only m-4 is named, but the last argument spreads the setting: in the loop each member except
    // the owner must have "files" denied, and the owner nothing.
    view = panel.post(orgaction::setFeatures(QStringLiteral("m-4"), {QStringLiteral("files")}, true)).view;
    for (const OrgMember &m : view.members)
        QCOMPARE(m.denied, m.isOwner ? QStringList() : QStringList{QStringLiteral("files")});
    // Removing a member also takes the seat: st-2, extended and set to renew a few steps above, is
    // revoked but still listed.
    view = panel.post(orgaction::removeMember(QStringLiteral("m-4"))).view;
    QCOMPARE(seat(view, QStringLiteral("st-2"))->status, QStringLiteral("revoked"));

    // Carried out, answered without a view.
    QVERIFY_THROWS_EXCEPTION(FormatError,
                             panel.post(orgaction::renameAccount(QStringLiteral("a-101"),
                                                                 QString::fromLatin1(SampleOrg::kWrongShapeLabel))));
    // The failed call gave no view, so the state is fetched anew and shows that the new label was
    // stored all the same. The temporary view lives until the comparison is done, which keeps the
    // pointer valid.
    QCOMPARE(account(panel.fetch(), QStringLiteral("a-101"))->label, QString::fromLatin1(SampleOrg::kWrongShapeLabel));

    // Free actions go through with the wallet below zero.
    OrgPanel poor(QString::fromLatin1(SampleOrg::kNegativeWalletPhone));
    // Cancelling gives back 3900000, so the wallet rises by just that amount from its negative
    // start.
    view = poor.post(orgaction::cancelRequest(QStringLiteral("a-202"))).view;
    QCOMPARE(view.wallet, SampleOrg::kNegativeWallet + 3900000);
    view = poor.post(orgaction::revokeSeat(QStringLiteral("st-21"))).view;
    QCOMPARE(seat(view, QStringLiteral("st-21"))->status, QStringLiteral("revoked"));

    OrgPanel suspended(QString::fromLatin1(SampleOrg::kSuspendedPhone));
    // Revoking costs nothing, yet a suspended organisation is refused even this. Any message will
    // do; an empty one would mean the seat was revoked.
    QVERIFY(!suspended.refusal(orgaction::revokeSeat(QStringLiteral("st-31"))).isEmpty());
}

// Starts with 2 invites and 2 memberships. Accepting moves one across, giving 1 and 3; declining
// only drops the other, giving 0 and 3; leaving makes it 0 and 2. Leaving the same membership
// again is refused because it can no longer be found.
void TestSampleOrg::memberActions()
{
    OrgPanel panel(QString::fromLatin1(SampleOrg::kMemberPhone));
    OrgView view = panel.post(orgaction::respond(QStringLiteral("m-901"), true)).view;
    QCOMPARE(view.invites.size(), 1);
    QCOMPARE(view.memberships.size(), 3);
    view = panel.post(orgaction::respond(QStringLiteral("m-902"), false)).view;
    QCOMPARE(view.invites.size(), 0);
    QCOMPARE(view.memberships.size(), 3);
    view = panel.post(orgaction::leave(QStringLiteral("m-802"))).view;
    QCOMPARE(view.memberships.size(), 2);
    QCOMPARE(panel.refusal(orgaction::leave(QStringLiteral("m-802"))), QStringLiteral("مورد موردنظر پیدا نشد."));
}

// A rejected applicant may apply again once the wallet holds enough. Exactly kMinWallet is enough,
// so the limit itself is included, and the status goes from rejected to pending.
void TestSampleOrg::applying()
{
    const QString rejected = QString::fromLatin1(SampleOrg::kRejectedPhone);
    OrgPanel panel(rejected);
    const QList<std::pair<QString, QString>> form{{QStringLiteral("name"), QStringLiteral("بازرگانی مهر")},
                                                  {QStringLiteral("headcount"), QStringLiteral("25")}};
    QCOMPARE(panel.refusal(orgaction::apply(form)), QStringLiteral("موجودی کیف پول کافی نیست."));
    panel.balances.insert(rejected, SampleOrg::kMinWallet);
    const OrgView view = panel.post(orgaction::apply(form)).view;
    QCOMPARE(view.org->status, QStringLiteral("pending"));
    QCOMPARE(view.org->formText(QStringLiteral("headcount")), QStringLiteral("25"));

    OrgPanel closed(QString::fromLatin1(SampleOrg::kClosedPhone));
    // The closed phone gets the same sufficient balance, so its refusal cannot come from the
    // wallet.
    closed.balances.insert(QString::fromLatin1(SampleOrg::kClosedPhone), SampleOrg::kMinWallet);
    QVERIFY(!closed.refusal(orgaction::apply(form)).isEmpty());
}

// Follows the cursors through the whole history: 120 chats make two full pages of 50 and a last
// one of 20. Each page's next is passed on as it came, and the last page has none.
void TestSampleOrg::historyPages()
{
    OrgPanel panel(QString::fromLatin1(SampleOrg::kOwnerPhone));
    const OrgHistoryResult first = testsupport::await(panel.service.fetchOrgHistory(std::nullopt, QString(), QString()));
    QCOMPARE(first.chats.size(), SampleOrg::kHistoryPageSize);
    QVERIFY(first.next);
    QVERIFY(first.chats.first().openSub);
    QVERIFY(first.chats.first().path.startsWith(QStringLiteral("/c/")));
    // The 3 is the length of "/c/", which leaves 36 characters for what follows it.
    QCOMPARE(first.chats.first().path.size(), 3 + 36);
    qint64 total = 0;
    // The members' counts cover the whole history, not the page they come with: they add up to 120
    // although this answer holds a single page.
    for (const HistoryMember &m : first.members)
        total += m.chats;
    QCOMPARE(total, 120);

    const OrgHistoryResult second = testsupport::await(panel.service.fetchOrgHistory(first.next, QString(), QString()));
    QCOMPARE(second.chats.size(), SampleOrg::kHistoryPageSize);
    // Guards against the second page repeating the end of the first: the next chat must have
    // another title or, with the same title, an earlier time.
    QVERIFY(second.chats.first().title != first.chats.last().title || second.chats.first().at < first.chats.last().at);
    const OrgHistoryResult third = testsupport::await(panel.service.fetchOrgHistory(second.next, QString(), QString()));
    QCOMPARE(third.chats.size(), 20);
    QVERIFY(!third.next);

    const OrgHistoryResult filtered =
        testsupport::await(panel.service.fetchOrgHistory(std::nullopt, QStringLiteral("m-5"), QString()));
    // Checked first because the loop below would pass without testing anything on an empty list.
    QVERIFY(!filtered.chats.isEmpty());
    // The markup is part of the stored name and must arrive as plain characters, neither stripped
    // nor escaped.
    for (const OrgChat &chat : filtered.chats)
        QCOMPARE(chat.memberName, QStringLiteral("<i>رضا</i> مرادی"));

    const OrgHistoryResult searched =
        testsupport::await(panel.service.fetchOrgHistory(std::nullopt, QString(), QStringLiteral("فروش")));
    QVERIFY(!searched.chats.isEmpty());
    for (const OrgChat &chat : searched.chats)
        QVERIFY(chat.title.contains(QStringLiteral("فروش")));
}

// The total comes from the members' counts, so the first page is enough to check it and the long
// history need not be read to its end.
void TestSampleOrg::manyChats()
{
    OrgPanel panel(QString::fromLatin1(SampleOrg::kNegativeWalletPhone));
    const OrgHistoryResult first = testsupport::await(panel.service.fetchOrgHistory(std::nullopt, QString(), QString()));
    qint64 total = 0;
    for (const HistoryMember &m : first.members)
        total += m.chats;
    QCOMPARE(total, SampleOrg::kManyChats);
    QVERIFY(first.next);
}

QTEST_GUILESS_MAIN(TestSampleOrg)
#include "tst_sample_org.moc"
