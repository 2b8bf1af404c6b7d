// Chat backups: the readers of the three answers and the request shapes, the
// section page's looks in their order (promotion, failures, no eligible
// subscription, the chooser, the empty list, the list) with the change of
// subscription and the pull on the list, the viewer of one conversation with
// its bubbles, answers that come after a page is gone, and pictures of every
// look.

#include "client/core/api_error.h"
#include "client/core/refresh_tick.h"
#include "client/ui/action_card.h"
#include "client/ui/empty_state.h"
#include "client/ui/icon_action.h"
#include "client/ui/icon_box.h"
#include "client/ui/kit_label.h"
#include "client/ui/notice_box.h"
#include "client/ui/page_body.h"
#include "client/ui/panel_button.h"
#include "client/ui/shell_section_scope.h"
#include "client/workspace/chat_backup_page.h"
#include "client/workspace/chat_backup_service.h"
#include "client/workspace/conversation_page.h"

#include "tests/store/store_ui_fixture.h"
#include "tests/support/await_task.h"
#include "tests/support/sample_chat_backups.h"
#include "tests/support/sample_panel.h"
#include "tests/support/huge_texts.h"
#include "tests/support/screens.h"
#include "tests/support/stall_watch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QVBoxLayout>
#include <QScrollBar>
#include <QTest>

using namespace tarovel;
using testsupport::ScriptedAnswer;

// Runs the chat backup pages in real windows against a scripted HTTP server and checks what they
// show and which requests they send. Rig registers the answers of the three endpoints first, then
// open() builds the page and shows it, which starts the reads: entitlement, then subscriptions,
// then the list of the selected subscription. A test waits for settled() or for one look, and only
// then compares cards, notices and request counts. Answers can be replaced between two steps,
// which is how retry and pull are tried. The last test walks through the looks again and saves
// pictures of them.
Q_DECLARE_METATYPE(tarovel::ChatBackupPage::Look)

namespace {

// Upper limit for every wait on a page. The QTRY macros return as soon as their condition holds,
// so a larger value costs time only in a run that fails.
constexpr int kWaitMs = storetest::kWaitMs;
const QString kLoadFailed = QStringLiteral("خطا در دریافت بک\u200cآپ\u200cها");
// The conversation viewer's text for the same case; it differs from the one of the list page.
const QString kConversationFailed = QStringLiteral("خطا در بارگذاری گفتگو");

// The brackets make any JSON value a valid array document, so objects, lists and bare values all
// come back as one QJsonValue: {} becomes [{}] and at(0) is the object. Text that does not parse
// gives an empty array, and at(0) is then undefined.
QJsonValue parsed(const QByteArray &json)
{
    return QJsonDocument::fromJson("[" + json + "]").array().at(0);
}

// One subscription of "/subscriptions/me"; an empty title is left out.
QByteArray subscription(const char *id, const char *title, qint64 days, bool active = true, bool feature = false)
{
    // The product's name is the same for every subscription made here, so cards without a usable
    // title all read "ChatGPT Plus". The feature flag sits on the product, not on the
    // subscription.
    QJsonObject item{{"id", id},
                     {"isActive", active},
                     {"daysRemaining", days},
                     {"product", QJsonObject{{"id", "p-chatgpt"}, {"name", "ChatGPT Plus"}, {"isFeature", feature}}}};
    // Only a zero-length title leaves the key out. A title of blanks such as "  " is still sent,
    // which the chooser test uses to try the fallback to the product's name.
    if (*title)
        item.insert("title", QString::fromUtf8(title));
    return QJsonDocument(item).toJson(QJsonDocument::Compact);
}

// Joins ready JSON texts without parsing them, so each item must be valid JSON by itself. No items
// give "[]".
QByteArray list(std::initializer_list<QByteArray> items)
{
    QByteArray out = "[";
    // The opening bracket makes the size 1, so the first item gets no comma and each later one
    // does: a and b give "[a,b]".
    for (const QByteArray &item : items)
        out += (out.size() > 1 ? "," : "") + item;
    return out + "]";
}

// The store fixture plus the backup page and what the tests observe on it. Tests that need the
// page inside a shell section fill in backups themselves and call show() directly.
struct Rig : storetest::StoreFixture
{
    // Becomes null once the page is destroyed, which is how a test sees that the page has closed.
    // The rig does not delete the page through it.
    QPointer<ChatBackupPage> backups;
    int productsOpened = 0;
    // The look after each changed signal, in order. It catches a look that came and went before a
    // wait ended, which look() alone would miss. Only open() fills it.
    QList<ChatBackupPage::Look> looks;

    // The defaults describe an entitled account with no subscriptions and no conversations.
    // Answers are registered before a page exists, so a test can still replace one with serve()
    // ahead of open().
    Rig(const QByteArray &status = R"({"entitled":true})", const QByteArray &subscriptions = "[]",
        const QByteArray &conversations = "[]")
    {
        serve("/chat-backup/status", status);
        serve("/subscriptions/me", subscriptions);
        serve("/chat-backup/me", conversations);
    }

    // Short form for a plain 200 answer. The overload below takes a whole ScriptedAnswer, for
    // refusals and delays.
    void serve(const QString &path, const QByteArray &json) { server.on("GET", path, ScriptedAnswer::json(200, json)); }
    void serve(const QString &path, const ScriptedAnswer &answer) { server.on("GET", path, answer); }

    // Opens the page as a route of its own. The signal is connected before show(), so looks that
    // change while the page is being shown are recorded too. The result must be checked, since the
    // waits that follow need a shown page.
    bool open(QSize size = QSize(420, 900))
    {
        backups = new ChatBackupPage(*api, [this] { ++productsOpened; });
        // The page is also the context object, so the connection ends with it and the lambda never
        // reads a destroyed page.
        QObject::connect(backups, &ChatBackupPage::changed, backups, [this] { looks << backups->look(); });
        return show(backups, size);
    }

    // True once neither of the two loading looks is on. Errors, the promotion and the chooser
    // count as settled as well, so callers still compare the exact look. A page that is gone gives
    // false, and the wait then times out instead of crashing.
    bool settled() const
    {
        return backups && backups->look() != ChatBackupPage::Look::loading
               && backups->look() != ChatBackupPage::Look::listLoading;
    }

    // One string for each card, its labels joined with a bar, as in "گفتگو|۰ پیام". isHidden()
    // asks about the label itself and not its ancestors, so a label the card has switched off is
    // left out while one that is merely scrolled out of sight still counts.
    QStringList cardTexts() const
    {
        QStringList texts;
        for (ActionCard *card : backups->cards()) {
            QStringList parts;
            for (KitLabel *label : card->findChildren<KitLabel *>())
                if (!label->isHidden())
                    parts << label->text();
            texts << parts.join(u'|');
        }
        return texts;
    }

    // Title and message, or an empty list when no notice is up, so that a comparison fails with a
    // readable difference instead of reading through a null pointer.
    QStringList noticeTexts() const
    {
        EmptyState *notice = backups->notice();
        return notice ? QStringList{notice->title(), notice->message()} : QStringList{};
    }

    // Sends a real press and release to the widget's centre, so the click takes the same way as a
    // user's. The widget must exist: callers wait for the look that brings it first.
    static void press(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton); }

    // The query of the first recorded list read, or an empty string if there was none. After a
    // second read it still gives the first one, so it suits tests that read the list once.
    QString listQuery() const
    {
        for (const testsupport::RecordedRequest &request : server.requests())
            if (request.path == QLatin1String("/chat-backup/me"))
                return request.query.toString();
        return {};
    }
};

} // namespace

// Qt Test runs the private slots in the order of their declaration and feeds a slot from the one
// with the same name and _data, row by row. Each test builds its own fixture, so no server answers
// or pages carry over from one to the next.
class TestChatBackupPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::setUpPersianApplication(); }
    // Runs after every test and every data row, also after a failed one, so the dark theme set by
    // renderScreens() cannot leak into another test.
    void cleanup() { testsupport::resetTheme(); }

    void readers_data();
    void readers();
    void conversationPath_data();
    void conversationPath();
    void requestShapes();

    void promotionForAnythingButJsonTrue_data();
    void promotionForAnythingButJsonTrue();
    void promotionButtonClosesAPushedPage();
    void promotionButtonInsideTheShell();
    void failuresShowTheErrorAndRetryStartsOver_data();
    void failuresShowTheErrorAndRetryStartsOver();
    void noEligibleSubscription();
    void singleEligibleIsSelectedAtOnce();
    void twoEligibleGiveTheChooserAndTheChange();
    void changeActionSitsInTheBodyInsideTheShell();
    void listEntriesAndEmptyList();
    void pullReadsOnlyTheListAndTheTickNothing();
    void staleListAfterAChangeIsDropped();
    void lateAnswersAfterThePageIsGoneAreDropped();

    void conversation_data();
    void conversation();
    void bubblesSitBySideOfTheirRole();
    void entryOpensItsConversation();
    void hugeTextsDoNotStall();

    void renderScreens();
};

// Each row names a reader, the JSON it gets and the result flattened to one string: entries are
// split by semicolons, the fields of a list entry by bars.
void TestChatBackupPage::readers_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("expected"); // "fails" when the read throws FormatError

    const auto row = [](const char *name, const char *reader, const QByteArray &answer, const QString &expected) {
        QTest::newRow(name) << QString::fromLatin1(reader) << answer << expected;
    };
    // Entitlement holds for the JSON value true alone. The text "true", the number 1 and a missing
    // key all read as false without an error; only an answer that is no object is refused.
    row("entitled true", "status", R"({"entitled":true})", "true");
    row("entitled text", "status", R"({"entitled":"true"})", "false");
    row("entitled one", "status", R"({"entitled":1})", "false");
    row("entitled missing", "status", R"({})", "false");
    row("status not an object", "status", R"([{"entitled":true}])", "fails");

    row("empty list", "list", "[]", "");
    // A fractional count is cut, not rounded: 2.9 gives 2.
    row("full entry", "list", R"([{"conversationId":"c1","title":"T","messageCount":2.9}])", "c1|T|2");
    // Missing and null fields fall back: the title to "گفتگو", the count to 0, the id to an empty
    // string. A numeric id is taken as text, so 17 becomes "17". The two entries together give
    // "17|گفتگو|0;|گفتگو|0".
    row("defaults", "list", R"([{"conversationId":17},{"title":null,"messageCount":null}])", "17|گفتگو|0;|گفتگو|0");
    row("list not a list", "list", R"({"items":[]})", "fails");
    // One bad item fails the whole list, even though the item before it is good; no partial list
    // is returned. The rows below show that a present field of the wrong type fails too, unlike a
    // missing one.
    row("item not an object", "list", R"([{"conversationId":"a"},"b"])", "fails");
    row("count as text", "list", R"([{"conversationId":"a","messageCount":"3"}])", "fails");
    row("title not text", "list", R"([{"conversationId":"a","title":5}])", "fails");

    // A conversation without messages, or with null in their place, is an empty conversation and
    // not a failure.
    row("no messages key", "messages", R"({"title":"x"})", "");
    row("null messages", "messages", R"({"messages":null})", "");
    // Only the exact lower-case "user" counts as the user. "USER", other roles and a missing role
    // all go to the service side. The last message has no text and gives an empty one, hence the
    // closing "user:".
    row("roles", "messages",
        R"({"messages":[{"role":"user","text":"a"},{"role":"assistant","text":"b"},{"role":"system","text":"c"},{"text":"d"},{"role":"USER","text":"e"},{"role":"user"}]})",
        "user:a;service:b;service:c;service:d;service:e;user:");
    row("messages not a list", "messages", R"({"messages":"hi"})", "fails");
    // As with the list, a single item of the wrong kind fails the whole conversation.
    row("message not an object", "messages", R"({"messages":[{"role":"user","text":"a"},3]})", "fails");
    row("text not text", "messages", R"({"messages":[{"role":"user","text":7}]})", "fails");
    row("conversation not an object", "messages", R"([])", "fails");
}

void TestChatBackupPage::readers()
{
    QFETCH(QString, reader);
    QFETCH(QByteArray, answer);
    QFETCH(QString, expected);
    const QJsonValue value = parsed(answer);
    QString got;
    // Only FormatError turns into "fails". An exception of another type leaves the test function
    // and is not mistaken for an expected refusal.
    try {
        if (reader == QLatin1String("status")) {
            got = readChatBackupEntitled(value) ? QStringLiteral("true") : QStringLiteral("false");
        } else if (reader == QLatin1String("list")) {
            QStringList entries;
            // The first arg call fills %1 and %2 in one pass, which leaves %3 as the lowest marker
            // for the count.
            for (const ChatBackupEntry &entry : readChatBackupList(value))
                entries << QStringLiteral("%1|%2|%3").arg(entry.conversationId, entry.title).arg(entry.messageCount);
            got = entries.join(u';');
        } else {
            QStringList messages;
            for (const ChatBackupMessage &message : readChatBackupMessages(value))
                messages << (message.fromUser ? QStringLiteral("user:") : QStringLiteral("service:")) + message.text;
            got = messages.join(u';');
        }
    } catch (const FormatError &) {
        got = QStringLiteral("fails");
    }
    QCOMPARE(got, expected);
}

// The id comes from the server and must end up as exactly one path segment, whatever characters it
// has.
void TestChatBackupPage::conversationPath_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("path");
    QTest::newRow("plain") << "3f2a-c1_x~" << "/chat-backup/3f2a-c1_x~";
    // The slash becomes %2F, so the two dots stay part of a longer segment and cannot climb to the
    // status endpoint.
    QTest::newRow("slash") << "../status" << "/chat-backup/..%2Fstatus";
    // A bare question mark would end the path and let the id bring its own subscriptionId.
    // Escaped, it stays part of the name.
    QTest::newRow("query") << "a?subscriptionId=x" << "/chat-backup/a%3FsubscriptionId%3Dx";
    QTest::newRow("fragment") << "a#b" << "/chat-backup/a%23b";
    // Dots are not changed by percent-encoding, and resolving a URL removes the segments "." and
    // "..": "/chat-backup/.." would lose its last two parts. With no escaped form to fall back on,
    // the id is refused.
    QTest::newRow("dot dot") << ".." << "fails";
    QTest::newRow("dot") << "." << "fails";
    // Three dots have no special meaning in a path, so the refusal must compare whole ids and not
    // look for leading dots.
    QTest::newRow("three dots") << "..." << "/chat-backup/...";
    // The percent sign is escaped itself, so decoding once gives back "%2F" and not a slash.
    QTest::newRow("percent") << "%2F" << "/chat-backup/%252F";
    // Letters beyond ASCII go out as their UTF-8 bytes: U+06AF is DA AF.
    QTest::newRow("persian") << "گ" << "/chat-backup/%DA%AF";
}

void TestChatBackupPage::conversationPath()
{
    QFETCH(QString, id);
    QFETCH(QString, path);
    QString got;
    try {
        got = chatBackupPath(id);
    } catch (const FormatError &) {
        got = QStringLiteral("fails");
    }
    QCOMPARE(got, path);
}

// Calls the service without a page and compares the raw request targets, so the encoding is
// checked as it is sent.
void TestChatBackupPage::requestShapes()
{
    storetest::StoreFixture f;
    f.server.on("GET", "/chat-backup/status", ScriptedAnswer::json(200, R"({"entitled":true})"));
    f.server.on("GET", "/chat-backup/me", ScriptedAnswer::json(200, "[]"));
    // Answers any conversation id. The two exact paths above have to win over this pattern, or the
    // status read would get an object without "entitled" and come back false.
    f.server.on("GET", "/chat-backup/*", ScriptedAnswer::json(200, R"({"messages":[]})"));
    ChatBackupService service(*f.api);

    QVERIFY(testsupport::await(service.isChatBackupEntitled()));
    QCOMPARE(f.server.lastRequest().target, QByteArray("/api/app/chat-backup/status"));

    QVERIFY(testsupport::await(service.listChatBackups(QStringLiteral("s 1&x"))).isEmpty());
    // The space turns into %20 and the ampersand into %26. Left bare, the ampersand would end the
    // value after "s 1" and start a second parameter.
    QCOMPARE(f.server.lastRequest().target, QByteArray("/api/app/chat-backup/me?subscriptionId=s%201%26x"));

    // Whatever the id holds, the request stays on the conversation endpoint.
    const QStringList ids{QStringLiteral("c-1"), QStringLiteral("../status"), QStringLiteral("a/b?c#d"),
                          QStringLiteral("%2E%2E")};
    for (const QString &id : ids) {
        testsupport::await(service.getChatBackup(id, QStringLiteral("s1")));
        const testsupport::RecordedRequest request = f.server.lastRequest();
        // path is the decoded form and target the raw one. For the id "%2E%2E" the target holds
        // "%252E%252E", and decoding it once gives the id again, not two dots.
        QCOMPARE(request.path, QStringLiteral("/chat-backup/") + id);
        QCOMPARE(request.target, ("/api/app" + chatBackupPath(id)).toLatin1() + "?subscriptionId=s1");
    }
    // A bare dot segment cannot travel as one: it is refused before any request.
    const int sent = f.server.requests().size();
    QVERIFY_THROWS_EXCEPTION(FormatError, testsupport::await(service.getChatBackup(QStringLiteral(".."), QStringLiteral("s1"))));
    QCOMPARE(f.server.requests().size(), sent);
    // The one status read is the call at the top of the test. A "../status" that had been resolved
    // on the way would have made it two.
    QCOMPARE(f.server.requestCount("/chat-backup/status"), 1);
}

void TestChatBackupPage::promotionForAnythingButJsonTrue_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::newRow("text true") << QByteArray(R"({"entitled":"true"})");
    QTest::newRow("false") << QByteArray(R"({"entitled":false})");
    QTest::newRow("missing") << QByteArray(R"({})");
}

void TestChatBackupPage::promotionForAnythingButJsonTrue()
{
    QFETCH(QByteArray, status);
    // An eligible subscription is on offer, so the zero request counts at the end prove that the
    // page stops at the entitlement answer, not that it had nothing to read.
    Rig rig(status, list({subscription("s1", "", 10)}));
    QVERIFY(rig.open());
    QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), kWaitMs);
    QCOMPARE(rig.backups->look(), ChatBackupPage::Look::promotion);
    // The optional holds a value: the answer was read and is false. Before any answer it would be
    // a different state from "not entitled".
    QCOMPARE(rig.backups->entitled(), std::optional<bool>(false));
    QCOMPARE(rig.noticeTexts(),
             (QStringList{QStringLiteral("قابلیت پشتیبان چت"),
                          QStringLiteral("با تهیهٔ این اشتراک می\u200cتوانید گفتگوهای ChatGPT خود را از داخل اپ بخوانید — "
                                         "روی هر دستگاهی و بدون باز کردن مرورگر. در تبِ «محصولات» آن را انتخاب و پکیج "
                                         "دلخواه را بخرید.")}));
    PanelButton *button = rig.backups->notice()->actionButton();
    QVERIFY(button);
    QCOMPARE(button->label(), QStringLiteral("رفتن به محصولات"));
    QCOMPARE(rig.server.requestCount("/subscriptions/me"), 0);
    QCOMPARE(rig.server.requestCount("/chat-backup/me"), 0);
}

void TestChatBackupPage::promotionButtonClosesAPushedPage()
{
    Rig rig(R"({"entitled":false})");
    QVERIFY(rig.open());
    QTRY_VERIFY_WITH_TIMEOUT(rig.backups->look() == ChatBackupPage::Look::promotion, kWaitMs);
    QVERIFY(rig.backups->hasAppBar());
    Rig::press(rig.backups->notice()->actionButton());
    QCOMPARE(rig.productsOpened, 1);
    // The page may be destroyed only after the click has returned, so the test waits for the
    // QPointer to become null.
    QTRY_VERIFY_WITH_TIMEOUT(!rig.backups, kWaitMs);
    // The one content route left is the page that lay below, so the button closed its own page and
    // nothing else.
    QCOMPARE(rig.layers->routeCount(RouteLayer::content), 1);
}

void TestChatBackupPage::promotionButtonInsideTheShell()
{
    Rig rig(R"({"entitled":false})");
    // Built by hand because open() would push the page as a route of its own, while here it has to
    // be wrapped in the section scope first.
    rig.backups = new ChatBackupPage(*rig.api, [&rig] { ++rig.productsOpened; });
    QVERIFY(rig.show(new ShellSectionScope(rig.backups)));
    QTRY_VERIFY_WITH_TIMEOUT(rig.backups->look() == ChatBackupPage::Look::promotion, kWaitMs);
    QVERIFY(!rig.backups->hasAppBar());
    Rig::press(rig.backups->notice()->actionButton());
    QCOMPARE(rig.productsOpened, 1);
    // No page of its own to close: the shell's section stays where it is.
    QVERIFY(rig.page);
    // The page below and the shell's page: both routes are still there, where the pushed page of
    // the test above left only one.
    QCOMPARE(rig.layers->routeCount(RouteLayer::content), 2);
}

// For each of the three reads there is one refusal, which must show the server's message, and one
// 200 answer of the wrong shape, which must show the page's own text.
void TestChatBackupPage::failuresShowTheErrorAndRetryStartsOver_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<ScriptedAnswer>("answer");
    QTest::addColumn<QString>("shown");

    QTest::newRow("status refused") << "/chat-backup/status"
                                    << ScriptedAnswer::error(500, QStringLiteral("سرور در دسترس نیست")) << "سرور در دسترس نیست";
    QTest::newRow("status not an object") << "/chat-backup/status" << ScriptedAnswer::json(200, "[]") << kLoadFailed;
    QTest::newRow("subscriptions refused")
        << "/subscriptions/me" << ScriptedAnswer::error(503, QStringLiteral("بعداً تلاش کنید")) << "بعداً تلاش کنید";
    // The item has an id but none of the other fields that subscription() writes, and that is
    // enough to fail the read.
    QTest::newRow("subscriptions misshapen")
        << "/subscriptions/me" << ScriptedAnswer::json(200, R"([{"id":"s1"}])") << kLoadFailed;
    QTest::newRow("list refused") << "/chat-backup/me" << ScriptedAnswer::error(403, QStringLiteral("دسترسی ندارید"))
                                  << "دسترسی ندارید";
    QTest::newRow("list misshapen") << "/chat-backup/me" << ScriptedAnswer::json(200, R"({"items":[]})") << kLoadFailed;
}

void TestChatBackupPage::failuresShowTheErrorAndRetryStartsOver()
{
    QFETCH(QString, path);
    QFETCH(ScriptedAnswer, answer);
    QFETCH(QString, shown);
    // Every read would succeed with these answers. Replacing just one of them below ties the error
    // to that step of the chain.
    Rig rig(R"({"entitled":true})", list({subscription("s1", "", 10)}), R"([{"conversationId":"c1"}])");
    rig.serve(path, answer);
    QVERIFY(rig.open());
    QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), kWaitMs);
    QCOMPARE(rig.backups->look(), ChatBackupPage::Look::error);
    QCOMPARE(rig.noticeTexts(), (QStringList{QStringLiteral("اطلاعات دریافت نشد"), shown}));

    // All three are served afresh since any of them may be the row's failing one.
    rig.serve("/chat-backup/status", QByteArray(R"({"entitled":true})"));
    rig.serve("/subscriptions/me", list({subscription("s1", "", 10)}));
    rig.serve("/chat-backup/me", QByteArray(R"([{"conversationId":"c1"}])"));
    // Taken before the press, so that exactly one more status read shows that the retry starts at
    // the first step and not at the one that failed.
    const int statusReads = rig.server.requestCount("/chat-backup/status");
    Rig::press(rig.backups->notice()->actionButton());
    QTRY_VERIFY_WITH_TIMEOUT(rig.backups->look() == ChatBackupPage::Look::list, kWaitMs);
    QCOMPARE(rig.server.requestCount("/chat-backup/status"), statusReads + 1);
    // A successful retry must also clear the stored error, not only cover it with the list.
    QVERIFY(!rig.backups->loadError());
}

void TestChatBackupPage::noEligibleSubscription()
{
    // Each subscription misses by one condition: s1 is not active, and s2 is active but belongs to
    // a feature product. Neither may be used to read conversations.
    Rig rig(R"({"entitled":true})",
            list({subscription("s1", "", 10, false), subscription("s2", "", 9999, true, true)}));
    QVERIFY(rig.open());
    QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), kWaitMs);
    QCOMPARE(rig.backups->look(), ChatBackupPage::Look::noEligible);
    QCOMPARE(rig.noticeTexts(), (QStringList{QStringLiteral("اشتراک فعالی برای نمایش گفتگو ندارید"),
                                             QStringLiteral("گفتگوها از اشتراکِ فعالِ ChatGPT خوانده می\u200cشوند.")}));
    QCOMPARE(rig.server.requestCount("/chat-backup/me"), 0);
}

void TestChatBackupPage::singleEligibleIsSelectedAtOnce()
{
    // The feature subscription comes first, so picking the first item instead of the first
    // eligible one would send the wrong id.
    Rig rig(R"({"entitled":true})",
            list({subscription("backup", "", 9999, true, true), subscription("s7", "", 5)}),
            R"([{"conversationId":"c1","title":"سلام","messageCount":3}])");
    QVERIFY(rig.open());
    QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), kWaitMs);
    QCOMPARE(rig.backups->look(), ChatBackupPage::Look::list);
    QCOMPARE(rig.backups->eligibleSubscriptions().size(), 1);
    QCOMPARE(rig.backups->selectedSubscription()->id, QStringLiteral("s7"));
    // Looks into the history, since a chooser that flashed up before the list would be gone by
    // now.
    QVERIFY(!rig.looks.contains(ChatBackupPage::Look::chooser));
    QCOMPARE(rig.listQuery(), QStringLiteral("subscriptionId=s7"));
    // With one eligible subscription there is nothing to change to, so the action stays out of
    // sight.
    QVERIFY(!rig.backups->offersChange());
    QVERIFY(rig.backups->changeAction()->isHidden());
}

void TestChatBackupPage::twoEligibleGiveTheChooserAndTheChange()
{
    // The inactive subscription in the middle must drop out, which puts s2 on the second card
    // although it is third in the answer.
    Rig rig(R"({"entitled":true})",
            list({subscription("s1", "ChatGPT شخصی", 12), subscription("gone", "", 3, false),
                  subscription("s2", "  ", 9000)}),
            R"([{"conversationId":"c1","title":"سلام","messageCount":3}])");
    QVERIFY(rig.open());
    QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), kWaitMs);
    QCOMPARE(rig.backups->look(), ChatBackupPage::Look::chooser);
    // A blank title gives way to the product's name; 9000 days or more is no end date.
    QCOMPARE(rig.cardTexts(), (QStringList{QStringLiteral("ChatGPT شخصی|۱۲ روز مانده"),
                                           QStringLiteral("ChatGPT Plus|بدون تاریخ پایان")}));
    const QStringList header{QStringLiteral("گفتگوهای کدام اشتراک؟"),
                             QStringLiteral("برای هر اشتراکِ فعال، گفتگوهای همان اکانت خوانده می\u200cشود.")};
    QVERIFY(rig.backups->body()->findChild<KitLabel *>() != nullptr);
    QStringList shown;
    // isVisible() also takes hidden ancestors into account, so labels that belong to a look not on
    // display are left out. The header's two come first and the cards' labels follow.
    for (KitLabel *label : rig.backups->body()->findChildren<KitLabel *>())
        if (label->isVisible())
            shown << label->text();
    QCOMPARE(shown.mid(0, 2), header);
    // No list may be read before a subscription is chosen.
    QCOMPARE(rig.server.requestCount("/chat-backup/me"), 0);
    QVERIFY(rig.backups->changeAction()->isHidden());

    Rig::press(rig.backups->cards().at(1));
    QTRY_VERIFY_WITH_TIMEOUT(rig.backups->look() == ChatBackupPage::Look::list, kWaitMs);
    QCOMPARE(rig.listQuery(), QStringLiteral("subscriptionId=s2"));
    IconAction *change = rig.backups->changeAction();
    QVERIFY(change->isVisible());
    QCOMPARE(change->toolTip(), QStringLiteral("تغییر اشتراک"));

    // Counted before the press. Going back to the chooser uses the subscriptions already read, so
    // the number must be the same at the end.
    const int requests = rig.server.requests().size();
    Rig::press(change);
    // Checked without a wait: the selection and the list are dropped within the click itself.
    QCOMPARE(rig.backups->look(), ChatBackupPage::Look::chooser);
    QVERIFY(!rig.backups->selectedSubscription());
    QVERIFY(!rig.backups->conversations());
    QVERIFY(change->isHidden());
    QCOMPARE(rig.cardTexts().size(), 2);
    QCOMPARE(rig.server.requests().size(), requests);
}

void TestChatBackupPage::changeActionSitsInTheBodyInsideTheShell()
{
    Rig rig(R"({"entitled":true})", list({subscription("s1", "", 12), subscription("s2", "", 4)}), "[]");
    // The callback for opening the products is empty here, as no look in this test offers that
    // button.
    rig.backups = new ChatBackupPage(*rig.api, {});
    QVERIFY(rig.show(new ShellSectionScope(rig.backups)));
    QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), kWaitMs);
    Rig::press(rig.backups->cards().at(0));
    QTRY_VERIFY_WITH_TIMEOUT(rig.backups->look() == ChatBackupPage::Look::emptyList, kWaitMs);
    QCOMPARE(rig.noticeTexts(), (QStringList{QStringLiteral("گفتگویی برای نمایش نیست"),
                                             QStringLiteral("هر گفتگویی که در مرورگر تارول داشته باشید اینجا قابل خواندن است.")}));
    IconAction *change = rig.backups->changeAction();
    // A page in the shell has no app bar, so the action has to live in the body to be reachable.
    QVERIFY(rig.backups->body()->isAncestorOf(change));
    QVERIFY(change->isVisible());
    Rig::press(change);
    QCOMPARE(rig.backups->look(), ChatBackupPage::Look::chooser);
    QVERIFY(!change->isVisible());
}

void TestChatBackupPage::listEntriesAndEmptyList()
{
    // The second entry has only a numeric id. It gets the default title and a count of zero, and
    // its id is kept as the text "2". The count 1234 is shown in Persian digits with a thousands
    // separator.
    Rig rig(R"({"entitled":true})", list({subscription("s1", "", 12)}),
            R"([{"conversationId":"c1","title":"برنامهٔ سفر","messageCount":1234},{"conversationId":2}])");
    QVERIFY(rig.open());
    QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), kWaitMs);
    QCOMPARE(rig.backups->look(), ChatBackupPage::Look::list);
    QCOMPARE(rig.cardTexts(), (QStringList{QStringLiteral("برنامهٔ سفر|۱٬۲۳۴ پیام"), QStringLiteral("گفتگو|۰ پیام")}));
    for (ActionCard *card : rig.backups->cards())
        QCOMPARE(card->iconBox()->boxSize(), 40);
    QCOMPARE(rig.backups->conversations()->at(1).conversationId, QStringLiteral("2"));

    rig.serve("/chat-backup/me", QByteArray("[]"));
    // Emits the body's signal directly in place of a pull gesture, which tests the page's reaction
    // and not the gesture.
    emit rig.backups->body()->refreshRequested();
    QTRY_VERIFY_WITH_TIMEOUT(rig.backups->look() == ChatBackupPage::Look::emptyList, kWaitMs);
    QVERIFY(rig.backups->cards().isEmpty());
    QCOMPARE(rig.noticeTexts().value(0), QStringLiteral("گفتگویی برای نمایش نیست"));
}

void TestChatBackupPage::pullReadsOnlyTheListAndTheTickNothing()
{
    Rig rig(R"({"entitled":true})", list({subscription("s1", "", 12), subscription("s2", "", 4)}),
            R"([{"conversationId":"c1"}])");
    QVERIFY(rig.open());
    QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), kWaitMs);
    // On the chooser a pull reads nothing, and the app-wide tick never does.
    emit rig.backups->body()->refreshRequested();
    // Bumped while the chooser is up, like the pull just before it. A read started by either would
    // add to the list count checked below.
    refreshTick().bump();
    Rig::press(rig.backups->cards().at(0));
    QTRY_VERIFY_WITH_TIMEOUT(rig.backups->look() == ChatBackupPage::Look::list, kWaitMs);
    // The single read comes from the press on the card.
    QCOMPARE(rig.server.requestCount("/chat-backup/me"), 1);

    emit rig.backups->body()->refreshRequested();
    // The request count is waited for first because the look is already the list before the pull;
    // a wait for the look alone would end at once. The next wait then covers the loading look in
    // between.
    QTRY_COMPARE_WITH_TIMEOUT(rig.server.requestCount("/chat-backup/me"), 2, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(rig.backups->look() == ChatBackupPage::Look::list, kWaitMs);
    // A pull keeps the entitlement, the subscriptions and the selection, and repeats only the last
    // step.
    QCOMPARE(rig.server.requestCount("/chat-backup/status"), 1);
    QCOMPARE(rig.server.requestCount("/subscriptions/me"), 1);
    QCOMPARE(rig.backups->selectedSubscription()->id, QStringLiteral("s1"));
}

void TestChatBackupPage::staleListAfterAChangeIsDropped()
{
    Rig rig(R"({"entitled":true})", list({subscription("s1", "", 12), subscription("s2", "", 4)}));
    ScriptedAnswer slow = ScriptedAnswer::json(200, R"([{"conversationId":"late"}])");
    // Long enough to clear the selection while the answer is still on its way, and it must stay
    // well below kWaitMs.
    slow.delayMs = 300;
    rig.serve("/chat-backup/me", slow);
    QVERIFY(rig.open());
    QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), kWaitMs);
    auto reading = storetest::start(rig.backups->loadChatBackups());
    QVERIFY(reading->done); // nothing selected: nothing read
    rig.backups->selectSubscription(rig.backups->eligibleSubscriptions().at(0));
    // Selecting already starts a read, as renderScreens() relies on; this call gives the test a
    // handle whose end it can wait for.
    reading = storetest::start(rig.backups->loadChatBackups());
    QCOMPARE(rig.backups->look(), ChatBackupPage::Look::listLoading);
    // Clears the selection while the list is still being read, which makes the answer for s1
    // stale.
    rig.backups->clearSelection();
    // Without this wait the checks below would pass simply because the late answer had not come
    // yet.
    QTRY_VERIFY_WITH_TIMEOUT(reading->done, kWaitMs);
    QCOMPARE(rig.backups->look(), ChatBackupPage::Look::chooser);
    QVERIFY(!rig.backups->conversations());
}

void TestChatBackupPage::lateAnswersAfterThePageIsGoneAreDropped()
{
    {
        Rig rig(R"({"entitled":true})", list({subscription("s1", "", 12)}));
        ScriptedAnswer slow = ScriptedAnswer::json(200, R"({"entitled":true})");
        slow.delayMs = 300;
        rig.serve("/chat-backup/status", slow);
        QVERIFY(rig.open());
        // The handle outlives the page, so the test can see how the read ends after the page has
        // closed.
        auto reading = storetest::start(rig.backups->loadChatBackupPage());
        rig.closePage();
        QTRY_VERIFY_WITH_TIMEOUT(reading->done, kWaitMs);
        // The read has to finish, and quietly: a closed page is no error. The missing
        // subscriptions request shows that the chain stops after the late status answer.
        QVERIFY(!reading->error);
        QCOMPARE(rig.server.requestCount("/subscriptions/me"), 0);
    }
    {
        storetest::StoreFixture f;
        ScriptedAnswer slow = ScriptedAnswer::json(200, R"({"messages":[{"role":"user","text":"x"}]})");
        slow.delayMs = 300;
        f.server.on("GET", "/chat-backup/*", slow);
        // A plain pointer that is not used after closePage(), since the viewer may be destroyed by
        // then. Only the handle is read from there on.
        auto *viewer = new ConversationPage(*f.api, QStringLiteral("c1"), QStringLiteral("s1"), QStringLiteral("t"));
        QVERIFY(f.show(viewer));
        auto reading = storetest::start(viewer->loadConversation());
        f.closePage();
        QTRY_VERIFY_WITH_TIMEOUT(reading->done, kWaitMs);
        QVERIFY(!reading->error);
    }
}

// The rows cover a conversation with messages, an empty one, two misshapen answers and a refusal
// whose message comes from the server.
void TestChatBackupPage::conversation_data()
{
    QTest::addColumn<ScriptedAnswer>("answer");
    QTest::addColumn<int>("bubbles"); // -1: the error notice
    QTest::addColumn<QString>("error");

    QTest::newRow("two messages") << ScriptedAnswer::json(200, R"({"messages":[{"role":"user","text":"a"},{"text":"b"}]})")
                                  << 2 << QString();
    // Zero bubbles and no error: the viewer shows its normal, empty body.
    QTest::newRow("no messages key") << ScriptedAnswer::json(200, R"({"title":"x"})") << 0 << QString();
    QTest::newRow("messages not a list") << ScriptedAnswer::json(200, R"({"messages":{"role":"user"}})") << -1
                                         << kConversationFailed;
    QTest::newRow("not an object") << ScriptedAnswer::json(200, R"([])") << -1 << kConversationFailed;
    QTest::newRow("refused") << ScriptedAnswer::error(404, QStringLiteral("گفتگو پیدا نشد.")) << -1
                             << QStringLiteral("گفتگو پیدا نشد.");
}

void TestChatBackupPage::conversation()
{
    QFETCH(ScriptedAnswer, answer);
    QFETCH(int, bubbles);
    QFETCH(QString, error);
    storetest::StoreFixture f;
    f.server.on("GET", "/chat-backup/*", answer);
    auto *viewer = new ConversationPage(*f.api, QStringLiteral("c1"), QStringLiteral("s1"), QStringLiteral("سفر"));
    QVERIFY(f.show(viewer));
    QVERIFY(viewer->isLoading());
    QTRY_VERIFY_WITH_TIMEOUT(!viewer->isLoading(), kWaitMs);
    QCOMPARE(viewer->title(), QStringLiteral("سفر"));
    QVERIFY(viewer->hasAppBar());
    if (bubbles < 0) {
        // The stored error and the text in the notice are checked separately, so neither can drift
        // from the other.
        QCOMPARE(viewer->loadError(), std::optional<QString>(error));
        QVERIFY(viewer->errorNotice()->isVisible());
        QVERIFY(viewer->errorNotice()->tone() == Tone::danger);
        QCOMPARE(viewer->errorNotice()->paragraph(), error);
        // No retry: the failure stays until the page is closed.
        QVERIFY(viewer->findChildren<PanelButton *>().isEmpty());
    } else {
        QVERIFY(!viewer->loadError());
        QVERIFY(viewer->body()->isVisible());
        QCOMPARE(viewer->bubbles().size(), bubbles);
    }
    // One request in every row, the failed ones included: the viewer does not try again by itself.
    QCOMPARE(f.server.requestCount("GET", "/chat-backup/c1"), 1);
}

void TestChatBackupPage::bubblesSitBySideOfTheirRole()
{
    storetest::StoreFixture f;
    f.server.on("GET", "/chat-backup/*", ScriptedAnswer::json(200, R"({"messages":[
        {"role":"user","text":"سلام، یک سؤال دارم."},
        {"role":"assistant","text":"بفرمایید."},
        {"role":"system","text":"x"},
        {"text":"بدون نقش"},
        {"role":"user","text":"A long English question that should wrap inside the bubble rather than run across the whole window width at all."}]})"));
    auto *viewer = new ConversationPage(*f.api, QStringLiteral("c1"), QStringLiteral("s1"), QStringLiteral("t"));
    // A window of 1200 is wider than the column may grow, so the 640 checked below is the column's
    // own limit and not the window's width.
    QVERIFY(f.show(viewer, QSize(1200, 900)));
    QTRY_VERIFY_WITH_TIMEOUT(viewer->messages().has_value(), kWaitMs);
    const QList<MessageBubble *> bubbles = viewer->bubbles();
    QCOMPARE(bubbles.size(), 5);
    QWidget *column = viewer->body()->columnWidget();
    QTRY_VERIFY_WITH_TIMEOUT(bubbles.last()->width() > 0, kWaitMs);
    // Laid out in full: a loaded machine may still be placing the column.
    QTRY_COMPARE_WITH_TIMEOUT(viewer->body()->column()->contentsRect().width(), 640, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(viewer->body()->column()->contentsRect().right() > 0, kWaitMs);
    // Expected sides in the order of the messages. Just the two with the role "user" belong to the
    // user; "assistant", "system" and the missing role share the other side.
    const QList<bool> fromUser{true, false, false, false, true};
    for (int i = 0; i < bubbles.size(); ++i) {
        MessageBubble *bubble = bubbles.at(i);
        QCOMPARE(bubble->fromUser(), fromUser.at(i));
        QCOMPARE(bubble->label(), fromUser.at(i) ? QStringLiteral("شما") : QStringLiteral("ChatGPT"));
        // Mapped into the column widget's coordinates so that its edges can be compared with the
        // layout's contents rectangle.
        const QRect box(bubble->mapTo(column, QPoint(0, 0)), bubble->size());
        const QRect inner = viewer->body()->column()->contentsRect();
        // The user's bubbles touch the left edge and the others the right one. QRect::right() is
        // left plus width minus one on both sides of the comparison, so no correction is needed.
        if (fromUser.at(i))
            QCOMPARE(box.left(), inner.left());
        else
            QCOMPARE(box.right(), inner.right());
        QVERIFY(bubble->textLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
        // Plain text keeps Qt from guessing a format, so a message with tags in it is shown as
        // written.
        QCOMPARE(bubble->textLabel()->textFormat(), Qt::PlainText);
        // A bubble takes at most 82 percent of the window: 984 of 1200. In this wide window the
        // 640 column is the tighter limit.
        QCOMPARE_LE(bubble->width(), qRound(f.layers->width() * 0.82));
    }
    QCOMPARE(viewer->body()->column()->contentsRect().width(), 640);
    // The long English message wraps at its bubble's width, short ones stay narrow.
    QVERIFY(bubbles.last()->width() > bubbles.at(1)->width());
    // The direction follows each message's own text, not the application's: the English bubble
    // runs left to right and the Persian one right to left.
    QCOMPARE(bubbles.last()->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(bubbles.first()->layoutDirection(), Qt::RightToLeft);
}

void TestChatBackupPage::entryOpensItsConversation()
{
    Rig rig(R"({"entitled":true})", list({subscription("s1", "", 12)}), R"([{"conversationId":"a/b?c"}])");
    // Registered after the rig's exact paths, which must still win for the status and list reads.
    rig.server.on("GET", "/chat-backup/*", ScriptedAnswer::json(200, R"({"messages":[]})"));
    QVERIFY(rig.open());
    QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), kWaitMs);
    Rig::press(rig.backups->cards().at(0));
    // The viewer has to be on top as soon as the click returns; its messages may arrive later.
    auto *viewer = qobject_cast<ConversationPage *>(rig.layers->currentRoute());
    QVERIFY(viewer);
    QCOMPARE(viewer->title(), QStringLiteral("گفتگو"));
    QCOMPARE(viewer->conversationId(), QStringLiteral("a/b?c"));
    QCOMPARE(viewer->subscriptionId(), QStringLiteral("s1"));
    QTRY_VERIFY_WITH_TIMEOUT(viewer->messages().has_value(), kWaitMs);
    // The slash and the question mark of the id are escaped, so the server sees one segment,
    // followed by the subscription the list was read for.
    QCOMPARE(rig.server.lastRequest().target, QByteArray("/api/app/chat-backup/a%2Fb%3Fc?subscriptionId=s1"));
}

void TestChatBackupPage::hugeTextsDoNotStall()
{
    const QString huge = testsupport::hugeWord();
    const QString words = testsupport::hugeWords();
    // The first entry has the huge text as its id as well as its title, so the list has to carry
    // it in both places.
    const QJsonArray entries{QJsonObject{{"conversationId", huge}, {"title", huge}},
                             QJsonObject{{"conversationId", "c2"}, {"title", words}}};
    Rig rig(R"({"entitled":true})",
            list({subscription("s1", "", 12)}), QJsonDocument(entries).toJson(QJsonDocument::Compact));
    const QJsonObject conversation{
        {"messages", QJsonArray{QJsonObject{{"role", "user"}, {"text", words}}, QJsonObject{{"text", huge}}}}};
    rig.server.on("GET", "/chat-backup/*",
                  ScriptedAnswer::json(200, QJsonDocument(conversation).toJson(QJsonDocument::Compact)));
    // Started before the page is built, so building it, reading the answers and the first layout
    // all count.
    testsupport::StallWatch watch;
    QVERIFY(rig.open(QSize(1200, 900)));
    QTRY_VERIFY_WITH_TIMEOUT(rig.backups->look() == ChatBackupPage::Look::list, kWaitMs);
    QCOMPARE_LT(watch.longestMsOnceShown(*rig.layers), testsupport::StallWatch::kAnswerWithinMs);
    // The viewer on its own: what a tap on the entry waits for.
    testsupport::StallWatch viewing;
    // The second card has the short id "c2". The first one's id would put the huge text into the
    // request path and measure something else.
    Rig::press(rig.backups->cards().at(1));
    auto *viewer = qobject_cast<ConversationPage *>(rig.layers->currentRoute());
    QVERIFY(viewer);
    QTRY_VERIFY_WITH_TIMEOUT(viewer->messages().has_value(), kWaitMs);
    QCOMPARE(viewer->bubbles().size(), 2);
    QCOMPARE_LT(viewing.longestMsOnceShown(*rig.layers), testsupport::StallWatch::kAnswerWithinMs);
}

// Saves ten pictures for each pair of theme and width, 40 in all. Checks here are mainly there to
// make sure a look is reached before its picture is taken.
void TestChatBackupPage::renderScreens()
{
    struct Scripted
    {
        const char *name;
        QByteArray status;
        // A whole answer and not just JSON, because the error look needs a refusal from this
        // endpoint.
        ScriptedAnswer subscriptions;
    };
    const QList<Scripted> scripted{
        {"promotion", R"({"entitled":false})", ScriptedAnswer::json(200, "[]")},
        {"error", R"({"entitled":true})", ScriptedAnswer::error(500, QStringLiteral("سرور پنل پاسخ نداد."))},
        {"no-eligible", R"({"entitled":true})", ScriptedAnswer::json(200, "[]")},
    };
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        // Set before any page is built, so the widgets are created under the theme they are
        // pictured in.
        testsupport::applyTheme(brightness);
        const QString theme = brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const QSize size : {QSize(420, 900), QSize(1200, 900)}) {
            // Part of each file name, for example "dark-420", so the four rounds do not overwrite
            // each other's pictures.
            const QString tag = theme + QLatin1Char('-') + QString::number(size.width());
            for (const Scripted &look : scripted) {
                Rig rig(look.status);
                rig.serve("/subscriptions/me", look.subscriptions);
                QVERIFY(rig.open(size));
                QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), kWaitMs);
                // Gives the event loop a moment to lay out and paint the new look before it is
                // captured. The same pause stands before each picture.
                QTest::qWait(100);
                QVERIFY(testsupport::saveScreen(*rig.layers, QStringLiteral("chat-backup-%1-%2").arg(look.name, tag)));
            }
            // Inside the home shell: no app bar, the change action on the body.
            {
                Rig rig(R"({"entitled":true})", list({subscription("s1", "ChatGPT شخصی", 12), subscription("s2", "", 9000)}),
                        R"([{"conversationId":"c1","title":"سلام","messageCount":3}])");
                rig.backups = new ChatBackupPage(*rig.api, {});
                QVERIFY(rig.show(new ShellSectionScope(rig.backups), size));
                QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), kWaitMs);
                Rig::press(rig.backups->cards().at(0));
                QTRY_VERIFY_WITH_TIMEOUT(rig.backups->look() == ChatBackupPage::Look::list, kWaitMs);
                QTest::qWait(100);
                QVERIFY(testsupport::saveScreen(*rig.layers, QStringLiteral("chat-backup-in-shell-%1").arg(tag)));
            }
            // The sample panel's workspace account: the chooser, a list, an
            // empty list and the conversations.
            testsupport::SamplePanel panel;
            QVERIFY(panel.listen());
            const QByteArray token = panel.createSession(QLatin1String(testsupport::SampleStore::kWorkspacePhone));
            // Maps a request to its account by the bearer token. A request with any other token
            // gets an empty account.
            testsupport::installSampleChatBackups(panel.server(), [token](const testsupport::RecordedRequest &r) {
                return r.bearerToken() == token ? QString::fromLatin1(testsupport::SampleStore::kWorkspacePhone)
                                                : QString();
            });
            testsupport::ClientFixture client(panel.server().baseUrl(), {}, testsupport::ClientFixture::kTimeouts);
            // Stored before the page exists, since the page begins to read when it is shown and
            // its requests need the token.
            client.memory->values.insert(SettingsKeys::accessToken, QString::fromLatin1(token));
            // Declared after the client, so it is destroyed first. The pages it holds keep a
            // reference to the client's api and must not outlive it.
            WindowLayers layers;
            layers.resize(size);
            layers.pushPage(new testsupport::Backdrop);
            auto *page = new ChatBackupPage(*client.api, {});
            layers.pushPage(page);
            layers.show();
            QVERIFY(QTest::qWaitForWindowExposed(&layers));
            QTRY_VERIFY_WITH_TIMEOUT(page->look() == ChatBackupPage::Look::chooser, kWaitMs);
            QTest::qWait(100);
            QVERIFY(testsupport::saveScreen(layers, QStringLiteral("chat-backup-chooser-%1").arg(tag)));

            // Selects by id through the page and not by clicking a card, so the order of the cards
            // does not matter. An unknown id selects nothing, and the wait that follows then times
            // out.
            const auto choose = [&](const QString &id) {
                for (const Subscription &s : page->eligibleSubscriptions())
                    if (s.id == id)
                        page->selectSubscription(s);
            };
            choose(QStringLiteral("s-503"));
            QTRY_VERIFY_WITH_TIMEOUT(page->look() == ChatBackupPage::Look::emptyList, kWaitMs);
            QTest::qWait(100);
            QVERIFY(testsupport::saveScreen(layers, QStringLiteral("chat-backup-empty-%1").arg(tag)));
            // Back to the chooser before the next choice, so the list below belongs to s-501
            // alone.
            page->clearSelection();
            choose(QStringLiteral("s-501"));
            QTRY_VERIFY_WITH_TIMEOUT(page->look() == ChatBackupPage::Look::list, kWaitMs);
            QTest::qWait(100);
            QVERIFY(testsupport::saveScreen(layers, QStringLiteral("chat-backup-list-%1").arg(tag)));

            // Expects at least two conversations in the list of s-501. The index goes into the
            // file name.
            for (int i = 0; i < 2; ++i) {
                Rig::press(page->cards().at(i));
                auto *viewer = qobject_cast<ConversationPage *>(layers.currentRoute());
                QVERIFY(viewer);
                QTRY_VERIFY_WITH_TIMEOUT(!viewer->isLoading(), kWaitMs);
                QTest::qWait(100);
                QVERIFY(testsupport::saveScreen(layers, QStringLiteral("chat-backup-conversation%1-%2").arg(i).arg(tag)));
                layers.closeRoute(viewer);
                // The next press needs the list page on top again, and the viewer's route may take
                // a while to close.
                QTRY_VERIFY_WITH_TIMEOUT(layers.currentRoute() == page, kWaitMs);
            }
            // A conversation that cannot be read.
            auto *broken = new ConversationPage(*client.api, QStringLiteral("missing"), QStringLiteral("s-501"),
                                                QStringLiteral("گفتگوی پاک\u200cشده"));
            layers.pushPage(broken);
            // Waits for the end of loading, not for messages, because none arrive here and
            // messages() would stay empty.
            QTRY_VERIFY_WITH_TIMEOUT(!broken->isLoading(), kWaitMs);
            QTest::qWait(100);
            QVERIFY(testsupport::saveScreen(layers, QStringLiteral("chat-backup-conversation-error-%1").arg(tag)));
        }
    }
}

// Supplies main() with an application object, which the widgets need. The moc file is included
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestChatBackupPage)
#include "tst_chat_backup_page.moc"
