/*
 * Drives the announcements page against a scripted server and checks what it shows and what it
 * sends. Fixture registers the answers for the list and for mark-read, builds the page in a window
 * and waits for the first load; the tests then compare cards, request counts and readCalls, the
 * count of the page's callback. A load that brings unread items is followed by one mark-read
 * request, and the callback runs only once that request has been accepted. The page asks for its
 * list as soon as it is made, so a test must register its answers before open(). The feed reader
 * and the service are also tested without a page.
 */
#include "client/core/api_error.h"
#include "client/shell/announcement.h"
#include "client/shell/announcement_card.h"
#include "client/shell/announcements_screen.h"
#include "client/shell/announcements_service.h"
#include "client/ui/empty_state.h"
#include "client/ui/error_state.h"
#include "client/ui/icon_box.h"
#include "client/ui/kit_label.h"
#include "client/ui/loading_spinner.h"
#include "client/ui/page_body.h"
#include "client/ui/page_header.h"
#include "client/ui/panel_button.h"
#include "client/ui/section_page.h"
#include "client/ui/shell_section_scope.h"
#include "client/ui/shown_text.h"
#include "client/ui/status_badge.h"
#include "tests/support/await_task.h"
#include "tests/support/backdrop.h"
#include "tests/support/client_fixture.h"
#include "tests/support/huge_texts.h"
#include "tests/support/screens.h"
#include "tests/support/stall_watch.h"
#include "tests/support/ui_test_setup.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace tarovel;
using testsupport::ScriptedAnswer;

Q_DECLARE_METATYPE(testsupport::ScriptedAnswer)

namespace {

// An upper limit only: qWaitFor returns as soon as its condition holds, so a passing test rarely
// takes this long. The quiet time below is always spent in full, because the absence of a request
// can't be waited for in any other way.
constexpr int kWaitMs = 5000;
// Long enough for a request that is coming to have arrived.
constexpr int kQuietMs = 300;

const QString kNoConnection = QStringLiteral("ارتباط با سرور برقرار نشد. اتصال خود را بررسی کنید.");
const QString kLoadFailed = QStringLiteral("دریافت اطلاعیه\u200cها ممکن نشد.");
const QString kTitle = QStringLiteral("اطلاعیه\u200cها");
const QString kNewLabel = QStringLiteral("جدید");

// The count of 2 agrees with the item marks: a1 and a2 are unread, a3 is read. a2 has no date and
// a3 no kind, so the optional fields are missing in the ordinary feed too.
const QByteArray kTwoUnread =
    R"({"unread":2,"items":[)"
    R"({"id":"a1","title":"قطعی کوتاه","body":"سرویس ساعت ۲ بامداد ده دقیقه در دسترس نیست.","kind":"critical","publishedAt":"2025-03-20T20:30:00Z","unread":true},)"
    R"({"id":"a2","title":"تمدید خودکار","body":"از این ماه تمدید خودکار فعال است.","kind":"warning","unread":true},)"
    R"({"id":"a3","title":"به‌روزرسانی","body":"نسخهٔ تازه آماده است.","publishedAt":"2024-03-01T10:00:00+03:30","unread":false}]})";
// The second item has no unread field at all, which has to count as read.
const QByteArray kNoneUnread =
    R"({"unread":0,"items":[{"id":"a1","title":"یک","unread":false},{"id":"a2","title":"دو"}]})";
const QByteArray kMarked = R"({"marked":2})";

// The page of one test on its own server, inside a window of the given size.
struct Fixture : testsupport::ClientFixture
{
    // Owns the page through the widget tree. As a member of the derived struct it is destroyed
    // before the ClientFixture base, so the page goes before the api it holds a reference to.
    std::unique_ptr<QWidget> window;
    // Becomes null when the page is deleted, whether by the window or by a test, so waitLoaded()
    // can check for a dead page instead of reading it.
    QPointer<AnnouncementsScreen> screen;
    // Counts the runs of the callback given to the page. The callback can run after the page is
    // gone, so the fixture itself must stay alive and in place until then.
    int readCalls = 0;

    // The defaults describe the good case: two unread items and an accepted mark-read. Calling
    // server.on again for the same method and path replaces the answer, which tests use to script
    // a failing or slow list after construction.
    explicit Fixture(const QByteArray &feed = kTwoUnread, ScriptedAnswer read = ScriptedAnswer::json(200, kMarked))
    {
        server.on("GET", "/announcements", ScriptedAnswer::json(200, feed));
        server.on("POST", "/announcements/read", read);
    }

    // Builds the page and waits until its first load ended.
    bool open(int width = 420, int height = 900, bool inShell = false)
    {
        window = std::make_unique<QWidget>();
        window->resize(width, height);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        // Made without a parent; adding it to the layout below, directly or inside the scope,
        // hands it to the window.
        screen = new AnnouncementsScreen(*api, [this] { ++readCalls; });
        if (inShell)
            column->addWidget(new ShellSectionScope(screen));
        else
            column->addWidget(screen);
        window->show();
        // The result is returned rather than checked here, because QVERIFY would only leave this
        // helper. Callers wrap open() in their own QVERIFY so that a failure ends the test.
        return QTest::qWaitForWindowExposed(window.get()) && waitLoaded();
    }

    bool waitLoaded() const
    {
        // The page is looked up on each poll, so one that dies during the wait gives false after
        // the time limit, not a crash.
        if (!QTest::qWaitFor([this] { return screen && !screen->isLoading(); }, kWaitMs))
            return false;
        // The new look is shown on the next turn of the event loop.
        QCoreApplication::processEvents();
        return true;
    }

    // The page's cards, in the order shown, once the deleted looks are gone.
    QList<AnnouncementCard *> cards() const
    {
        // processEvents() does not carry out deleteLater(), so replaced cards would still be found
        // as children. Sending the deferred deletes by hand also means that pointers from an
        // earlier call may be dangling if the page has rebuilt its look since.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<AnnouncementCard *> out;
        for (AnnouncementCard *card : screen->findChildren<AnnouncementCard *>()) {
            // isHidden() is about the card itself having been hidden, so a card that is merely
            // scrolled out of view still counts.
            if (!card->isHidden())
                out << card;
        }
        // findChildren follows the object tree, not the screen. Sorting by the top edge in window
        // coordinates gives the visible order for cards in one column, whatever widgets lie
        // between them and the window.
        std::sort(out.begin(), out.end(), [](AnnouncementCard *a, AnnouncementCard *b) {
            return a->mapTo(a->window(), QPoint()).y() < b->mapTo(b->window(), QPoint()).y();
        });
        return out;
    }

    // Reads the marks off the cards as they are shown, which makes it an independent check on the
    // page's own unreadIds().
    QStringList newIds() const
    {
        QStringList ids;
        for (AnnouncementCard *card : cards()) {
            if (card->isNew())
                ids << card->announcement().id;
        }
        return ids;
    }

    // Finds the first T that is not hidden anywhere between itself and the page, or null when
    // there is none, so the result needs a check before use. Subclasses of T match as well. Asking
    // relative to the page keeps the answer independent of whether the window itself is on screen.
    template<typename T>
    T *visible() const
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (T *w : screen->findChildren<T *>()) {
            if (w->isVisibleTo(screen))
                return w;
        }
        return nullptr;
    }

    // Paths are given here without the prefix of the API: the full target of the list request is
    // /api/app/announcements. The method is part of the count, so reading the list and marking it
    // read are kept apart.
    int posts() const { return server.requestCount("POST", QStringLiteral("/announcements/read")); }
    int gets() const { return server.requestCount("GET", QStringLiteral("/announcements")); }
};

// Gives null when the card has no label of that name, as a card without a date may not.
KitLabel *labelIn(QWidget *w, const char *name)
{
    return w->findChild<KitLabel *>(QString::fromLatin1(name));
}

// The answer as the API client hands it over: a list, an object or, for
// anything else, no JSON value at all.
QJsonValue answerOf(const QByteArray &json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (doc.isArray())
        return doc.array();
    if (doc.isObject())
        return doc.object();
    // Text that does not parse becomes a JSON string, which the feed reader has to refuse just as
    // it refuses a list.
    return QString::fromUtf8(json);
}

// "unread:" then id/title/body/kind/unread/date per item; "!" when the read fails.
QString summaryOf(const QByteArray &json)
{
    try {
        const AnnouncementFeed feed = readAnnouncementFeed(answerOf(json));
        QStringList items;
        for (const Announcement &a : feed.items) {
            items << QStringList{a.id, a.title, a.body, a.kind, a.unread ? QStringLiteral("u") : QStringLiteral("-"),
                                 a.publishedAt ? a.publishedAt->toUTC().toString(Qt::ISODate) : QStringLiteral("-")}
                         .join(QLatin1Char('/'));
        }
        return QString::number(feed.unread) + QLatin1Char(':') + items.join(QLatin1Char(';'));
    } catch (const FormatError &) {
        return QStringLiteral("!");
    }
}

} // namespace

class TestAnnouncements : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        testsupport::setUpPersianApplication();
    }

    // Runs after each data row as well as after each plain test, so a theme applied by one does
    // not colour the next, even when a check ended it early.
    void cleanup()
    {
        testsupport::resetTheme();
    }

    void readsTheFeed_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("summary");

        QTest::newRow("empty object") << QByteArray("{}") << "0:";
        QTest::newRow("items absent") << QByteArray(R"({"unread":3})") << "3:";
        // Fractions are cut towards zero, not rounded: 2.9 gives 2, and in the next row -2.9 gives
        // -2, where rounding down would give -3.
        QTest::newRow("unread truncated") << QByteArray(R"({"unread":2.9})") << "2:";
        QTest::newRow("negative unread truncated") << QByteArray(R"({"unread":-2.9})") << "-2:";
        // A null is treated like a missing field, while a value of the wrong type, as in the rows
        // below, makes the whole feed fail.
        QTest::newRow("unread null is absent") << QByteArray(R"({"unread":null,"items":null})") << "0:";
        QTest::newRow("unread as text fails") << QByteArray(R"({"unread":"3"})") << "!";
        QTest::newRow("unread as bool fails") << QByteArray(R"({"unread":true})") << "!";
        QTest::newRow("items not a list fails") << QByteArray(R"({"items":{"id":"a"}})") << "!";
        // One bad entry fails the whole feed, although the entry before it is fine; it is not
        // skipped.
        QTest::newRow("item not an object fails") << QByteArray(R"({"items":[{"id":"a"},"b"]})") << "!";
        QTest::newRow("answer a list fails") << QByteArray(R"([{"id":"a"}])") << "!";
        QTest::newRow("answer not JSON fails") << QByteArray("hello") << "!";
        QTest::newRow("empty item")
            << QByteArray(R"({"items":[{}]})") << "0:///info/-/-";
        // The text "true" and the number 1 do not count as unread. The feed's own count stays 0
        // although item a is unread, so the count is taken from its field and not worked out from
        // the items.
        QTest::newRow("unread only for JSON true")
            << QByteArray(R"({"items":[{"id":"a","unread":true},{"id":"b","unread":"true"},{"id":"c","unread":1},{"id":"d","unread":false}]})")
            << "0:a///info/u/-;b///info/-/-;c///info/-/-;d///info/-/-";
        // The kind is kept exactly as sent, even with a capital or as a number turned into text.
        // Only a missing or null kind becomes info.
        QTest::newRow("kind default and as written")
            << QByteArray(R"({"items":[{"id":"a"},{"id":"b","kind":null},{"id":"c","kind":"Critical"},{"id":"d","kind":7}]})")
            << "0:a///info/-/-;b///info/-/-;c///Critical/-/-;d///7/-/-";
        // A date that can't be read costs the item its date and nothing else, unlike a wrong type
        // in the count. Times are compared in UTC, so 10:00 at +03:30 appears as 06:30.
        QTest::newRow("dates")
            << QByteArray(R"({"items":[{"id":"a","publishedAt":"not a date"},{"id":"b","publishedAt":"2025-03-20T20:30:00Z"},)"
                          R"({"id":"c","publishedAt":"2024-03-01T10:00:00+03:30"},{"id":"d","publishedAt":12},{"id":"e","publishedAt":""}]})")
            << "0:a///info/-/-;b///info/-/2025-03-20T20:30:00Z;c///info/-/2024-03-01T06:30:00Z;d///info/-/-;e///info/-/-";
        // Id, title and body accept any JSON value: numbers and booleans become their text,
        // objects and lists their compact JSON, and null an empty text.
        QTest::newRow("texts in text form")
            << QByteArray(R"({"items":[{"id":7,"title":12.5,"body":true},{"id":2.5,"title":{"a":1},"body":[1,"x"]},{"id":null,"title":null}]})")
            << R"(0:7/12.5/true/info/-/-;2.5/{"a":1}/[1,"x"]/info/-/-;///info/-/-)";
    }

    void readsTheFeed()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, summary);
        QCOMPARE(summaryOf(json), summary);
    }

    void serviceChecksTheShapeOfBothAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        // A value of -1 means that marking read has to throw FormatError; any other value is the
        // number the call must return.
        QTest::addColumn<int>("marked");
        QTest::newRow("marked") << QByteArray(R"({"marked":4.7})") << 4;
        QTest::newRow("marked absent") << QByteArray("{}") << 0;
        QTest::newRow("a list") << QByteArray("[]") << -1;
        QTest::newRow("marked as text") << QByteArray(R"({"marked":"4"})") << -1;
    }

    void serviceChecksTheShapeOfBothAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, marked);
        testsupport::ClientFixture f;
        // Both requests get the same answer, so each row tests two readers at once. The list
        // reader judges it by other fields than the mark-read one.
        f.server.on("POST", "/announcements/read", ScriptedAnswer::json(200, answer));
        f.server.on("GET", "/announcements", ScriptedAnswer::json(200, answer));
        AnnouncementsService service(*f.api);
        if (marked < 0) {
            QVERIFY_THROWS_EXCEPTION(FormatError, testsupport::await(service.markAllAnnouncementsRead()));
        } else {
            QCOMPARE(testsupport::await(service.markAllAnnouncementsRead()), marked);
        }
        // Taken before the list is fetched, since lastRequest() would then describe the GET.
        const testsupport::RecordedRequest post = f.server.lastRequest();
        QCOMPARE(post.method, QByteArray("POST"));
        QVERIFY(post.query.isEmpty());
        QVERIFY(post.body.isEmpty());

        // Only the list is refused here. An object with a bad "marked" is still a valid feed,
        // because the feed reader does not look at that field, and missing items mean an empty
        // feed.
        if (answer.startsWith('['))
            QVERIFY_THROWS_EXCEPTION(FormatError, testsupport::await(service.fetchAnnouncements()));
        else
            testsupport::await(service.fetchAnnouncements());
        // Holds for the refused answer too: the request went out, and only reading its answer
        // failed.
        QCOMPARE(f.server.lastRequest().target, QByteArray("/api/app/announcements"));
    }

    void twoUnreadAreNewAndMarkedReadOnce()
    {
        // The mark-read answer is held back, so onRead is seen waiting for it.
        ScriptedAnswer slow = ScriptedAnswer::json(200, kMarked);
        // Leaves 400 ms between the arrival of the request at the server and its answer, enough
        // for the polling below to see one post and still no callback.
        slow.delayMs = 400;
        Fixture f(kTwoUnread, slow);
        QVERIFY(f.open());

        const QList<AnnouncementCard *> cards = f.cards();
        QCOMPARE(cards.size(), 3);
        QCOMPARE(cards[0]->announcement().id, QStringLiteral("a1"));
        QCOMPARE(cards[2]->announcement().id, QStringLiteral("a3"));
        QCOMPARE(f.newIds(), (QStringList{QStringLiteral("a1"), QStringLiteral("a2")}));
        QCOMPARE(f.screen->unreadIds(), (QSet<QString>{QStringLiteral("a1"), QStringLiteral("a2")}));
        for (AnnouncementCard *card : cards) {
            // A card that is not new must have no badge at all; a hidden one would be found here
            // and fail the comparison.
            auto *badge = card->findChild<StatusBadge *>();
            QCOMPARE(badge != nullptr, card->isNew());
            if (badge) {
                QCOMPARE(badge->label(), kNewLabel);
                QVERIFY(badge->tone() == Tone::accent);
            }
        }

        QVERIFY(QTest::qWaitFor([&] { return f.posts() == 1; }, kWaitMs));
        QCOMPARE(f.readCalls, 0);
        QVERIFY(QTest::qWaitFor([&] { return f.readCalls == 1; }, kWaitMs));
        // A second request or callback would come during this pause, so the counts are taken again
        // afterwards. The single GET shows that marking read does not load the list again.
        QTest::qWait(kQuietMs);
        QCOMPARE(f.posts(), 1);
        QCOMPARE(f.readCalls, 1);
        QCOMPARE(f.gets(), 1);
        // The marks stay on the shown cards until the next load.
        QCOMPARE(f.newIds(), (QStringList{QStringLiteral("a1"), QStringLiteral("a2")}));
    }

    void nothingUnreadSendsNoMarkRead_data()
    {
        QTest::addColumn<QByteArray>("feed");
        // Together the two rows show that the items decide: with no unread item nothing is sent,
        // even when the feed's own count says 3.
        QTest::newRow("all read") << kNoneUnread;
        // The shell's badge keeps its 3 until its next refresh.
        QTest::newRow("items absent, unread 3") << QByteArray(R"({"unread":3})");
    }

    void nothingUnreadSendsNoMarkRead()
    {
        QFETCH(QByteArray, feed);
        Fixture f(feed);
        QVERIFY(f.open());
        // Nothing is expected to happen, so there is no condition to wait for, only a fixed time
        // in which a wrong request would show up.
        QTest::qWait(kQuietMs);
        QCOMPARE(f.posts(), 0);
        QCOMPARE(f.readCalls, 0);
        QVERIFY(f.newIds().isEmpty());
    }

    void emptyFeedShowsTheEmptyLook()
    {
        Fixture f(R"({"unread":3})");
        QVERIFY(f.open());
        auto *empty = f.visible<EmptyState>();
        QVERIFY(empty);
        // visible() also accepts subclasses, so this rules out an error look being taken for the
        // empty one.
        QVERIFY(!qobject_cast<ErrorState *>(empty));
        QCOMPARE(empty->title(), QStringLiteral("فعلاً اطلاعیه\u200cای نیست"));
        QCOMPARE(empty->message(), QStringLiteral("هر خبری که لازم باشد بدانید، همین\u200cجا برایتان می\u200cآید."));
        QVERIFY(f.cards().isEmpty());
    }

    void failedMarkReadIsSilent_data()
    {
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::newRow("server error") << ScriptedAnswer::error(500, QStringLiteral("خطای سرور"));
        QTest::newRow("dropped") << ScriptedAnswer::dropped();
        // The server accepts this request, but a list is not the expected shape, so reading the
        // answer throws and it counts as a failure like the other two.
        QTest::newRow("not an object") << ScriptedAnswer::json(200, "[]");
    }

    void failedMarkReadIsSilent()
    {
        QFETCH(ScriptedAnswer, answer);
        Fixture f(kTwoUnread, answer);
        QVERIFY(f.open());
        // Waiting for the request first makes sure there was something to fail. The pause after it
        // lets the bad answer reach the page before the checks that nothing changed.
        QVERIFY(QTest::qWaitFor([&] { return f.posts() >= 1; }, kWaitMs));
        QTest::qWait(kQuietMs);
        // The callback stands for an accepted mark-read, so it must not run. The page keeps its
        // cards and shows no error, because the list itself loaded well.
        QCOMPARE(f.readCalls, 0);
        QVERIFY(!f.screen->error());
        QCOMPARE(f.cards().size(), 3);
        QVERIFY(!f.visible<ErrorState>());
    }

    void failedLoadShowsItsText_data()
    {
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<QString>("message");
        // A message sent by the server is shown as it is. The rows below all answer with status
        // 200 but in the wrong shape, so there is no such message and the page falls back to its
        // general text.
        QTest::newRow("server's message") << ScriptedAnswer::error(503, QStringLiteral("سرور در حال به\u200cروزرسانی است"))
                                          << QStringLiteral("سرور در حال به\u200cروزرسانی است");
        QTest::newRow("unread as text") << ScriptedAnswer::json(200, R"({"unread":"2","items":[]})") << kLoadFailed;
        QTest::newRow("items not a list") << ScriptedAnswer::json(200, R"({"items":"none"})") << kLoadFailed;
        QTest::newRow("item not an object") << ScriptedAnswer::json(200, R"({"items":[null]})") << kLoadFailed;
        QTest::newRow("a list") << ScriptedAnswer::json(200, "[]") << kLoadFailed;
        QTest::newRow("plain text") << ScriptedAnswer::text(200, "ok") << kLoadFailed;
    }

    void failedLoadShowsItsText()
    {
        QFETCH(ScriptedAnswer, answer);
        QFETCH(QString, message);
        Fixture f;
        // Replaces the good list set by the constructor, which works because the page is not made
        // before open().
        f.server.on("GET", "/announcements", answer);
        QVERIFY(f.open());
        QCOMPARE(f.screen->error(), std::optional<QString>(message));
        auto *error = f.visible<ErrorState>();
        QVERIFY(error);
        QCOMPARE(error->message(), message);
        QVERIFY(f.cards().isEmpty());
        // Even with a server that would accept it, no mark-read may follow a failed load.
        QTest::qWait(kQuietMs);
        QCOMPARE(f.posts(), 0);
    }

    void unreachableServerShowsTheNoConnectionText()
    {
        Fixture f;
        // Closed before the page exists, so its very first request finds nobody listening.
        f.server.close();
        QVERIFY(f.open());
        QCOMPARE(f.screen->error(), std::optional<QString>(kNoConnection));
        QCOMPARE(f.visible<ErrorState>()->message(), kNoConnection);
    }

    void retryLoadsAgain()
    {
        Fixture f;
        f.server.on("GET", "/announcements", ScriptedAnswer::json(200, R"({"items":1})"));
        QVERIFY(f.open());
        auto *error = f.visible<ErrorState>();
        QVERIFY(error);
        // The good answer has to be in place before the click, which sends the next request.
        f.server.on("GET", "/announcements", ScriptedAnswer::json(200, kTwoUnread));
        auto *retry = error->findChild<PanelButton *>();
        QVERIFY(retry);
        QTest::mouseClick(retry, Qt::LeftButton);
        // Relies on the click starting the load at once. Were it put off to a later turn,
        // waitLoaded() would see the page still idle from the failed load and return too early.
        QVERIFY(f.waitLoaded());
        QCOMPARE(f.gets(), 2);
        QVERIFY(!f.screen->error());
        QCOMPARE(f.cards().size(), 3);
        QVERIFY(QTest::qWaitFor([&] { return f.readCalls == 1; }, kWaitMs));
    }

    void reloadReplacesTheNewMarks()
    {
        Fixture f;
        QVERIFY(f.open());
        QVERIFY(QTest::qWaitFor([&] { return f.readCalls == 1; }, kWaitMs));

        // The server now reports the first two read and a fresh one.
        f.server.on("GET", "/announcements", ScriptedAnswer::json(200, R"({"unread":1,"items":[)"
                                                                      R"({"id":"a4","title":"تازه","unread":true},)"
                                                                      R"({"id":"a1","title":"قطعی کوتاه"},)"
                                                                      R"({"id":"a2","title":"تمدید خودکار","unread":false}]})"));
        // Fires the body's refresh signal directly in place of the user's gesture. The page must
        // count as loading as soon as the call returns, with no turn of the event loop in between.
        emit f.screen->body()->refreshRequested();
        QVERIFY(f.screen->isLoading());
        QVERIFY(f.visible<LoadingSpinner>());
        QVERIFY(f.waitLoaded());
        QCOMPARE(f.cards().size(), 3);
        // a1 and a2 lose their marks because the new answer no longer calls them unread; marks
        // from the earlier load are not carried over.
        QCOMPARE(f.newIds(), QStringList{QStringLiteral("a4")});
        // Each load with unread items sends its own mark-read, so both counts go from 1 to 2.
        QVERIFY(QTest::qWaitFor([&] { return f.readCalls == 2; }, kWaitMs));
        QCOMPARE(f.posts(), 2);

        // Nothing unread any more: no marks, and no further mark-read.
        f.server.on("GET", "/announcements", ScriptedAnswer::json(200, kNoneUnread));
        // Waits for the load's own task, so no polling of isLoading() is needed.
        testsupport::await(f.screen->loadAnnouncements());
        QTest::qWait(kQuietMs);
        QVERIFY(f.newIds().isEmpty());
        QVERIFY(f.screen->unreadIds().isEmpty());
        QCOMPARE(f.posts(), 2);
        QCOMPARE(f.readCalls, 2);
    }

    void f5Reloads()
    {
        Fixture f(kNoneUnread);
        QVERIFY(f.open());
        // A shortcut needs an active window; without this the key press could be lost and the test
        // would fail for want of focus.
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        QTest::keyClick(f.window.get(), Qt::Key_F5);
        // Waits for the second request before waitLoaded(), which would otherwise succeed at once
        // on the state left by the first load.
        QVERIFY(QTest::qWaitFor([&] { return f.gets() == 2; }, kWaitMs));
        QVERIFY(f.waitLoaded());
    }

    void serverTextIsShownLiterally()
    {
        // If read as markup, the tags would vanish and the image would point at a local file. The
        // body adds a link and an entity: &amp; has to stay five characters and not turn into a
        // single one.
        const QString title = QStringLiteral("<b>مهم</b><img src=\"/etc/passwd\">");
        const QString body = QStringLiteral("<a href=\"https://x.example\">اینجا</a> &amp; <br>");
        QJsonObject item{{QStringLiteral("id"), QStringLiteral("h")}, {QStringLiteral("title"), title},
                         {QStringLiteral("body"), body}};
        QJsonObject feed{{QStringLiteral("items"), QJsonArray{item}}};
        Fixture f(QJsonDocument(feed).toJson());
        QVERIFY(f.open());
        QCOMPARE(f.cards().size(), 1);
        QCOMPARE(labelIn(f.cards()[0], "announcementTitle")->text(), title);
        // Equal text alone does not prove plain display, since a stock QLabel guesses the format
        // from its content by default. That is why the format of each label on the page is checked
        // next.
        QCOMPARE(labelIn(f.cards()[0], "announcementBody")->text(), body);
        // No stock label anywhere could turn the text into markup.
        for (QLabel *label : f.screen->findChildren<QLabel *>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    void dateLine_data()
    {
        QTest::addColumn<QString>("publishedAt");
        QTest::addColumn<QString>("line");
        // Tehran is UTC+3:30 all year.
        QTest::newRow("UTC into the new year") << "2025-03-20T20:30:00Z" << QStringLiteral("۱ فروردین ۱۴۰۴، ۰۰:۰۰");
        QTest::newRow("Tehran offset") << "2024-03-01T10:00:00+03:30" << QStringLiteral("۱۱ اسفند ۱۴۰۲، ۱۰:۰۰");
        // 23:59 at -05:00 is 04:59 UTC on the first of January and 08:29 in Tehran, so the day
        // changes along with the hour.
        QTest::newRow("other offset") << "2024-12-31T23:59:00-05:00" << QStringLiteral("۱۲ دی ۱۴۰۳، ۰۸:۲۹");
        QTest::newRow("no zone is local") << "2025-01-01T07:05:00" << QStringLiteral("۱۲ دی ۱۴۰۳، ۰۷:۰۵");
        // Seconds and milliseconds are dropped: 03:35:09.250 UTC is 07:05:09 in Tehran and shows
        // as 07:05.
        QTest::newRow("milliseconds") << "2025-01-01T03:35:09.250Z" << QStringLiteral("۱۲ دی ۱۴۰۳، ۰۷:۰۵");
        QTest::newRow("not a date") << "yesterday" << QString();
        QTest::newRow("empty") << "" << QString();
    }

    void dateLine()
    {
        QFETCH(QString, publishedAt);
        QFETCH(QString, line);
        // The expected lines are in Tehran time, and the row without a zone takes the local one,
        // so a different environment is reported here instead of as a wrong date.
        QCOMPARE(qgetenv("TZ"), QByteArray("Asia/Tehran"));
        QJsonObject item{{QStringLiteral("id"), QStringLiteral("d")}, {QStringLiteral("title"), QStringLiteral("t")},
                         {QStringLiteral("publishedAt"), publishedAt}};
        Fixture f(QJsonDocument(QJsonObject{{QStringLiteral("items"), QJsonArray{item}}}).toJson());
        QVERIFY(f.open());
        QCOMPARE(f.cards().size(), 1);
        KitLabel *date = labelIn(f.cards()[0], "announcementDate");
        // A missing label and an empty one compare alike, so the rows without a readable date
        // accept either.
        QCOMPARE(date ? date->text() : QString(), line);
    }

    void kindGivesTheLook_data()
    {
        // The column holds a piece of raw JSON with its trailing comma, so that the empty text can
        // stand for a missing field and the item built from it still parses.
        QTest::addColumn<QString>("kindField");
        QTest::addColumn<int>("icon");
        QTest::newRow("critical") << R"("kind":"critical",)" << int(Icon::report);
        QTest::newRow("warning") << R"("kind":"warning",)" << int(Icon::warning);
        QTest::newRow("info") << R"("kind":"info",)" << int(Icon::info);
        QTest::newRow("absent") << "" << int(Icon::info);
        // Kinds are matched by exact case, so this one gets the plain look, just like an unknown
        // kind.
        QTest::newRow("Critical in another case") << R"("kind":"Critical",)" << int(Icon::info);
        QTest::newRow("WARNING") << R"("kind":"WARNING",)" << int(Icon::info);
        QTest::newRow("unknown") << R"("kind":"promo",)" << int(Icon::info);
    }

    void kindGivesTheLook()
    {
        QFETCH(QString, kindField);
        QFETCH(int, icon);
        Fixture f(R"({"items":[{)" + kindField.toUtf8() + R"("id":"k","title":"t","body":"b"}]})");
        QVERIFY(f.open());
        QCOMPARE(f.cards().size(), 1);
        AnnouncementCard *card = f.cards()[0];
        QCOMPARE(int(card->findChild<IconBox *>(QStringLiteral("announcementIcon"))->icon()), icon);

        // The border, sampled halfway down the end edge, away from any strip.
        const QImage image = card->grab().toImage();
        // Right to left, the end edge is the left one, hence column 0.
        const QColor border = image.pixelColor(0, image.height() / 2);
        const AppPalette &p = AppPalette::current();
        // The card's border colour follows the same kind as the icon. The first two are
        // translucent, and p.divider covers each kind without a look of its own.
        const QColor expected = icon == int(Icon::report) ? withAlpha(p.danger, 0.35)
                                : icon == int(Icon::warning) ? withAlpha(p.warning, 0.30)
                                                             : p.divider;
        // The grabbed pixel is already mixed with the card's surface, so the expected colour must
        // be mixed the same way. At an alpha of 0.35, each channel is 0.35 of the border colour
        // plus 0.65 of the surface.
        const auto blended = [&](const QColor &over) {
            const qreal a = over.alphaF();
            return QColor::fromRgbF(over.redF() * a + p.surface.redF() * (1 - a),
                                    over.greenF() * a + p.surface.greenF() * (1 - a),
                                    over.blueF() * a + p.surface.blueF() * (1 - a));
        };
        const QColor want = blended(expected);
        // Allows a difference of 3 per channel, as painting and this calculation may round
        // differently.
        QVERIFY2(qAbs(border.red() - want.red()) <= 3 && qAbs(border.green() - want.green()) <= 3
                     && qAbs(border.blue() - want.blue()) <= 3,
                 qPrintable(border.name() + QStringLiteral(" vs ") + want.name()));
    }

    void newCardHasTheStartStrip()
    {
        Fixture f;
        QVERIFY(f.open());
        const QList<AnnouncementCard *> cards = f.cards();
        QCOMPARE(cards.size(), 3);
        // Compared exactly, with no tolerance, so the strip has to be painted opaque in this very
        // colour.
        const QColor accent = AppPalette::current().accent;
        for (AnnouncementCard *card : cards) {
            const QImage image = card->grab().toImage();
            const int y = image.height() / 2;
            // Right to left: the start edge is the right one.
            QCOMPARE(image.pixelColor(image.width() - 2, y) == accent, card->isNew());
            // The opposite edge must be free of the accent on each card, which catches a strip
            // drawn on the wrong side.
            QVERIFY(image.pixelColor(1, y) != accent);
        }
    }

    // A long feed opens with the cards of its first screen; the others are
    // made as the view comes to them, in the server's order, each with its
    // own new mark, and the feed is still marked read once.
    void longFeedMakesTheCardsTheViewComesTo()
    {
        constexpr int count = 300;
        QJsonArray items;
        // Every third item is unread: n0, n3 and so on up to n297, 100 in all, which matches the
        // count of 300 / 3 sent with the feed.
        for (int i = 0; i < count; ++i) {
            items.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("n%1").arg(i)},
                                     {QStringLiteral("title"), QStringLiteral("اطلاعیهٔ %1").arg(i)},
                                     {QStringLiteral("body"), QStringLiteral("متن اطلاعیه")},
                                     {QStringLiteral("unread"), i % 3 == 0}});
        }
        Fixture f(QJsonDocument(QJsonObject{{QStringLiteral("unread"), count / 3}, {QStringLiteral("items"), items}})
                      .toJson());
        QVERIFY(f.open(420, 900));
        const auto indexOf = [](AnnouncementCard *card) { return card->announcement().id.mid(1).toInt(); };
        // Expects consecutive items without a gap. With from = 270, the third card must be n272,
        // and as 272 % 3 is 2 it must not be new.
        const auto checkRun = [&](const QList<AnnouncementCard *> &cards, int from) {
            for (int k = 0; k < cards.size(); ++k) {
                QCOMPARE(indexOf(cards[k]), from + k);
                QCOMPARE(cards[k]->isNew(), (from + k) % 3 == 0);
            }
        };
        const QList<AnnouncementCard *> first = f.cards();
        // The bounds are loose, since the exact number depends on fonts and card heights. They
        // only show that the first screen is filled and that far fewer than 300 cards were made.
        QVERIFY(first.size() > 3);
        QVERIFY(first.size() < 30);
        checkRun(first, 0);

        QScrollBar *bar = f.screen->body()->verticalScrollBar();
        // Jumps straight to the end without passing the middle, so the cards in between have no
        // reason to be made.
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QList<AnnouncementCard *> cards = f.cards();
        QVERIFY(cards.size() < count / 2);
        // Cards already made stay in place above the new ones, so skipping as many as there were
        // at first leaves those made for the end of the list.
        const QList<AnnouncementCard *> end = cards.mid(first.size());
        QVERIFY(!end.isEmpty());
        // The very last item must have its card, and the run before it is checked from whichever
        // item it begins with, as that depends on the layout.
        QCOMPARE(indexOf(end.last()), count - 1);
        checkRun(end, indexOf(end.first()));

        QVERIFY(QTest::qWaitFor([&] { return f.readCalls == 1; }, kWaitMs));
        QTest::qWait(kQuietMs);
        // Making more cards while scrolling must not send another mark-read.
        QCOMPARE(f.posts(), 1);
    }

    void badgeWrapsWhenTheTitleLeavesNoRoom_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("sameLine");
        QTest::newRow("short title") << QStringLiteral("کوتاه") << true;
        QTest::newRow("long title")
            << QStringLiteral("عنوانی بسیار بلند که در یک خط جا نمی\u200cشود و باید بشکند تا همه‌اش خوانده شود") << false;
    }

    void badgeWrapsWhenTheTitleLeavesNoRoom()
    {
        QFETCH(QString, title);
        QFETCH(bool, sameLine);
        QJsonObject item{{QStringLiteral("id"), QStringLiteral("w")}, {QStringLiteral("title"), title},
                         {QStringLiteral("unread"), true}};
        Fixture f(QJsonDocument(QJsonObject{{QStringLiteral("items"), QJsonArray{item}}}).toJson());
        QVERIFY(f.open(420));
        QCoreApplication::processEvents();
        // value(0) gives null for an empty list, so the check below fails the test where
        // cards()[0] would stop the program.
        AnnouncementCard *card = f.cards().value(0);
        QVERIFY(card);
        KitLabel *label = labelIn(card, "announcementTitle");
        auto *badge = card->findChild<StatusBadge *>(QStringLiteral("newBadge"));
        QVERIFY(badge);
        // Each geometry is relative to its own parent, so comparing the two requires the title and
        // the badge to share one.
        const QRect t = label->geometry();
        const QRect b = badge->geometry();
        QVERIFY(b.right() <= label->parentWidget()->width());
        if (sameLine) {
            // The two overlap in height, which is enough for one line; their tops need not be
            // equal.
            QVERIFY(b.top() < t.bottom() && b.bottom() > t.top());
            // After the title in reading order: to its left.
            QVERIFY(b.right() < t.left());
        } else {
            QVERIFY(label->lineCountForWidth(t.width()) > 1);
            // Below the whole title, not beside its last line.
            QVERIFY(b.top() > t.bottom());
            // Starts the new line at the start side.
            QCOMPARE(b.right(), label->parentWidget()->width() - 1);
        }
    }

    void pageFrame()
    {
        {
            // Each half has its own block, so the first page and its server are gone before the
            // second is made.
            Fixture f(kNoneUnread);
            QVERIFY(f.open(420, 900, false));
            QVERIFY(f.screen->sectionPage()->hasAppBar());
            QCOMPARE(f.screen->sectionPage()->title(), kTitle);
            auto *header = f.screen->findChild<PageHeader *>();
            QCOMPARE(header->title(), kTitle);
            QCOMPARE(header->subtitle(),
                     QStringLiteral("اطلاع\u200cرسانی\u200cهای تارول؛ همهٔ اطلاعیه\u200cهای قبلی هم اینجا می\u200cمانند"));
            QCOMPARE(f.screen->body()->maxWidth(), 720);
        }
        {
            Fixture f(kNoneUnread);
            QVERIFY(f.open(420, 900, true));
            // Inside the shell's scope the page leaves out its own app bar.
            QVERIFY(!f.screen->sectionPage()->hasAppBar());
        }
    }

    void loadingLook()
    {
        ScriptedAnswer slow = ScriptedAnswer::json(200, kNoneUnread);
        slow.delayMs = 500;
        Fixture f;
        f.server.on("GET", "/announcements", slow);
        // open() can't be used because it returns only after loading has ended. The page is made
        // as a plain child with no layout, so it has to be given the window's size by hand.
        f.window = std::make_unique<QWidget>();
        f.screen = new AnnouncementsScreen(*f.api, {}, f.window.get());
        f.window->resize(420, 600);
        f.screen->resize(f.window->size());
        f.window->show();
        // No event has been processed since the page was made, so the load must already have begun
        // by itself.
        QVERIFY(f.screen->isLoading());
        auto *spinner = f.visible<LoadingSpinner>();
        QVERIFY(spinner);
        const QWidget *block = spinner->parentWidget();
        QCOMPARE(block->layout()->contentsMargins().top(), 48);
        QCOMPARE(block->layout()->contentsMargins().bottom(), 48);
        QVERIFY(f.waitLoaded());
        QVERIFY(!f.visible<LoadingSpinner>());
    }

    void closedPageIsNotTouched()
    {
        // Gone while the list is on its way: nothing runs on the dead page.
        {
            ScriptedAnswer slow = ScriptedAnswer::json(200, kTwoUnread);
            slow.delayMs = 300;
            Fixture f;
            f.server.on("GET", "/announcements", slow);
            f.window = std::make_unique<QWidget>();
            // The window is never shown and serves only as the parent. Loading does not depend on
            // the page being visible.
            f.screen = new AnnouncementsScreen(*f.api, [&] { ++f.readCalls; }, f.window.get());
            // The request has to have reached the server before the page is deleted; otherwise
            // this would not test an answer arriving for a dead page.
            QVERIFY(f.server.waitForRequests(1));
            delete f.screen;
            // Twice the delay of the answer, so it has come back by the time the posts are
            // counted.
            QTest::qWait(600);
            QCOMPARE(f.posts(), 0);
        }
        // Gone while the mark-read is on its way: the server accepted it, so
        // the shell still hears of it.
        {
            ScriptedAnswer slow = ScriptedAnswer::json(200, kMarked);
            slow.delayMs = 300;
            Fixture f(kTwoUnread, slow);
            QVERIFY(f.open());
            QVERIFY(QTest::qWaitFor([&] { return f.posts() == 1; }, kWaitMs));
            // Deletes the page while its window lives on. The callback touches only the fixture,
            // so it can still run once the answer comes.
            delete f.screen;
            QVERIFY(QTest::qWaitFor([&] { return f.readCalls == 1; }, kWaitMs));
        }
    }

    // A megabyte in the texts of each item: the page shows them cut and keeps
    // answering; the items themselves keep the whole texts.
    void hugeTextsKeepThePageAnswering_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("words") << testsupport::hugeWords();
        QTest::newRow("one word") << testsupport::hugeWord();
    }

    void hugeTextsKeepThePageAnswering()
    {
        QFETCH(QString, text);
        QJsonArray items;
        for (int i = 0; i < 2; ++i)
            items.append(QJsonObject{{QStringLiteral("id"), QString::number(i)},
                                     {QStringLiteral("title"), text},
                                     {QStringLiteral("body"), text},
                                     {QStringLiteral("unread"), true}});
        // Two items with two texts each bring the answer to about four megabytes, all of which is
        // read during the load being watched.
        Fixture f(QJsonDocument(QJsonObject{{QStringLiteral("items"), items}}).toJson(QJsonDocument::Compact));
        // Has to exist before open(), so that making the page and laying it out count towards the
        // longest stall.
        testsupport::StallWatch watch;
        QVERIFY(f.open());
        // What a user sees first is laid out and painted.
        QCOMPARE_LT(watch.longestMsOnceShown(*f.window), testsupport::StallWatch::kAnswerWithinMs);

        AnnouncementCard *card = f.cards().value(0);
        QVERIFY(card);
        QCOMPARE(labelIn(card, "announcementTitle")->text(), shownLine(text));
        QCOMPARE(labelIn(card, "announcementBody")->text(), shownBody(text));
        QCOMPARE(card->announcement().body, text);
    }

    void hugeErrorTextKeepsThePageAnswering()
    {
        Fixture f;
        f.server.on("GET", "/announcements", ScriptedAnswer::error(400, testsupport::hugeWords()));
        testsupport::StallWatch watch;
        QVERIFY(f.open());
        QCOMPARE_LT(watch.longestMsOnceShown(*f.window), testsupport::StallWatch::kAnswerWithinMs);
        auto *error = f.visible<ErrorState>();
        QVERIFY(error);
        // The look shows the cut text, while error() on the page keeps the message whole.
        QCOMPARE(error->message(), shownLine(testsupport::hugeWords()));
        QCOMPARE(f.screen->error(), std::optional<QString>(testsupport::hugeWords()));
    }

    void longTextsGetTheirFullHeight_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("phone") << 420;
        QTest::newRow("wide") << 1000;
    }

    void longTextsGetTheirFullHeight()
    {
        QFETCH(int, width);
        const QString words = QStringLiteral("سرورهای اروپا امشب از ساعت ۲ تا ۳ بامداد برای نگهداری در دسترس نیستند. ");
        // Repeated so that the title and the body need more than one line even at the wide size,
        // which the checks below insist on.
        QJsonObject item{{QStringLiteral("id"), QStringLiteral("l")}, {QStringLiteral("title"), words.repeated(2)},
                         {QStringLiteral("body"), words.repeated(6)}, {QStringLiteral("unread"), true}};
        Fixture f(QJsonDocument(QJsonObject{{QStringLiteral("items"), QJsonArray{item}}}).toJson());
        QVERIFY(f.open(width));
        AnnouncementCard *card = f.cards().value(0);
        QVERIFY(card);
        for (const char *name : {"announcementTitle", "announcementBody"}) {
            KitLabel *label = labelIn(card, name);
            QVERIFY2(label->lineCountForWidth(label->width()) > 1, name);
            // A label lower than its text needs at its actual width would cut off the last lines.
            QVERIFY2(label->height() >= label->heightForWidth(label->width()), name);
        }
        // Nothing of the card is pushed out below its own bottom edge.
        const QWidget *badge = card->findChild<StatusBadge *>();
        // The bottom edge is mapped into the card's coordinates, since the badge may sit inside
        // nested widgets.
        QVERIFY(badge->mapTo(card, QPoint(0, badge->height())).y() <= card->height());
        KitLabel *body = labelIn(card, "announcementBody");
        // At least 16 pixels must stay free below the body.
        QVERIFY(body->mapTo(card, QPoint(0, body->height())).y() <= card->height() - 16);
    }

    // Saves pictures for people to look at and checks only that each page loads and each picture
    // is written. Three looks in two themes and two widths give twelve, and the loading look makes
    // thirteen.
    void renderLooks()
    {
        const QByteArray mix =
            R"({"unread":3,"items":[)"
            R"({"id":"1","title":"قطعی برنامه\u200cریزی\u200cشده","body":"سرورهای اروپا امشب از ساعت ۲ تا ۳ بامداد برای نگهداری در دسترس نیستند. در این مدت از سرورهای دیگر استفاده کنید.","kind":"critical","publishedAt":"2025-03-20T20:30:00Z","unread":true},)"
            R"({"id":"2","title":"تغییر قیمت اشتراک\u200cهای سالانه از ماه آینده و امکان تمدید با قیمت فعلی تا پایان همین ماه","body":"اگر اشتراک سالانه دارید، تا پایان ماه می\u200cتوانید با قیمت فعلی تمدید کنید.","kind":"warning","publishedAt":"2025-02-10T08:15:00Z","unread":true},)"
            R"({"id":"3","title":"نسخهٔ تازهٔ برنامه","body":"نسخهٔ ۱٫۲٫۴ با سرعت بیشتر و رفع چند اشکال منتشر شد.","kind":"info","publishedAt":"2025-01-05T12:00:00Z","unread":false},)"
            R"({"id":"4","title":"خوش آمدید","body":"از اینکه تارول را انتخاب کردید سپاسگزاریم.","kind":"Critical","unread":true},)"
            R"({"id":"5","title":"راهنمای اتصال","body":"راهنمای کامل اتصال در بخش پشتیبانی است."}]})";
        struct Look
        {
            const char *name;
            QByteArray feed;
            bool failing;
        };
        const QList<Look> looks{{"list", mix, false}, {"empty", R"({"unread":0})", false}, {"error", {}, true}};
        for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
            // Applied before the pages are made, so that they are built in the right colours from
            // the start.
            testsupport::applyTheme(brightness);
            for (const Look &look : looks) {
                for (const int width : {420, 1000}) {
                    Fixture f(look.feed);
                    if (look.failing)
                        f.server.close();
                    // Declared after the fixture and so destroyed before it, taking the page down
                    // while its api still exists.
                    auto backdrop = std::make_unique<testsupport::Backdrop>();
                    auto *column = new QVBoxLayout(backdrop.get());
                    column->setContentsMargins(0, 0, 0, 0);
                    auto *screen = new AnnouncementsScreen(*f.api, {});
                    column->addWidget(screen);
                    // The page is not built through open(), so the fixture has to be told about it
                    // before waitLoaded() can work.
                    f.screen = screen;
                    // The empty feed is 12 bytes long and gets the low window, as does the error
                    // look. The full list needs the tall one to fit into the picture.
                    backdrop->resize(width, look.failing || look.feed.size() < 40 ? 640 : 1250);
                    backdrop->show();
                    QVERIFY(QTest::qWaitForWindowExposed(backdrop.get()));
                    QVERIFY(f.waitLoaded());
                    QTest::qWait(50);
                    const QString name = QStringLiteral("announcements-%1-%2-%3")
                                             .arg(QLatin1String(look.name),
                                                  brightness == Brightness::dark ? QStringLiteral("dark")
                                                                                 : QStringLiteral("light"))
                                             .arg(width);
                    QVERIFY(testsupport::saveScreen(*backdrop, name));
                }
            }
        }
        testsupport::applyTheme(Brightness::light);
        ScriptedAnswer slow = ScriptedAnswer::json(200, mix);
        // Much longer than the 100 ms waited before the picture is taken, so the page is still
        // loading in it.
        slow.delayMs = 2000;
        Fixture f;
        f.server.on("GET", "/announcements", slow);
        testsupport::Backdrop backdrop;
        auto *column = new QVBoxLayout(&backdrop);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new AnnouncementsScreen(*f.api, {}));
        backdrop.resize(420, 480);
        backdrop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&backdrop));
        QTest::qWait(100);
        QVERIFY(testsupport::saveScreen(backdrop, QStringLiteral("announcements-loading-light-420")));
        qApp->setPalette(QPalette());
    }
};

QTEST_MAIN(TestAnnouncements)
#include "tst_announcements.moc"
