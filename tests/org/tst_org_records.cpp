// The organisation view as the panel sends it, read by its lenient rules
// (fail, default or skip, field by field), and the seventeen action bodies
// byte for byte, keys in the panel's order.

#include "client/core/api_error.h"
#include "client/org/org_actions.h"
#include "client/org/org_history.h"
#include "client/org/org_view.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <QTest>

#include <functional>

using namespace tarovel;

namespace {

const QString kNone = QStringLiteral("<none>");

// Turns a fixture into the value a reader receives, keeping the top-level kind, so a list stays a
// list. A typo in the JSON aborts the run through qFatal; otherwise a broken fixture could be
// mistaken for a reader's result.
QJsonValue parse(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture: %s", json.constData());
    return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
}

// For readers that take an object. toObject() gives an empty object when the fixture is a list, so
// a fixture testing the top-level kind has to go through parse() instead.
QJsonObject object(const QByteArray &json)
{
    return parse(json).toObject();
}

// The quotes separate a present but empty text, printed as two quote marks, from an absent one.
QString opt(const std::optional<QString> &text)
{
    return text ? QLatin1Char('"') + *text + QLatin1Char('"') : kNone;
}

QString opt(const std::optional<qint64> &number)
{
    return number ? QString::number(*number) : kNone;
}

QString opt(const std::optional<QDateTime> &at)
{
    return at ? at->toUTC().toString(Qt::ISODate) : kNone;
}

QString yes(bool value)
{
    return value ? QStringLiteral("y") : QStringLiteral("n");
}

// Nothing is escaped and an empty entry prints as nothing: the trailing comma in [a,7,] is a
// third, empty text. A list holding one empty text prints like an empty list, so a row about empty
// entries needs a neighbour in the list.
QString list(const QStringList &texts)
{
    return QLatin1Char('[') + texts.join(QLatin1Char(',')) + QLatin1Char(']');
}

// Describes the records in list order and joins them through list(). The number of entries shows
// in the dump, so an element that should have been skipped but was read as a default record
// changes the text.
template <typename Record, typename Describe>
QString all(const QList<Record> &records, Describe describe)
{
    QStringList out;
    for (const Record &record : records)
        out << describe(record);
    return list(out);
}

// id:memberId:memberName:phone:status:endAt:daysLeft:autoRenew
QString describeSeat(const OrgSeat &s)
{
    // The text fields are plain strings here, the end date included, so a missing one leaves
    // nothing between its colons. A seat with only a status of gone prints as ::::gone::0:n.
    return QStringList{s.id, s.memberId, s.memberName, s.phone, s.status, s.endAt, QString::number(s.daysLeft),
                       yes(s.autoRenew)}
        .join(QLatin1Char(':'));
}

// id:label:productName:type:icon:status:reason:seats:used:renewPrice:memberPrice:paidUntil:daysLeft:autoRenew:openSub:members
QString describeAccount(const OrgAccount &a)
{
    // The opt() calls mark the fields whose absence must stay visible; seats, used and memberPrice
    // print 0 instead. paidUntil is optional text, not a date, so it comes out quoted and exactly
    // as stored, offset included.
    return QStringList{a.id, a.label, a.productName, a.type, opt(a.icon), a.status, opt(a.reason),
                       QString::number(a.seats), QString::number(a.used), opt(a.renewPrice),
                       QString::number(a.memberPrice), opt(a.paidUntil), opt(a.daysLeft), yes(a.autoRenew),
                       opt(a.openSub), all(a.members, describeSeat)}
        .join(QLatin1Char(':'));
}

// id:productName:type:icon:price:memberPrice:seats
QString describePlan(const OrgPlan &p)
{
    return QStringList{p.id, p.productName, p.type, opt(p.icon), QString::number(p.price),
                       QString::number(p.memberPrice), QString::number(p.seats)}
        .join(QLatin1Char(':'));
}

// id:phone:name:status:isOwner:accounts:denied
QString describeMember(const OrgMember &m)
{
    // Only the name is optional, hence quoted when present; a missing phone or status leaves an
    // empty slot.
    return QStringList{m.id, m.phone, opt(m.name), m.status, yes(m.isOwner), list(m.accounts), list(m.denied)}
        .join(QLatin1Char(':'));
}

// id:orgName:isOwner:denied:seats(productName/status/endAt)
QString describeMembership(const OrgMembership &m)
{
    const QString seats = all(m.seats, [](const MembershipSeat &s) {
        return QStringList{s.productName, s.status, opt(s.endAt)}.join(QLatin1Char('/'));
    });
    return QStringList{m.id, m.orgName, yes(m.isOwner), list(m.denied), seats}.join(QLatin1Char(':'));
}

// name:status:reason:appliedAt:form
QString describeInfo(const OrgInfo &info)
{
    // QJsonObject keeps its keys sorted, so the form prints alphabetically whatever order it was
    // sent in: headcount then email comes out as email then headcount.
    return QStringList{info.name, info.status, opt(info.reason), opt(info.appliedAt),
                       QString::fromUtf8(QJsonDocument(info.form).toJson(QJsonDocument::Compact))}
        .join(QLatin1Char(':'));
}

// enabled|minWallet|panelFee|wallet|termDays|org|features|plans|accounts|members|nextBill|invites|memberships
QString describeView(const OrgView &v)
{
    // Bars part the top-level fields, colons the fields of a record and slashes those of the
    // smallest records. Adding or moving a field here means changing kEmptyView and the expected
    // text of the rows that spell out a whole view.
    return QStringList{yes(v.enabled), QString::number(v.minWallet), QString::number(v.panelFee),
                       QString::number(v.wallet), QString::number(v.termDays),
                       v.org ? describeInfo(*v.org) : kNone,
                       all(v.features, [](const OrgFeature &f) { return f.key + u'/' + f.label + u'/' + f.hint; }),
                       all(v.plans, describePlan), all(v.accounts, describeAccount), all(v.members, describeMember),
                       QString::number(v.nextBill),
                       all(v.invites, [](const OrgInvite &i) { return i.id + u'/' + i.orgName; }),
                       all(v.memberships, describeMembership)}
        .join(QLatin1Char('|'));
}

QString describeInvite(const std::optional<InviteResult> &r)
{
    // No invite result at all must differ from one whose counts are all zero, which prints as
    // 0/0/0/0.
    if (!r)
        return kNone;
    return QStringLiteral("%1/%2/%3/%4").arg(r->invited).arg(r->already).arg(r->tooSoon).arg(r->bad);
}

QString describeChat(const OrgChat &c)
{
    return QStringList{c.title, opt(c.at), c.memberName, c.accountLabel, opt(c.openSub), c.path}.join(QLatin1Char(':'));
}

QString describeHistory(const OrgHistoryResult &r)
{
    return all(r.chats, describeChat) + u'|' + opt(r.next) + u'|'
        + all(r.members, [](const HistoryMember &m) { return m.id + u'/' + m.name + u'/' + QString::number(m.chats); });
}

// The dump of a default OrgView, in the field order of describeView(): not enabled, four zero
// figures, no org, four empty lists, a next bill of 0 and two more empty lists.
const QString kEmptyView = QStringLiteral("n|0|0|0|0|<none>|[]|[]|[]|[]|0|[]|[]");

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to fill its rows, so the two names of a pair must change together. The readers are checked
// by flattening their records to one line of text and comparing that with the row; the action
// bodies are compared as bytes.
class TestOrgRecords : public QObject
{
    Q_OBJECT

private slots:
    void readView_data();
    void readView();
    void readAccount_data();
    void readAccount();
    void readRecords_data();
    void readRecords();
    void readFails_data();
    void readFails();
    void readActionResult_data();
    void readActionResult();
    void readHistory_data();
    void readHistory();
    void bodies_data();
    void bodies();
    void formText_data();
    void formText();
};

// The rows cover defaults, conversion and skipping. Input that must be refused is in
// readFails_data().
void TestOrgRecords::readView_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << QByteArray("{}") << kEmptyView;
    QTest::newRow("nulls read as absent")
        << QByteArray(R"({"enabled":null,"minWallet":null,"panelFee":null,"wallet":null,"termDays":null,"org":null,)"
                      R"("features":null,"plans":null,"accounts":null,"members":null,"nextBill":null,"invites":null,"memberships":null})")
        << kEmptyView;
    // Fractions are cut toward zero: -9999999999.9 gives -9999999999, where rounding down would
    // give -10000000000. The next bill is the largest qint64; passing it through a double would
    // turn it into 2^63, a value readFails_data() expects to be refused.
    QTest::newRow("figures, fractions cut, past 32 bits")
        << QByteArray(R"({"enabled":true,"minWallet":500000,"panelFee":1200.7,"wallet":-9999999999.9,"termDays":30,"nextBill":9223372036854775807})")
        << "y|500000|1200|-9999999999|30|<none>|[]|[]|[]|[]|9223372036854775807|[]|[]";
    // -2^63 is still in range, so the lower bound is inclusive. A reader that checked the size of
    // the number without its sign would refuse it.
    QTest::newRow("the lowest 64-bit number") << QByteArray(R"({"wallet":-9223372036854775808})")
                                              << "n|0|0|-9223372036854775808|0|<none>|[]|[]|[]|[]|0|[]|[]";
    QTest::newRow("enabled only for true") << QByteArray(R"({"enabled":"true"})") << kEmptyView;
    // An org of the wrong kind counts as no org and does not fail the view. This and the next two
    // rows differ in that from the lists, where a wrong kind is an error.
    QTest::newRow("org as text") << QByteArray(R"({"org":"acme"})") << kEmptyView;
    QTest::newRow("org as list") << QByteArray(R"({"org":[{"name":"acme"}]})") << kEmptyView;
    QTest::newRow("org as number") << QByteArray(R"({"org":5})") << kEmptyView;
    QTest::newRow("org defaults") << QByteArray(R"({"org":{}})")
                                  << "n|0|0|0|0|::<none>:<none>:{}|[]|[]|[]|[]|0|[]|[]";
    // The null under email stays in the form as a null; it is not dropped like an absent key.
    QTest::newRow("org with every field")
        << QByteArray(R"({"org":{"name":"آریا","status":"rejected","reason":"مدارک ناقص","appliedAt":"2025-03-01T10:00:00Z","form":{"headcount":25,"email":null}}})")
        << R"(n|0|0|0|0|آریا:rejected:"مدارک ناقص":2025-03-01T10:00:00Z:{"email":null,"headcount":25}|[]|[]|[]|[]|0|[]|[])";
    QTest::newRow("org status kept as received, name by its text form")
        << QByteArray(R"({"org":{"name":12,"status":"frozen","appliedAt":"not a date"}})")
        << "n|0|0|0|0|12:frozen:<none>:<none>:{}|[]|[]|[]|[]|0|[]|[]";
    QTest::newRow("a numeric applied date goes through its text, which is no date")
        << QByteArray(R"({"org":{"appliedAt":20250301}})") << "n|0|0|0|0|::<none>:<none>:{}|[]|[]|[]|[]|0|[]|[]";
    // The expected instant is worked out at run time from the same local time, so the row holds in
    // any zone. On a machine at +03:30, 10:00 becomes 06:30Z.
    QTest::newRow("a date without a zone is local time")
        << QByteArray(R"({"org":{"appliedAt":"2025-03-01T10:00:00"}})")
        << "n|0|0|0|0|::<none>:" + QDateTime(QDate(2025, 3, 1), QTime(10, 0)).toUTC().toString(Qt::ISODate)
               + ":{}|[]|[]|[]|[]|0|[]|[]";
    // Of the five elements only the object becomes an account. The number, the text, the null and
    // the empty list are passed over without an error and leave no default record behind.
    QTest::newRow("accounts: a number skipped, one object read")
        << QByteArray(R"({"accounts":[3,{"id":"a1"},"x",null,[]]})")
        << "n|0|0|0|0|<none>|[]|[]|[a1::::<none>::<none>:0:0:<none>:0:<none>:<none>:n:<none>:[]]|[]|0|[]|[]";
    // Keys and ids sent as numbers become text, so key 7 with no label or hint prints as 7// and
    // invite 2 as 2/. The member price 95000.9 is cut to 95000.
    QTest::newRow("lists in order")
        << QByteArray(R"({"features":[{"key":"images","label":"تصویر","hint":"ساخت تصویر"},{"key":7}],)"
                      R"("invites":[{"id":"m1","orgName":"آریا"},{"id":2}],)"
                      R"("plans":[{"id":"p1","productName":"ChatGPT","type":"chatgpt","icon":"<svg/>","price":4800000,"memberPrice":95000.9,"seats":5}]})")
        << "n|0|0|0|0|<none>|[images/تصویر/ساخت تصویر,7//]|[p1:ChatGPT:chatgpt:\"<svg/>\":4800000:95000:5]|[]|[]|0|[m1/آریا,2/]|[]";
}

// Comparing the dump of the whole view also checks the fields a row does not mention, which must
// keep their defaults.
void TestOrgRecords::readView()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    QCOMPARE(describeView(readOrgView(object(json))), expected);
}

// Calls the account reader directly, so a row needs no view around it.
void TestOrgRecords::readAccount_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected");

    QTest::newRow("defaults") << QByteArray("{}") << "::::<none>::<none>:0:0:<none>:0:<none>:<none>:n:<none>:[]";
    QTest::newRow("renew price cut, absent member price 0")
        << QByteArray(R"({"id":"a1","renewPrice":1200.7})") << "a1::::<none>::<none>:0:0:1200:0:<none>:<none>:n:<none>:[]";
    // Days left may be negative and are cut toward zero, -2.5 to -2. The 5 among the members is
    // skipped, while the object after it becomes a seat with only its status set. Paid-until keeps
    // its +03:30 offset instead of being moved to UTC.
    QTest::newRow("every field")
        << QByteArray(R"({"id":"a1","label":"فروش","productName":"ChatGPT Team","type":"chatgpt","icon":"<svg/>","status":"active",)"
                      R"("reason":null,"seats":5,"used":3,"renewPrice":4800000,"memberPrice":95000,"paidUntil":"2025-04-01T00:00:00+03:30",)"
                      R"("daysLeft":-2.5,"autoRenew":true,"openSub":"s-501","members":[)"
                      R"({"id":"st1","memberId":"m1","memberName":"علی","phone":"09121111111","status":"paused","endAt":"2025-04-10","daysLeft":12,"autoRenew":true},)"
                      R"(5,{"status":"gone"}]})")
        << "a1:فروش:ChatGPT Team:chatgpt:\"<svg/>\":active:<none>:5:3:4800000:95000:\"2025-04-01T00:00:00+03:30\":-2:y:\"s-501\":"
           "[st1:m1:علی:09121111111:paused:2025-04-10:12:y,::::gone::0:n]";
    QTest::newRow("paid-until kept exactly, not parsed") << QByteArray(R"({"paidUntil":"فردا"})")
                                                         << "::::<none>::<none>:0:0:<none>:0:\"فردا\":<none>:n:<none>:[]";
    // The phone must come out with all its digits and no exponent. autoRenew follows the same rule
    // as enabled: only a JSON true counts, so the text yes reads as false.
    QTest::newRow("seat end date and phone by their text form")
        << QByteArray(R"({"members":[{"phone":9121111111,"endAt":20250410,"autoRenew":"yes"}]})")
        << "::::<none>::<none>:0:0:<none>:0:<none>:<none>:n:<none>:[:::9121111111::20250410:0:n]";
}

void TestOrgRecords::readAccount()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    QCOMPARE(describeAccount(readOrgAccount(object(json))), expected);
}

// The record column names the reader and the describer that readRecords() picks for the row.
void TestOrgRecords::readRecords_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected");

    QTest::newRow("member defaults") << "member" << QByteArray("{}") << "::<none>::n:[]:[]";
    QTest::newRow("member owner given as text reads false")
        << "member" << QByteArray(R"({"id":"m1","isOwner":"true"})") << "m1::<none>::n:[]:[]";
    // Lists of texts keep all their elements, unlike lists of records, which skip what is not an
    // object: 7 and true become their text and null becomes an empty text, seen as the trailing
    // comma.
    QTest::newRow("member lists by the text rule")
        << "member" << QByteArray(R"({"id":"m1","phone":"0912","name":"علی","status":"invited","isOwner":true,"accounts":["فروش",7,null],"denied":["images",true]})")
        << "m1:0912:\"علی\":invited:y:[فروش,7,]:[images,true]";
    QTest::newRow("plan defaults") << "plan" << QByteArray("{}") << ":::<none>:0:0:0";
    QTest::newRow("membership with seats")
        << "membership"
        << QByteArray(R"({"id":"m9","orgName":"آریا","isOwner":false,"denied":["voice"],"seats":[{"productName":"Claude","status":"paused","endAt":"2025-05-01T12:00:00Z"},1,{"endAt":"soon"}]})")
        << "m9:آریا:n:[voice]:[Claude/paused/2025-05-01T12:00:00Z,//<none>]";
    QTest::newRow("membership defaults") << "membership" << QByteArray("{}") << "::n:[]:[]";
}

void TestOrgRecords::readRecords()
{
    QFETCH(QString, record);
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    const QJsonObject obj = object(json);
    // Any record name other than member and plan falls through to the membership reader, so a new
    // kind of record needs its own branch here.
    if (record == u"member")
        QCOMPARE(describeMember(readOrgMember(obj)), expected);
    else if (record == u"plan")
        QCOMPARE(describePlan(readOrgPlan(obj)), expected);
    else
        QCOMPARE(describeMembership(readOrgMembership(obj)), expected);
}

// Each row spoils a single value and leaves the rest of the view absent, so the failure can only
// come from that value. Several lie deep inside, which shows that one bad account, seat or member
// fails the whole view and is not skipped.
void TestOrgRecords::readFails_data()
{
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("plan price as text") << QByteArray(R"({"plans":[{"price":"100"}]})");
    QTest::newRow("wallet as bool") << QByteArray(R"({"wallet":true})");
    // One more than the largest qint64, so the smallest whole number that must be refused at the
    // upper end.
    QTest::newRow("wallet at 2^63") << QByteArray(R"({"wallet":9223372036854775808})");
    QTest::newRow("wallet far past 64 bits") << QByteArray(R"({"wallet":1e300})");
    // -1e19 lies below -2^63, about -9.22e18, the lowest number readView_data() accepts.
    QTest::newRow("wallet far below 64 bits") << QByteArray(R"({"wallet":-1e19})");
    QTest::newRow("renew price past 64 bits") << QByteArray(R"({"accounts":[{"renewPrice":1e20}]})");
    QTest::newRow("seat days as text") << QByteArray(R"({"accounts":[{"members":[{"daysLeft":"3"}]}]})");
    // A list field may be absent or null, but any other kind that is not a list is an error, even
    // an object that looks like a single element.
    QTest::newRow("accounts as object") << QByteArray(R"({"accounts":{"id":"a1"}})");
    QTest::newRow("accounts as text") << QByteArray(R"({"accounts":"none"})");
    QTest::newRow("account seats list as number") << QByteArray(R"({"accounts":[{"members":3}]})");
    QTest::newRow("icon as number") << QByteArray(R"({"plans":[{"icon":5}]})");
    // Paid-until must be text or absent. The seat end date is looser: the same sort of number
    // there is taken by its text form.
    QTest::newRow("paid-until as number") << QByteArray(R"({"accounts":[{"paidUntil":20250401}]})");
    QTest::newRow("open subscription as number") << QByteArray(R"({"accounts":[{"openSub":501}]})");
    QTest::newRow("reason as list") << QByteArray(R"({"org":{"reason":["x"]}})");
    // The form is strict although the org around it is lenient: text in place of the org reads as
    // no org, text in place of its form fails.
    QTest::newRow("form as text") << QByteArray(R"({"org":{"form":"x"}})");
    QTest::newRow("form as list") << QByteArray(R"({"org":{"form":[]}})");
    QTest::newRow("member name as number") << QByteArray(R"({"members":[{"name":5}]})");
    QTest::newRow("denied as text") << QByteArray(R"({"members":[{"denied":"images"}]})");
    QTest::newRow("membership seats as object") << QByteArray(R"({"memberships":[{"seats":{}}]})");
}

// Only FormatError passes. Broken JSON cannot pass by accident, as parse() aborts before the
// reader is called.
void TestOrgRecords::readFails()
{
    QFETCH(QByteArray, json);
    QVERIFY_THROWS_EXCEPTION(FormatError, readOrgView(object(json)));
}

void TestOrgRecords::readActionResult_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("view");   // empty: the read fails
    QTest::addColumn<QString>("invite");

    QTest::newRow("view alone") << QByteArray(R"({"view":{}})") << kEmptyView << kNone;
    // The bad count is the length of the list, whatever its elements are: one text and one object
    // give 2. The counts that are not sent read as 0.
    QTest::newRow("invite with only a bad list")
        << QByteArray(R"({"view":{},"invite":{"bad":["0912",{"phone":"x"}]}})") << kEmptyView << "0/0/0/2";
    // The fraction is cut, 1.9 to 1, and a null bad list counts as 0. The wallet of 5 shows that
    // view and invite are read from the same answer.
    QTest::newRow("every count")
        << QByteArray(R"({"view":{"wallet":5},"invite":{"invited":3,"already":1.9,"tooSoon":2,"bad":null}})")
        << "n|0|0|5|0|<none>|[]|[]|[]|[]|0|[]|[]" << "3/1/2/0";
    // An invite that is not an object reads as no invite. Once it is an object its fields are
    // strict, as the failing rows below show.
    QTest::newRow("invite as number") << QByteArray(R"({"view":{},"invite":5})") << kEmptyView << kNone;
    QTest::newRow("invite as list") << QByteArray(R"({"view":{},"invite":[1]})") << kEmptyView << kNone;
    QTest::newRow("bad as object fails") << QByteArray(R"({"view":{},"invite":{"bad":{}}})") << QString() << QString();
    QTest::newRow("bad as number fails") << QByteArray(R"({"view":{},"invite":{"bad":2}})") << QString() << QString();
    QTest::newRow("invited as text fails") << QByteArray(R"({"view":{},"invite":{"invited":"3"}})") << QString() << QString();
    // The view is required: missing, null or a list all fail, while an empty object is enough, as
    // in the first row.
    QTest::newRow("no view") << QByteArray(R"({"ok":true})") << QString() << QString();
    QTest::newRow("view null") << QByteArray(R"({"view":null})") << QString() << QString();
    QTest::newRow("view as list") << QByteArray(R"({"view":[]})") << QString() << QString();
    QTest::newRow("answer a list") << QByteArray(R"([{"view":{}}])") << QString() << QString();
    QTest::newRow("a bad view") << QByteArray(R"({"view":{"minWallet":"x"}})") << QString() << QString();
}

void TestOrgRecords::readActionResult()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, view);
    QFETCH(QString, invite);
    // An empty expected view can serve as the mark for failure because describeView() puts bars
    // between its fields and so never returns empty text.
    if (view.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(FormatError, readOrgActionResult(parse(json)));
        // Without this return the read below would throw again, this time outside the macro that
        // expects it.
        return;
    }
    const OrgActionResult result = readOrgActionResult(parse(json));
    QCOMPARE(describeView(result.view), view);
    QCOMPARE(describeInvite(result.invite), invite);
}

void TestOrgRecords::readHistory_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected");   // empty: the read fails

    QTest::newRow("empty") << QByteArray("{}") << "[]|<none>|[]";
    QTest::newRow("nulls") << QByteArray(R"({"chats":null,"next":null,"members":null})") << "[]|<none>|[]";
    QTest::newRow("rows and members, non-objects skipped")
        << QByteArray(R"({"chats":[{"id":"c1","title":"گزارش فروش","at":"2025-03-01T08:30:00Z","memberName":"علی","accountLabel":"فروش","openSub":"s-501","path":"/c/1"},)"
                      R"(7,{"title":12,"at":"x","openSub":null}],"next":"c1","members":[{"id":"m1","name":"علی","chats":12.9},"x",{"id":5}]})")
        << "[گزارش فروش:2025-03-01T08:30:00Z:علی:فروش:\"s-501\":/c/1,12:<none>:::<none>:]|\"c1\"|[m1/علی/12,5//0]";
    QTest::newRow("open subscription as number") << QByteArray(R"({"chats":[{"openSub":5}]})") << QString();
    QTest::newRow("next as number") << QByteArray(R"({"next":5})") << QString();
    QTest::newRow("chats as object") << QByteArray(R"({"chats":{}})") << QString();
    QTest::newRow("members as text") << QByteArray(R"({"members":"m1"})") << QString();
    QTest::newRow("member chats as text") << QByteArray(R"({"members":[{"chats":"3"}]})") << QString();
    QTest::newRow("member chats past 64 bits") << QByteArray(R"({"members":[{"chats":1e40}]})") << QString();
    QTest::newRow("answer a list") << QByteArray("[]") << QString();
}

// Uses parse() and not object(), which would turn the list in the last row into an empty object
// and make it read as an empty history. The dump contains bars at least, so empty expected text is
// free to mean failure.
void TestOrgRecords::readHistory()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    if (expected.isEmpty())
        QVERIFY_THROWS_EXCEPTION(FormatError, readOrgHistoryResult(parse(json)));
    else
        QCOMPARE(describeHistory(readOrgHistoryResult(parse(json))), expected);
}

// The bodies are built here, while the rows are added, and bodies() only compares bytes. Key order
// therefore counts: a QJsonObject would sort its keys and write label before planId in
// requestAccount, which would not match.
void TestOrgRecords::bodies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("expected");

    // A list of pairs keeps the order of the fields, which an object would sort. The empty field
    // is still sent, as empty text.
    const QList<std::pair<QString, QString>> form{
        {QStringLiteral("name"), QStringLiteral("آریا")}, {QStringLiteral("nationalId"), QStringLiteral("1234")},
        {QStringLiteral("field"), QString()},           {QStringLiteral("usage"), QStringLiteral("پشتیبانی")}};
    QTest::newRow("apply") << orgaction::apply(form).toJson()
                           << QByteArray(R"({"action":"apply","data":{"name":"آریا","nationalId":"1234","field":"","usage":"پشتیبانی"}})");
    QTest::newRow("respond accept") << orgaction::respond(QStringLiteral("m1"), true).toJson()
                                    << QByteArray(R"({"action":"respond","memberId":"m1","accept":true})");
    QTest::newRow("respond decline") << orgaction::respond(QStringLiteral("m1"), false).toJson()
                                     << QByteArray(R"({"action":"respond","memberId":"m1","accept":false})");
    QTest::newRow("leave") << orgaction::leave(QStringLiteral("m2")).toJson()
                           << QByteArray(R"({"action":"leave","memberId":"m2"})");
    // The phone goes out as given, spaces included. A person without a name has no name key at
    // all, whereas renameMember below sends an empty name as empty text.
    const QList<InvitePerson> people{{QStringLiteral("09121111111"), QStringLiteral("علی")},
                                     {QStringLiteral("0912 222 2222"), QString()}};
    QTest::newRow("invite") << orgaction::invite(people).toJson()
                            << QByteArray(R"({"action":"invite","people":[{"phone":"09121111111","name":"علی"},{"phone":"0912 222 2222"}]})");
    QTest::newRow("removeMember") << orgaction::removeMember(QStringLiteral("m3")).toJson()
                                  << QByteArray(R"({"action":"removeMember","memberId":"m3"})");
    QTest::newRow("renameMember, empty name") << orgaction::renameMember(QStringLiteral("m3"), QString()).toJson()
                                              << QByteArray(R"({"action":"renameMember","memberId":"m3","name":""})");
    // The denied features keep the order of the call and are not sorted. With none denied, the
    // next row still expects the key, with an empty list.
    QTest::newRow("setFeatures")
        << orgaction::setFeatures(QStringLiteral("m3"), {QStringLiteral("voice"), QStringLiteral("images")}, true).toJson()
        << QByteArray(R"({"action":"setFeatures","memberId":"m3","denied":["voice","images"],"all":true})");
    QTest::newRow("setFeatures, none denied") << orgaction::setFeatures(QStringLiteral("m3"), {}, false).toJson()
                                              << QByteArray(R"({"action":"setFeatures","memberId":"m3","denied":[],"all":false})");
    OrgPlan plan;
    plan.id = QStringLiteral("p1");
    // This is 2^53 + 1. A double would turn it into 9007199254740992, so the row fails if the
    // price goes through one on its way to the body.
    plan.price = 9007199254740993;   // past a double's exact integers
    QTest::newRow("requestAccount") << orgaction::requestAccount(plan, QStringLiteral("فروش")).toJson()
                                    << QByteArray(R"({"action":"requestAccount","planId":"p1","label":"فروش","price":9007199254740993})");
    // Shared by the rows below. The two prices differ on purpose: renewing must send 4800000,
    // while adding or extending a seat must send 95000, so taking the wrong one shows in the body.
    OrgAccount account;
    account.id = QStringLiteral("a1");
    account.renewPrice = 4800000;
    account.memberPrice = 95000;
    account.autoRenew = true;
    QTest::newRow("renewAccount without paid-until sends null") << orgaction::renewAccount(account).toJson()
                                                                << QByteArray(R"({"action":"renewAccount","accountId":"a1","paidUntil":null,"price":4800000})");
    // A copy, so that account itself stays without paid-until. The text must go back unchanged,
    // with its zero milliseconds and its offset, which parsing and formatting it again could lose.
    OrgAccount paid = account;
    paid.paidUntil = QStringLiteral("2025-04-01T00:00:00.000+03:30");
    QTest::newRow("renewAccount with paid-until as received") << orgaction::renewAccount(paid).toJson()
                                                              << QByteArray(R"({"action":"renewAccount","accountId":"a1","paidUntil":"2025-04-01T00:00:00.000+03:30","price":4800000})");
    QTest::newRow("renameAccount") << orgaction::renameAccount(QStringLiteral("a1"), QStringLiteral("واحد فروش")).toJson()
                                   << QByteArray(R"({"action":"renameAccount","accountId":"a1","label":"واحد فروش"})");
    // The body carries the opposite of the current setting: the account has autoRenew true, so on
    // is false. The seat further down is left at its default and gets on as true.
    QTest::newRow("autoRenewAccount turns it off") << orgaction::autoRenewAccount(account).toJson()
                                                   << QByteArray(R"({"action":"autoRenewAccount","accountId":"a1","on":false})");
    QTest::newRow("cancelRequest") << orgaction::cancelRequest(QStringLiteral("a1")).toJson()
                                   << QByteArray(R"({"action":"cancelRequest","accountId":"a1"})");
    QTest::newRow("addSeat") << orgaction::addSeat(account, QStringLiteral("m3")).toJson()
                             << QByteArray(R"({"action":"addSeat","accountId":"a1","memberId":"m3","price":95000})");
    // The end date of a seat is plain text, so a missing one is sent as empty text, where the
    // optional paid-until of an account is sent as null.
    OrgSeat seat;
    seat.id = QStringLiteral("st1");
    QTest::newRow("extendSeat without end sends empty text") << orgaction::extendSeat(seat, account).toJson()
                                                             << QByteArray(R"({"action":"extendSeat","seatId":"st1","endAt":"","price":95000})");
    QTest::newRow("autoRenewSeat turns it on") << orgaction::autoRenewSeat(seat).toJson()
                                               << QByteArray(R"({"action":"autoRenewSeat","seatId":"st1","on":true})");
    QTest::newRow("revokeSeat") << orgaction::revokeSeat(QStringLiteral("st1")).toJson()
                                << QByteArray(R"({"action":"revokeSeat","seatId":"st1"})");
    QTest::newRow("restoreSeat") << orgaction::restoreSeat(QStringLiteral("st1")).toJson()
                                 << QByteArray(R"({"action":"restoreSeat","seatId":"st1"})");
}

void TestOrgRecords::bodies()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, expected);
    QCOMPARE(body, expected);
}

// The expected texts are what OrgInfo::formText() gives for each kind of JSON value.
void TestOrgRecords::formText_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("number") << "headcount" << "25";
    QTest::newRow("fraction") << "ratio" << "2.5";
    // Null and a missing key both give empty text, so the caller cannot tell them apart by this
    // method.
    QTest::newRow("null") << "email" << "";
    QTest::newRow("missing") << "website" << "";
    QTest::newRow("true") << "agreed" << "true";
    QTest::newRow("false") << "later" << "false";
    // The spaces around the name are part of the expected text; a reader that trimmed it would
    // fail here.
    QTest::newRow("text kept untrimmed") << "name" << " آریا ";
}

void TestOrgRecords::formText()
{
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // One form serves all the rows. It leaves out website on purpose, for the row about a missing
    // key.
    const OrgInfo info = readOrgInfo(object(
        R"({"form":{"headcount":25,"ratio":2.5,"email":null,"agreed":true,"later":false,"name":" آریا "}})"));
    QCOMPARE(info.formText(key), expected);
}

// Runs with a QCoreApplication and no GUI, which is enough for reading and writing JSON. The moc
// include after it is needed because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestOrgRecords)
#include "tst_org_records.moc"
