/*
 * Plays the organisation side of the panel from state kept in memory per phone. The constructor
 * seeds the sample accounts and installRoutes() connects three handlers. GET /org returns view();
 * POST /org runs one action through apply() and, unless it was refused, normally returns a fresh
 * view; /org/history pages through the chats. view() and apply() both call settle() first, which
 * lets requests, terms and pauses catch up with the clock, as no timer does it. Money moves only
 * through walletDelta, on top of the balance that balanceOf reports.
 */
#include "tests/support/sample_org.h"

#include "tests/support/panel_json.h"
#include "tests/support/test_panel_server.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QUrlQuery>

#include <cmath>

namespace testsupport {

namespace {

const QString kChatGptTeam = QStringLiteral("ChatGPT Team");
const QString kClaudeTeam = QStringLiteral("Claude Team");

// What an account of this plan costs for a 30-day term, what each seat costs on top, and how many
// seats it holds. A memberPrice of 0 makes seats free of charge.
struct Plan
{
    const char *id;
    QString productName;
    const char *type;
    qint64 price;
    qint64 memberPrice;
    qint64 seats;
};

const QList<Plan> &plans()
{
    static const QList<Plan> all{{"p-org-gpt", kChatGptTeam, "chatgpt", 4800000, 95000, 5},
                                 {"p-org-claude", kClaudeTeam, "claude", 3900000, 0, 3}};
    return all;
}

// Null for an unknown id. The pointer leads into the static list and so stays valid for the whole
// run.
const Plan *findPlan(const QString &id)
{
    for (const Plan &plan : plans())
        if (id == QLatin1String(plan.id))
            return &plan;
    return nullptr;
}

ScriptedAnswer refused(const QString &message)
{
    return ScriptedAnswer::error(400, message);
}

// Rounds up, so a part of a day counts as a day: 36 hours left give 2. Past times round towards
// zero: 36 hours ago give -1, and 12 hours ago give 0.
qint64 daysUntil(const QDateTime &now, const QDateTime &end)
{
    return qint64(std::ceil(double(now.secsTo(end)) / 86400.0));
}

// Persian and Arabic-Indic digits as ASCII, everything but digits dropped.
QString phoneDigits(const QString &typed)
{
    QString digits;
    for (const QChar c : typed) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            digits.append(c);
        else if (u >= 0x06F0 && u <= 0x06F9)
            digits.append(QChar(u'0' + (u - 0x06F0)));
        else if (u >= 0x0660 && u <= 0x0669)
            digits.append(QChar(u'0' + (u - 0x0660)));
    }
    // Brings the international form to the national one: "+98 912 111 1111" has lost its plus sign
    // and spaces by now, and 989121111111 becomes 09121111111. The length test leaves other
    // numbers that begin with 98 alone.
    if (digits.startsWith(QLatin1String("98")) && digits.size() == 12)
        digits = QLatin1Char('0') + digits.mid(2);
    return digits;
}

QJsonArray textArray(const QStringList &texts)
{
    return QJsonArray::fromStringList(texts);
}

// A conversation path the sample service site serves: /c/ and 36 characters.
QString chatPath(int n)
{
    // The number is written twice in hexadecimal, padded to 8 and 12 places: 26 gives
    // /c/0000001a-0000-4000-8000-00000000001a.
    return QStringLiteral("/c/%1-0000-4000-8000-%2").arg(n, 8, 16, QLatin1Char('0')).arg(n, 12, 16, QLatin1Char('0'));
}

const QStringList &chatTitles()
{
    static const QStringList titles{
        QStringLiteral("گزارش فروش ماهانه"),
        QStringLiteral("پاسخ به ایمیل مشتری"),
        QStringLiteral("ترجمهٔ قرارداد همکاری"),
        QStringLiteral("ایده برای کمپین تبلیغاتی پاییز"),
        QStringLiteral("خلاصهٔ جلسه با تأمین\u200cکننده"),
        QStringLiteral("<b>کد</b> نمونهٔ اتصال به سامانهٔ انبار"),
        QStringLiteral("برنامهٔ آموزشی کارکنان تازه\u200cوارد و فهرست کامل منابع، تمرین\u200cها و آزمون\u200cهای "
                       "هر هفته برای سه ماه نخست همکاری"),
        QStringLiteral("Quarterly report draft"),
        QStringLiteral("بررسی شکایت مشتری"),
        QStringLiteral("متن معرفی محصول تازه"),
    };
    return titles;
}

} // namespace

SampleOrg::SampleOrg(TestPanelServer &server, PhoneOf phoneOf, BalanceOf balanceOf)
    : m_server(server)
    , m_phoneOf(std::move(phoneOf))
    , m_balanceOf(std::move(balanceOf))
{
    seed();
}

// The handlers keep a pointer to this object, so it has to live for as long as the server may call
// them.
void SampleOrg::installRoutes()
{
    m_server.onHandler("GET", QStringLiteral("/org"), [this](const RecordedRequest &r) { return getOrg(r); });
    m_server.onHandler("POST", QStringLiteral("/org"), [this](const RecordedRequest &r) { return postOrg(r); });
    m_server.onHandler("GET", QStringLiteral("/org/history"), [this](const RecordedRequest &r) { return history(r); });
}

// Creates a default state for a phone seen for the first time, so an account without sample data
// still gets an answer.
SampleOrg::State &SampleOrg::state(const QString &phone)
{
    return m_states[phone];
}

// Adds what happened here to the outside balance, which is taken as 0 when no function was given.
// Charges and refunds change only walletDelta; the outside balance is never written.
qint64 SampleOrg::wallet(const QString &phone)
{
    return (m_balanceOf ? m_balanceOf(phone) : 0) + state(phone).walletDelta;
}

int SampleOrg::waitingInvites(const QString &phone)
{
    return int(state(phone).invites.size());
}

// Each step fills the state of one or two phones. For kClosedPhone nothing is set but the flag
// that makes a new application fail.
void SampleOrg::seed()
{
    state(QLatin1String(kClosedPhone)).enabled = false;
    seedOwner();
    seedMember();
    seedApplicants();
    seedNegativeWallet();
    seedSuspended();
}

// Copies the plan's terms into the account, so that a caller can change them for one account, as
// a-102 does with its seats. paidUntil, openSub and reason are left for the caller.
SampleOrg::Account SampleOrg::planAccount(const char *planId, const QString &id, const QString &label,
                                          const QString &status)
{
    // Dereferenced unchecked: planId has to be in plans().
    const Plan &plan = *findPlan(QLatin1String(planId));
    Account account;
    account.id = id;
    account.label = label;
    account.planId = QLatin1String(plan.id);
    account.productName = plan.productName;
    account.type = QLatin1String(plan.type);
    account.status = status;
    account.seats = plan.seats;
    account.price = plan.price;
    account.memberPrice = plan.memberPrice;
    account.requestedAt = m_startedAt;
    return account;
}

// An approved organisation with accounts that are active, expired, requested and rejected, and
// members who are active, invited and declined, one of them nameless.
void SampleOrg::seedOwner()
{
    State &s = state(QLatin1String(kOwnerPhone));
    const QDateTime now = m_startedAt;
    s.org = Org{QStringLiteral("شرکت نوآوران آریا"), QStringLiteral("approved"), std::nullopt, now.addDays(-40),
                QJsonObject{{QStringLiteral("name"), QStringLiteral("شرکت نوآوران آریا")},
                            {QStringLiteral("headcount"), 12}}};
    // m-2 and m-5 have features switched off, and m-5's "retired-feature" is a key that the view's
    // feature list doesn't hold. m-4 has no name, so its "name" key is missing from the view.
    // Inviting m-6 again counts as too soon, because its status is declined.
    s.members = {
        {QStringLiteral("m-1"), QLatin1String(kOwnerPhone), QStringLiteral("مریم کاظمی"), QStringLiteral("active"), true, {}},
        {QStringLiteral("m-2"), QStringLiteral("09121111111"), QStringLiteral("علی رضایی"), QStringLiteral("active"), false,
         {QStringLiteral("images")}},
        {QStringLiteral("m-3"), QStringLiteral("09122222222"), QStringLiteral("سارا نیکو"), QStringLiteral("invited"), false, {}},
        {QStringLiteral("m-4"), QStringLiteral("09123333333"), std::nullopt, QStringLiteral("active"), false, {}},
        {QStringLiteral("m-5"), QStringLiteral("09124444444"), QStringLiteral("<i>رضا</i> مرادی"), QStringLiteral("active"),
         false, {QStringLiteral("voice"), QStringLiteral("retired-feature")}},
        {QStringLiteral("m-6"), QStringLiteral("09125555555"), QStringLiteral("نازنین"), QStringLiteral("declined"), false, {}},
    };

    Account sales = planAccount("p-org-gpt", QStringLiteral("a-101"), QStringLiteral("واحد فروش"), QStringLiteral("active"));
    sales.paidUntil = now.addDays(20);
    sales.openSub = QStringLiteral("s-501");
    // st-3 is revoked but has ten days to run, so it still takes a place: the account shows 3 of 5
    // used.
    sales.members = {
        {QStringLiteral("st-1"), QStringLiteral("m-2"), QStringLiteral("active"), now.addDays(18), true},
        {QStringLiteral("st-2"), QStringLiteral("m-4"), QStringLiteral("active"), now.addDays(2), false},
        {QStringLiteral("st-3"), QStringLiteral("m-5"), QStringLiteral("revoked"), now.addDays(10), false},
    };

    // Ends in two days and is full.
    Account support = planAccount("p-org-claude", QStringLiteral("a-102"), QStringLiteral("پشتیبانی"), QStringLiteral("active"));
    // Overrides the plan's 3 seats; with both seats below in use, addSeat is refused here.
    support.seats = 2;
    support.paidUntil = now.addDays(2);
    support.autoRenew = false;
    support.openSub = QStringLiteral("s-504");
    support.members = {
        {QStringLiteral("st-4"), QStringLiteral("m-1"), QStringLiteral("active"), now.addDays(2), true},
        {QStringLiteral("st-5"), QStringLiteral("m-2"), QStringLiteral("active"), now.addDays(2), true},
    };

    // Its term ended three days ago, but its seat has nine days left. The seat stays paused until
    // the account is renewed, and the next settle() then makes it active again.
    Account archive = planAccount("p-org-gpt", QStringLiteral("a-103"), QStringLiteral("بایگانی"), QStringLiteral("expired"));
    archive.paidUntil = now.addDays(-3);
    archive.openSub = QStringLiteral("s-508");
    archive.members = {{QStringLiteral("st-6"), QStringLiteral("m-2"), QStringLiteral("paused"), now.addDays(9), true}};

    Account design = planAccount("p-org-claude", QStringLiteral("a-104"), QStringLiteral("طراحی"), QStringLiteral("requested"));
    design.requestedAt = now.addYears(10);   // stays requested, so it can be cancelled
    design.autoRenew = true;

    Account refusedAccount = planAccount("p-org-gpt", QStringLiteral("a-105"), QString(), QStringLiteral("rejected"));
    refusedAccount.reason = QStringLiteral("ظرفیت سرویس تکمیل بود؛ مبلغ به کیف پول بازگشت.");
    refusedAccount.autoRenew = false;

    s.accounts = {sales, support, archive, design, refusedAccount};
    // The owner's own organisation is listed too; the page leaves it out.
    s.memberships = {QJsonObject{{QStringLiteral("id"), QStringLiteral("m-1")}, {QStringLiteral("orgName"), s.org->name},
                                 {QStringLiteral("isOwner"), true}}};

    int n = 0;
    const QStringList chatMembers{QStringLiteral("m-2"), QStringLiteral("m-4"), QStringLiteral("m-5"), QStringLiteral("m-1")};
    const QStringList chatAccounts{QStringLiteral("a-101"), QStringLiteral("a-102"), QStringLiteral("a-103")};
    // In each run of seven chats the first four go to m-2 and one each to m-4, m-5 and m-1, which
    // over 120 chats makes 69, 17, 17 and 17. The accounts take turns, 40 chats each.
    for (int i = 0; i < 120; ++i) {
        ++n;
        // Most by the first member, so the chips have different counts.
        const QString memberId = chatMembers.at(i % 7 < 4 ? 0 : (i % 7) - 3);
        // Each chat is five hours older than the one before, so the list runs from newest to
        // oldest, the order in which history() sends it.
        s.chats.append({QStringLiteral("c-%1").arg(n), chatTitles().at(i % chatTitles().size()),
                        now.addSecs(-3600 * 5 * i), memberId, chatAccounts.at(i % 3), chatPath(n)});
    }
}

void SampleOrg::seedMember()
{
    State &s = state(QLatin1String(kMemberPhone));
    s.invites = {QJsonObject{{QStringLiteral("id"), QStringLiteral("m-901")}, {QStringLiteral("orgName"), QStringLiteral("هلدینگ سپهر")}},
                 QJsonObject{{QStringLiteral("id"), QStringLiteral("m-902")},
                             {QStringLiteral("orgName"), QStringLiteral("<b>دفتر</b> طراحی نقش")}}};
    // These seats are ready-made JSON, out of settle()'s reach: their status and end time don't
    // change as time passes.
    const QJsonArray seats{
        QJsonObject{{QStringLiteral("productName"), kChatGptTeam}, {QStringLiteral("status"), QStringLiteral("active")},
                    {QStringLiteral("endAt"), isoUtc(m_startedAt.addDays(18))}},
        QJsonObject{{QStringLiteral("productName"), kClaudeTeam}, {QStringLiteral("status"), QStringLiteral("paused")},
                    {QStringLiteral("endAt"), isoUtc(m_startedAt.addDays(12))}}};
    // Here "denied" holds the labels of the features, whereas a Member's denied list holds their
    // keys. The second membership has empty lists for denied and seats.
    s.memberships = {
        QJsonObject{{QStringLiteral("id"), QStringLiteral("m-801")}, {QStringLiteral("orgName"), QStringLiteral("شرکت نوآوران آریا")},
                    {QStringLiteral("isOwner"), false},
                    {QStringLiteral("denied"), textArray({QStringLiteral("ساخت تصویر"), QStringLiteral("گفتگوی صوتی")})},
                    {QStringLiteral("seats"), seats}},
        QJsonObject{{QStringLiteral("id"), QStringLiteral("m-802")}, {QStringLiteral("orgName"), QStringLiteral("استودیو رنگ")},
                    {QStringLiteral("isOwner"), false}, {QStringLiteral("denied"), QJsonArray()},
                    {QStringLiteral("seats"), QJsonArray()}},
    };
}

void SampleOrg::seedApplicants()
{
    const QJsonObject form{{QStringLiteral("name"), QStringLiteral("بازرگانی مهر")},
                           {QStringLiteral("nationalId"), QStringLiteral("10320654789")},
                           {QStringLiteral("field"), QStringLiteral("پخش مواد غذایی")},
                           {QStringLiteral("city"), QStringLiteral("اصفهان")},
                           {QStringLiteral("contactName"), QStringLiteral("حمید صالحی")},
                           {QStringLiteral("contactRole"), QStringLiteral("مدیر فناوری")},
                           {QStringLiteral("contactTel"), QStringLiteral("03132223344")},
                           {QStringLiteral("headcount"), QStringLiteral("40")},
                           {QStringLiteral("email"), QStringLiteral("it@mehr.example")},
                           {QStringLiteral("website"), QString()},
                           {QStringLiteral("usage"), QStringLiteral("نوشتن گزارش فروش و پاسخ به مشتریان برای چهل نفر")}};
    state(QLatin1String(kPendingPhone)).org =
        Org{QStringLiteral("بازرگانی مهر"), QStringLiteral("pending"), std::nullopt, m_startedAt.addDays(-1), form};
    state(QLatin1String(kPendingPhone)).walletDelta = kMinWallet;

    // A copy, so the pending application's form stays as it is. This one carries headcount as a
    // number instead of text, and a null email.
    QJsonObject rejectedForm = form;
    rejectedForm.insert(QStringLiteral("headcount"), 25);
    rejectedForm.insert(QStringLiteral("email"), QJsonValue::Null);
    state(QLatin1String(kRejectedPhone)).org =
        Org{QStringLiteral("بازرگانی مهر"), QStringLiteral("rejected"),
            QStringLiteral("شناسهٔ ملی با نام شرکت نمی\u200cخواند."), m_startedAt.addDays(-3), rejectedForm};
}

void SampleOrg::seedNegativeWallet()
{
    State &s = state(QLatin1String(kNegativeWalletPhone));
    s.walletDelta = kNegativeWallet;
    s.org = Org{QStringLiteral("کارگاه طراحی نقش"), QStringLiteral("approved"), std::nullopt, m_startedAt.addDays(-90), {}};
    s.members = {
        {QStringLiteral("m-21"), QLatin1String(kNegativeWalletPhone), QStringLiteral("مدیر کارگاه"), QStringLiteral("active"), true, {}},
        {QStringLiteral("m-22"), QStringLiteral("09126666666"), QStringLiteral("پریا"), QStringLiteral("active"), false, {}},
        {QStringLiteral("m-23"), QStringLiteral("09127777777"), QStringLiteral("کاوه"), QStringLiteral("active"), false, {}},
    };
    Account all = planAccount("p-org-gpt", QStringLiteral("a-201"), QStringLiteral("همهٔ طراحان"), QStringLiteral("active"));
    all.paidUntil = m_startedAt.addDays(6);
    all.members = {{QStringLiteral("st-21"), QStringLiteral("m-22"), QStringLiteral("active"), m_startedAt.addDays(6), true},
                   {QStringLiteral("st-22"), QStringLiteral("m-23"), QStringLiteral("active"), m_startedAt.addDays(6), false}};
    Account waiting = planAccount("p-org-claude", QStringLiteral("a-202"), QStringLiteral("در انتظار"), QStringLiteral("requested"));
    // Ten years ahead keeps secsTo(now) negative, so settle() doesn't activate it.
    waiting.requestedAt = m_startedAt.addYears(10);
    s.accounts = {all, waiting};

    const QStringList members{QStringLiteral("m-22"), QStringLiteral("m-23"), QStringLiteral("m-21")};
    s.chats.reserve(kManyChats);
    for (int i = 0; i < kManyChats; ++i) {
        s.chats.append({QStringLiteral("c-%1").arg(i + 1),
                        QStringLiteral("گفتگوی شمارهٔ %1").arg(i + 1), m_startedAt.addSecs(-600 * i),
                        members.at(i % 3), QStringLiteral("a-201"), chatPath(i + 1)});
    }
}

// The seat is seeded as active, but the first settle() pauses it, because the organisation is
// suspended. The account itself keeps its active status.
void SampleOrg::seedSuspended()
{
    State &s = state(QLatin1String(kSuspendedPhone));
    s.walletDelta = 800000;
    s.org = Org{QStringLiteral("آموزشگاه پرنیان"), QStringLiteral("suspended"),
                QStringLiteral("پرداخت معوق؛ با پشتیبانی تماس بگیرید."), m_startedAt.addDays(-60), {}};
    s.members = {
        {QStringLiteral("m-31"), QLatin1String(kSuspendedPhone), QStringLiteral("مدیر آموزشگاه"), QStringLiteral("active"), true, {}},
        {QStringLiteral("m-32"), QStringLiteral("09128888888"), QStringLiteral("بهاره"), QStringLiteral("active"), false, {}},
    };
    Account classes = planAccount("p-org-gpt", QStringLiteral("a-301"), QStringLiteral("کلاس\u200cها"), QStringLiteral("active"));
    classes.paidUntil = m_startedAt.addDays(14);
    classes.members = {{QStringLiteral("st-31"), QStringLiteral("m-32"), QStringLiteral("active"), m_startedAt.addDays(14), true}};
    s.accounts = {classes};
}

// Brings one state up to now. The order matters: a request is first activated, then an ended term
// expires, and the seats follow last from the account's new status. Running it again at once
// changes nothing.
void SampleOrg::settle(State &s)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const bool suspended = s.org && s.org->status == u"suspended";
    for (Account &account : s.accounts) {
        // A request turns active at the first call 20 seconds or more after it was made, and its
        // 30 days run from that call.
        if (account.status == u"requested" && account.requestedAt.secsTo(now) >= 20) {
            account.status = QStringLiteral("active");
            account.paidUntil = now.addDays(30);
        }
        if (account.status == u"active" && account.paidUntil && *account.paidUntil < now)
            account.status = QStringLiteral("expired");
        // Works in both directions: a suspension or expiry pauses active seats, and when the cause
        // is gone the paused ones return. Revoked seats match neither branch and stay revoked.
        const bool pause = suspended || account.status == u"expired";
        for (Seat &seat : account.members) {
            if (pause && seat.status == u"active")
                seat.status = QStringLiteral("paused");
            else if (!pause && seat.status == u"paused")
                seat.status = QStringLiteral("active");
        }
    }
}

// Empty both for a member without a name and for an id that is no longer there, as a removed
// member's seats and chats keep the id.
QString SampleOrg::memberName(const State &s, const QString &memberId) const
{
    for (const Member &member : s.members)
        if (member.id == memberId)
            return member.name.value_or(QString());
    return QString();
}

// Expects a settled state, because it sends the stored status as it is. addSeat also uses its
// "used" count, so the number shown and the limit enforced come from one rule.
QJsonObject SampleOrg::accountJson(const State &s, const Account &account) const
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QJsonArray seats;
    qint64 used = 0;
    for (const Seat &seat : account.members) {
        QString phone;
        for (const Member &member : s.members)
            if (member.id == seat.memberId)
                phone = member.phone;
        // A revoked seat keeps its place until its end time; a seat of another status counts even
        // after that.
        if (seat.status != u"revoked" || seat.endAt > now)
            ++used;
        // daysLeft stops at 0 for a seat, unlike the account's own daysLeft below, which can go
        // negative: a-103 starts at -3.
        seats.append(QJsonObject{{QStringLiteral("id"), seat.id},
                                 {QStringLiteral("memberId"), seat.memberId},
                                 {QStringLiteral("memberName"), memberName(s, seat.memberId)},
                                 {QStringLiteral("phone"), phone},
                                 {QStringLiteral("status"), seat.status},
                                 {QStringLiteral("endAt"), isoUtc(seat.endAt)},
                                 {QStringLiteral("daysLeft"), qMax<qint64>(0, daysUntil(now, seat.endAt))},
                                 {QStringLiteral("autoRenew"), seat.autoRenew}});
    }
    QJsonObject obj{{QStringLiteral("id"), account.id},
                    {QStringLiteral("label"), account.label},
                    {QStringLiteral("productName"), account.productName},
                    {QStringLiteral("type"), account.type},
                    {QStringLiteral("status"), account.status},
                    {QStringLiteral("seats"), account.seats},
                    {QStringLiteral("used"), used},
                    {QStringLiteral("memberPrice"), account.memberPrice},
                    {QStringLiteral("autoRenew"), account.autoRenew},
                    {QStringLiteral("members"), seats}};
    if (account.reason)
        obj.insert(QStringLiteral("reason"), *account.reason);
    if (account.status == u"active" || account.status == u"expired")
        obj.insert(QStringLiteral("renewPrice"), account.price);
    if (account.paidUntil) {
        obj.insert(QStringLiteral("paidUntil"), isoUtc(*account.paidUntil));
        obj.insert(QStringLiteral("daysLeft"), daysUntil(now, *account.paidUntil));
    }
    if (account.openSub)
        obj.insert(QStringLiteral("openSub"), *account.openSub);
    return obj;
}

// Builds the whole page from the state: the part for everybody first, then the application, and
// last the accounts and members, which only an approved or suspended organisation gets.
QJsonObject SampleOrg::view(const QString &phone)
{
    State &s = state(phone);
    // Has to come before any status is read, or an ended term would still show as active and count
    // in the next bill.
    settle(s);
    QJsonObject view{{QStringLiteral("enabled"), s.enabled},
                     {QStringLiteral("minWallet"), kMinWallet},
                     {QStringLiteral("panelFee"), kPanelFee},
                     {QStringLiteral("wallet"), wallet(phone)},
                     {QStringLiteral("termDays"), 30}};
    QJsonArray invites;
    for (const QJsonObject &invite : s.invites)
        invites.append(invite);
    QJsonArray memberships;
    for (const QJsonObject &membership : s.memberships)
        memberships.append(membership);
    view.insert(QStringLiteral("invites"), invites);
    view.insert(QStringLiteral("memberships"), memberships);
    // The prices are for anyone who may apply, not only for owners.
    QJsonArray planList;
    for (const Plan &plan : plans())
        planList.append(QJsonObject{{QStringLiteral("id"), QLatin1String(plan.id)},
                                    {QStringLiteral("productName"), plan.productName},
                                    {QStringLiteral("type"), QLatin1String(plan.type)},
                                    {QStringLiteral("price"), plan.price},
                                    {QStringLiteral("memberPrice"), plan.memberPrice},
                                    {QStringLiteral("seats"), plan.seats}});
    view.insert(QStringLiteral("plans"), planList);
    if (!s.org) {
        view.insert(QStringLiteral("org"), QJsonValue::Null);
        return view;
    }
    view.insert(QStringLiteral("org"),
                QJsonObject{{QStringLiteral("name"), s.org->name},
                            {QStringLiteral("status"), s.org->status},
                            {QStringLiteral("reason"), s.org->reason ? QJsonValue(*s.org->reason) : QJsonValue()},
                            {QStringLiteral("appliedAt"), isoUtc(s.org->appliedAt)},
                            {QStringLiteral("form"), s.org->form}});
    // A pending or rejected application ends here, with its form and reason but no owner's data.
    if (s.org->status != u"approved" && s.org->status != u"suspended")
        return view;
    view.insert(QStringLiteral("features"),
                QJsonArray{QJsonObject{{QStringLiteral("key"), QStringLiteral("images")},
                                       {QStringLiteral("label"), QStringLiteral("ساخت تصویر")},
                                       {QStringLiteral("hint"), QStringLiteral("تصویر از روی متن")}},
                           QJsonObject{{QStringLiteral("key"), QStringLiteral("voice")},
                                       {QStringLiteral("label"), QStringLiteral("گفتگوی صوتی")},
                                       {QStringLiteral("hint"), QStringLiteral("صحبت با صدا به جای نوشتن")}},
                           QJsonObject{{QStringLiteral("key"), QStringLiteral("files")},
                                       {QStringLiteral("label"), QStringLiteral("بارگذاری فایل")},
                                       {QStringLiteral("hint"), QStringLiteral("فرستادن سند و جدول برای بررسی")}}});
    QJsonArray accounts;
    // Sums what the next renewal would take: the account's price if it renews itself, plus
    // memberPrice for each active seat that does. In a-201 only st-21 renews, so if the account
    // does too, that is 4,800,000 + 95,000 = 4,895,000.
    qint64 nextBill = 0;
    for (const Account &account : s.accounts) {
        accounts.append(accountJson(s, account));
        if (account.status != u"active")
            continue;
        if (account.autoRenew)
            nextBill += account.price;
        for (const Seat &seat : account.members)
            if (seat.status == u"active" && seat.autoRenew)
                nextBill += account.memberPrice;
    }
    QJsonArray members;
    for (const Member &member : s.members) {
        // One label for each seat that isn't revoked, with the product name in place of an empty
        // label. m-2 gets three, as its paused seat in a-103 counts too, and m-5 gets none.
        QStringList labels;
        for (const Account &account : s.accounts)
            for (const Seat &seat : account.members)
                if (seat.memberId == member.id && seat.status != u"revoked")
                    labels.append(account.label.isEmpty() ? account.productName : account.label);
        QJsonObject obj{{QStringLiteral("id"), member.id},
                        {QStringLiteral("phone"), member.phone},
                        {QStringLiteral("status"), member.status},
                        {QStringLiteral("isOwner"), member.isOwner},
                        {QStringLiteral("accounts"), textArray(labels)},
                        {QStringLiteral("denied"), textArray(member.denied)}};
        if (member.name)
            obj.insert(QStringLiteral("name"), *member.name);
        members.append(obj);
    }
    view.insert(QStringLiteral("accounts"), accounts);
    view.insert(QStringLiteral("members"), members);
    view.insert(QStringLiteral("nextBill"), nextBill);
    return view;
}

ScriptedAnswer SampleOrg::getOrg(const RecordedRequest &request)
{
    const QString phone = m_phoneOf(request);
    if (phone.isEmpty())
        return invalidSession();
    return okJson(view(phone));
}

// Checks the session, then the body, then runs the action. The view is built after apply() and so
// already shows the action's effect.
ScriptedAnswer SampleOrg::postOrg(const RecordedRequest &request)
{
    const QString phone = m_phoneOf(request);
    if (phone.isEmpty())
        return invalidSession();
    const std::optional<QJsonObject> body = requestBodyObject(request);
    if (!body)
        return badRequest();
    // Filled by the invite action alone; empty after the others, and then left out of the answer.
    QJsonObject invite;
    if (const std::optional<ScriptedAnswer> refusal = apply(phone, *body, invite))
        return *refusal;
    const QString action = body->value(QStringLiteral("action")).toString();
    // The rename has already been carried out; only the answer differs, as it has no "view" key.
    if (action == u"renameAccount" && body->value(QStringLiteral("label")).toString() == QLatin1String(kWrongShapeLabel))
        return okJson(QJsonObject{{QStringLiteral("ok"), true}});
    QJsonObject answer{{QStringLiteral("view"), view(phone)}};
    if (!invite.isEmpty())
        answer.insert(QStringLiteral("invite"), invite);
    ScriptedAnswer reply = okJson(answer);
    // The seat is already restored when the delay is set, so a request handled meanwhile sees the
    // new status.
    if (action == u"restoreSeat")
        reply.delayMs = kSlowActionMs;
    return reply;
}

SampleOrg::Account *SampleOrg::findAccount(State &s, const QString &id)
{
    for (Account &account : s.accounts)
        if (account.id == id)
            return &account;
    return nullptr;
}

// Both pointers are set or both are null, so callers need to test only the seat. The account comes
// along because its price and status decide what may be done with the seat.
std::pair<SampleOrg::Account *, SampleOrg::Seat *> SampleOrg::findSeat(State &s, const QString &id)
{
    for (Account &account : s.accounts)
        for (Seat &seat : account.members)
            if (seat.id == id)
                return {&account, &seat};
    return {nullptr, nullptr};
}

SampleOrg::Member *SampleOrg::findMember(State &s, const QString &id)
{
    for (Member &member : s.members)
        if (member.id == id)
            return &member;
    return nullptr;
}

// Runs one action and returns nothing on success, or the refusal to send. First come the actions
// open to everybody (respond, leave, apply), then a gate for approved organisations, then the
// owner's actions. Where an action costs money, the charge is the last test before the change, so
// a refused action takes nothing.
std::optional<ScriptedAnswer> SampleOrg::apply(const QString &phone, const QJsonObject &body, QJsonObject &invite)
{
    State &s = state(phone);
    settle(s);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString action = body.value(QStringLiteral("action")).toString();
    // A missing key or a value of another type reads as empty text, which then matches no id.
    const auto text = [&body](const char *key) { return body.value(QLatin1String(key)).toString(); };
    // Takes the price if the wallet covers it in full, else changes nothing. A price of 0 goes
    // through even with a negative wallet, as for a seat on p-org-claude.
    const auto charge = [this, &s, &phone](qint64 price) -> bool {
        if (price > 0 && wallet(phone) < price)
            return false;
        s.walletDelta -= price;
        return true;
    };
    const ScriptedAnswer notFound = refused(QStringLiteral("مورد موردنظر پیدا نشد."));
    const ScriptedAnswer poor = refused(QStringLiteral("موجودی کیف پول کافی نیست."));

    // The invite goes whichever way it is answered; only acceptance turns it into a membership,
    // under the same id, which leave can later name. A missing "accept" declines.
    if (action == u"respond") {
        for (qsizetype i = 0; i < s.invites.size(); ++i) {
            if (s.invites.at(i).value(QStringLiteral("id")).toString() != text("memberId"))
                continue;
            const QJsonObject taken = s.invites.takeAt(i);
            if (body.value(QStringLiteral("accept")).toBool())
                s.memberships.append(QJsonObject{{QStringLiteral("id"), taken.value(QStringLiteral("id"))},
                                                 {QStringLiteral("orgName"), taken.value(QStringLiteral("orgName"))},
                                                 {QStringLiteral("isOwner"), false},
                                                 {QStringLiteral("denied"), QJsonArray()},
                                                 {QStringLiteral("seats"), QJsonArray()}});
            return std::nullopt;
        }
        return notFound;
    }
    if (action == u"leave") {
        for (qsizetype i = 0; i < s.memberships.size(); ++i) {
            if (s.memberships.at(i).value(QStringLiteral("id")).toString() == text("memberId")) {
                s.memberships.removeAt(i);
                return std::nullopt;
            }
        }
        return notFound;
    }
    if (action == u"apply") {
        if (!s.enabled)
            return refused(QStringLiteral("ثبت درخواست پنل سازمانی فعلاً ممکن نیست."));
        // Only a rejected application can be replaced. The new one starts as pending, without the
        // old reason.
        if (s.org && s.org->status != u"rejected")
            return refused(QStringLiteral("درخواست شما پیش\u200cتر ثبت شده است."));
        // The wallet has to hold kMinWallet, but nothing is taken from it.
        if (wallet(phone) < kMinWallet)
            return poor;
        const QJsonObject data = body.value(QStringLiteral("data")).toObject();
        s.org = Org{data.value(QStringLiteral("name")).toString(), QStringLiteral("pending"), std::nullopt, now, data};
        return std::nullopt;
    }

    // Everything below is the owner's.
    if (!s.org || (s.org->status != u"approved" && s.org->status != u"suspended"))
        return refused(QStringLiteral("پنل سازمانی شما فعال نیست."));
    // Suspended passed the test above so that it gets its own text. From here on the organisation
    // is approved.
    if (s.org->status == u"suspended")
        return refused(QStringLiteral("پنل سازمان شما معلق است."));

    if (action == u"invite") {
        qint64 invited = 0, already = 0, tooSoon = 0;
        QJsonArray bad;
        for (const QJsonValue &item : body.value(QStringLiteral("people")).toArray()) {
            const QJsonObject person = item.toObject();
            const QString typed = person.value(QStringLiteral("phone")).toString();
            // Member phones are compared in this form, so a number typed with Persian digits or
            // +98 still finds its member.
            const QString digits = phoneDigits(typed);
            // 09 and nine more digits, 11 in all. A number that fails goes back as it was typed,
            // not as the stripped digits.
            if (!QRegularExpression(QStringLiteral("^09\\d{9}$")).match(digits).hasMatch()) {
                bad.append(typed);
                continue;
            }
            // Also finds someone added earlier in the same request: a new number given twice
            // counts once as invited and once as already there.
            Member *known = nullptr;
            for (Member &member : s.members)
                if (member.phone == digits)
                    known = &member;
            if (known && known->status == u"declined") {
                ++tooSoon;
            } else if (known) {
                ++already;
            } else {
                const QString name = person.value(QStringLiteral("name")).toString();
                s.members.append({QStringLiteral("m-%1").arg(++m_nextId), digits,
                                  name.isEmpty() ? std::nullopt : std::optional<QString>(name),
                                  QStringLiteral("invited"), false, {}});
                ++invited;
            }
        }
        invite = QJsonObject{{QStringLiteral("invited"), invited}, {QStringLiteral("already"), already},
                             {QStringLiteral("tooSoon"), tooSoon}, {QStringLiteral("bad"), bad}};
        return std::nullopt;
    }
    if (action == u"removeMember" || action == u"renameMember" || action == u"setFeatures") {
        Member *member = findMember(s, text("memberId"));
        if (!member)
            return notFound;
        if (action == u"removeMember") {
            if (member->isOwner)
                return refused(QStringLiteral("مالک سازمان را نمی\u200cتوان حذف کرد."));
            // A copy, because removing the member destroys the one that the pointer leads to.
            const QString id = member->id;
            s.members.removeIf([&id](const Member &m) { return m.id == id; });
            // The seats' capacity stays taken to their end.
            for (Account &account : s.accounts)
                for (Seat &seat : account.members)
                    if (seat.memberId == id)
                        seat.status = QStringLiteral("revoked");
        } else if (action == u"renameMember") {
            const QString name = text("name");
            member->name = name.isEmpty() ? std::nullopt : std::optional<QString>(name);
        } else {
            // Replaces the old list, it doesn't add to it; an empty or missing "denied" allows
            // everything again.
            QStringList denied;
            for (const QJsonValue &key : body.value(QStringLiteral("denied")).toArray())
                denied.append(key.toString());
            // With "all" the same list goes to everyone but the owner; the member named in the
            // request gets it in either case.
            if (body.value(QStringLiteral("all")).toBool()) {
                for (Member &m : s.members)
                    if (!m.isOwner)
                        m.denied = denied;
            }
            member->denied = denied;
        }
        return std::nullopt;
    }
    if (action == u"requestAccount") {
        const Plan *plan = findPlan(text("planId"));
        if (!plan)
            return notFound;
        Account account = planAccount(plan->id, QStringLiteral("a-%1").arg(++m_nextId), text("label"),
                                      QStringLiteral("requested"));
        account.requestedAt = now;
        // The plans are told apart by their seats: p-org-gpt has 5, so it opens s-502, and
        // p-org-claude with 3 opens s-504.
        account.openSub = plan->seats == 5 ? QStringLiteral("s-502") : QStringLiteral("s-504");
        // Paid when requested, not when activated; cancelRequest gives the price back.
        if (!charge(account.price))
            return poor;
        s.accounts.append(account);
        return std::nullopt;
    }
    if (action == u"renewAccount" || action == u"renameAccount" || action == u"autoRenewAccount"
        || action == u"cancelRequest" || action == u"addSeat") {
        Account *account = findAccount(s, text("accountId"));
        if (!account)
            return notFound;
        if (action == u"renewAccount") {
            if (account->status != u"active" && account->status != u"expired")
                return refused(QStringLiteral("این اکانت تمدید نمی\u200cشود."));
            if (!charge(account->price))
                return poor;
            const bool expired = account->status == u"expired";
            // An expired account gets 30 days from now, a running one 30 days on top of its end:
            // with 20 days left it then has 50. Paused seats come back when the view settles.
            account->paidUntil = expired ? now.addDays(30) : account->paidUntil.value_or(now).addDays(30);
            account->status = QStringLiteral("active");
        } else if (action == u"renameAccount") {
            account->label = text("label");
        } else if (action == u"autoRenewAccount") {
            account->autoRenew = body.value(QStringLiteral("on")).toBool();
        } else if (action == u"cancelRequest") {
            // settle() ran at the start, so a request older than 20 seconds is active by now and
            // can't be cancelled or refunded.
            if (account->status != u"requested")
                return refused(QStringLiteral("این درخواست دیگر لغو نمی\u200cشود."));
            s.walletDelta += account->price;
            const QString id = account->id;
            s.accounts.removeIf([&id](const Account &a) { return a.id == id; });
        } else {
            const QJsonObject shown = accountJson(s, *account);
            // The limit is tested before the member and the wallet, so a full account gives its
            // own text whatever else is wrong.
            if (shown.value(QStringLiteral("used")).toInteger() >= account->seats)
                return refused(QString::fromUtf8(kFullAccountText));
            if (!findMember(s, text("memberId")))
                return notFound;
            if (!charge(account->memberPrice))
                return poor;
            // The seat has its own 30 days from now, whatever is left of the account's term.
            account->members.append({QStringLiteral("st-%1").arg(++m_nextId), text("memberId"),
                                     QStringLiteral("active"), now.addDays(30), true});
        }
        return std::nullopt;
    }
    if (action == u"extendSeat" || action == u"autoRenewSeat" || action == u"revokeSeat" || action == u"restoreSeat") {
        const auto [account, seat] = findSeat(s, text("seatId"));
        if (!seat)
            return notFound;
        if (action == u"extendSeat") {
            if (!charge(account->memberPrice))
                return poor;
            // Extends from the later of its end and now: 18 days left become 48, and a seat that
            // ended last week gets 30 days from now.
            seat->endAt = (seat->endAt > now ? seat->endAt : now).addDays(30);
        } else if (action == u"autoRenewSeat") {
            seat->autoRenew = body.value(QStringLiteral("on")).toBool();
        } else if (action == u"revokeSeat") {
            // endAt stays, so the seat counts as used until then and can be restored without a
            // charge.
            seat->status = QStringLiteral("revoked");
        } else {
            if (account->status != u"active" || seat->endAt <= now)
                return refused(QStringLiteral("این دسترسی دیگر برقرار نمی\u200cشود."));
            seat->status = QStringLiteral("active");
        }
        return std::nullopt;
    }
    return badRequest();
}

// Sends one page of chats, filtered by member and by title text, with the id to continue from.
// Only an approved organisation gets it; a suspended one is refused, although it still has its
// view.
ScriptedAnswer SampleOrg::history(const RecordedRequest &request)
{
    const QString phone = m_phoneOf(request);
    if (phone.isEmpty())
        return invalidSession();
    State &s = state(phone);
    if (!s.org || s.org->status != u"approved")
        return refused(QStringLiteral("پنل سازمانی شما فعال نیست."));
    // Decoded in full, so that a percent sign in the search text arrives as "%" and not as "%25".
    const QString memberId = request.query.queryItemValue(QStringLiteral("memberId"), QUrl::FullyDecoded);
    const QString query = request.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
    const QString after = request.query.queryItemValue(QStringLiteral("after"), QUrl::FullyDecoded);

    // Counts every chat before the filters apply, so the numbers beside the members don't change
    // with the search.
    QHash<QString, qint64> counts;
    for (const Chat &chat : s.chats)
        ++counts[chat.memberId];
    QJsonArray members;
    for (const Member &member : s.members) {
        // Only active members are offered, with the phone standing in for a missing name.
        if (member.status == u"active")
            members.append(QJsonObject{{QStringLiteral("id"), member.id},
                                       {QStringLiteral("name"), member.name.value_or(member.phone)},
                                       {QStringLiteral("chats"), counts.value(member.id)}});
    }

    QJsonArray chats;
    // A page starts after the chat named by "after", which is skipped itself. An id not in the
    // list never starts the page: the answer has no chats and a null next.
    bool started = after.isEmpty();
    std::optional<QString> next;
    for (const Chat &chat : s.chats) {
        if (!started) {
            started = chat.id == after;
            continue;
        }
        if (!memberId.isEmpty() && chat.memberId != memberId)
            continue;
        if (!query.isEmpty() && !chat.title.contains(query, Qt::CaseInsensitive))
            continue;
        // Tested only when another matching chat turns up, so next is set just when there is more.
        // If the matches end exactly at the page size, next is null.
        if (chats.size() == kHistoryPageSize) {
            next = chats.last().toObject().value(QStringLiteral("id")).toString();
            break;
        }
        const Account *account = nullptr;
        for (const Account &a : s.accounts)
            if (a.id == chat.accountId)
                account = &a;
        QJsonObject row{{QStringLiteral("id"), chat.id},
                        {QStringLiteral("title"), chat.title},
                        {QStringLiteral("at"), isoUtc(chat.at)},
                        {QStringLiteral("memberName"), memberName(s, chat.memberId)},
                        {QStringLiteral("accountLabel"), account ? account->label : QString()},
                        {QStringLiteral("path"), chat.path}};
        if (account && account->openSub)
            row.insert(QStringLiteral("openSub"), *account->openSub);
        chats.append(row);
    }
    return okJson(QJsonObject{{QStringLiteral("chats"), chats},
                              {QStringLiteral("next"), next ? QJsonValue(*next) : QJsonValue()},
                              {QStringLiteral("members"), members}});
}

} // namespace testsupport
