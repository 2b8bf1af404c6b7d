/*
 * Drives the picker on a blank tab, which offers the user's subscriptions as cards, against a
 * scripted panel server. Rig ties the parts together: it serves a subscription list, keeps a real
 * WorkspaceTabs and gives the picker callbacks into it, so the cards come from the server while
 * their statuses come from the open tabs. Tests call serve() and openTabs() before start(), then
 * read the picker's look, its cards and the ids that were picked. The last test saves pictures of
 * the screens in both themes.
 */
#include "client/core/persian_format.h"
#include "client/store/subscriptions_service.h"
#include "client/ui/kit_label.h"
#include "client/ui/loading_spinner.h"
#include "client/ui/notice_box.h"
#include "client/ui/panel_button.h"
#include "client/workspace/new_tab_picker.h"
#include "tests/support/await_task.h"
#include "tests/support/backdrop.h"
#include "tests/support/client_fixture.h"
#include "tests/support/screens.h"
#include "tests/support/ui_test_setup.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace tarovel;
using testsupport::ScriptedAnswer;

namespace {

// The longest wait in milliseconds; the polling helpers return as soon as their condition holds.
constexpr int kWaitMs = 5000;

const QString kOpen = QStringLiteral("باز است");
const QString kNoRoom = QStringLiteral("جا نیست");
// The escape is a zero-width non-joiner. It cannot be seen in the text but must match for the
// comparison to hold.
const QString kLoadFailed = QStringLiteral("فهرستِ اشتراک\u200cها دریافت نشد.");
const QString kNothing = QStringLiteral("اشتراکِ فعالی برای باز کردن ندارید.");

// One subscription as the panel sends it; the cookie is its own unless named.
struct Sub
{
    // The id also serves as the slug, as part of the product id and, by default, as part of the
    // cookie name, so two entries with different ids are separate sessions.
    QString id;
    QString name = QStringLiteral("ChatGPT Plus");
    qint64 days = 24;
    bool active = true;
    bool workspace = true;
    bool feature = false;
    // Puts this subscription in the session of another: id "x" with owner "s" gets the cookie
    // mg_ws_s, the same as the subscription "s" itself.
    QString cookieOwner;
    std::optional<QString> title;

    QJsonObject json() const
    {
        QJsonObject o{{"id", id},
                      {"product", QJsonObject{{"id", "p-" + id}, {"name", name}, {"slug", id}, {"isFeature", feature}}},
                      {"isActive", active},
                      {"status", "active"},
                      {"daysRemaining", days}};
        // An absent title is left out of the object altogether rather than sent as null.
        if (title)
            o.insert("title", *title);
        if (workspace)
            o.insert("workspace", QJsonObject{{"url", "https://chat.tarovel.example/"},
                                              {"cookieDomain", ".tarovel.example"},
                                              {"choiceCookie", "mg_ws_" + (cookieOwner.isEmpty() ? id : cookieOwner)}});
        return o;
    }
};

QByteArray listJson(const QList<Sub> &subs)
{
    QJsonArray array;
    for (const Sub &sub : subs)
        array.append(sub.json());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// Goes through the client's own reader, so the tabs a test opens hold the same kind of data as the
// picker loads.
Subscription read(const Sub &sub)
{
    return readSubscription(sub.json());
}

// A picker over its own test panel, with the tabs of a page to check against.
struct Rig : testsupport::ClientFixture
{
    // Empty until the first subscription is opened, because WorkspaceTabs is built from one and
    // has no state without tabs.
    std::optional<WorkspaceTabs> tabs;
    QList<QString> picked;
    std::unique_ptr<testsupport::Backdrop> window;
    // The window owns the picker once it is in the layout. The QPointer turns null when the picker
    // is deleted, which aLateAnswerIsDropped() relies on.
    QPointer<NewTabPicker> picker;

    explicit Rig(const QList<Sub> &subs = {})
        : ClientFixture(QStringLiteral("token"))
    {
        serve(subs);
    }
    // Takes the window and its picker down first, while the tabs, the list of picks and the client
    // in the base class still exist for the callbacks to use.
    ~Rig() { window.reset(); }

    // A later call replaces the answer for the same path, which is how a test lets a retry succeed
    // after a failure.
    void serve(const QList<Sub> &subs) { server.on("GET", "/subscriptions/me", ScriptedAnswer::json(200, listJson(subs))); }
    int gets() const { return server.requestCount("GET", QStringLiteral("/subscriptions/me")); }

    // Service tabs open in this order; "+" for the blank tab.
    void openTabs(const QList<Sub> &open)
    {
        // The first entry creates the tabs and the others are placed by placeTab(), so a shared
        // session takes over its tab here as it would in the client. The entries need a workspace,
        // and the first call needs at least one entry, since the blank tab is added to existing
        // tabs.
        for (const Sub &sub : open) {
            const Subscription s = read(sub);
            if (!tabs) {
                tabs.emplace(s, *s.workspace);
                continue;
            }
            tabs->openTab(std::nullopt, s, tabs->placeTab(s, *s.workspace));
        }
        tabs->newBlankTab();
    }

    bool start(QSize size = QSize(420, 700))
    {
        // The callbacks below dereference the tabs, so a test that opened none gets one unrelated
        // tab.
        if (!tabs)
            openTabs({{.id = QStringLiteral("opened")}});
        window = std::make_unique<testsupport::Backdrop>();
        window->setLayoutDirection(Qt::RightToLeft);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        // The callbacks look at the tabs when they are called, not when they are made, so tabs
        // opened later are seen. A pick is only recorded and opens nothing, which leaves the tabs
        // as the test set them.
        picker = new NewTabPicker(
            *api, [this](const QString &id) { return tabs->findTabOf(id); },
            [this](const Subscription &s, const Workspace &w) { return tabs->placeTab(s, w); },
            [this](WorkspaceTabId id) { return tabTitle(*tabs->tab(id)); },
            [this](const Subscription &s, const Workspace &) { picked << s.id; });
        column->addWidget(picker);
        window->resize(size);
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    // Waits for the end of loading, whatever the outcome: a failed or empty look also returns
    // true, so callers check the look themselves.
    bool startLoaded(QSize size = QSize(420, 700))
    {
        if (!start(size))
            return false;
        return QTest::qWaitFor([this] { return picker->look() != NewTabPicker::Look::loading; }, kWaitMs);
    }

    QStringList listing() const
    {
        QStringList ids;
        for (PickerCard *card : picker->cards())
            ids << card->subscription().id;
        return ids;
    }
    // Gives null when no card has the id, so a caller that is not sure of the card should check
    // first.
    PickerCard *card(const QString &id) const
    {
        for (PickerCard *c : picker->cards()) {
            if (c->subscription().id == id)
                return c;
        }
        return nullptr;
    }
};

} // namespace

Q_DECLARE_METATYPE(QList<Sub>)
Q_DECLARE_METATYPE(testsupport::ScriptedAnswer)

class TestNewTabPicker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::setUpPersianApplication(); }
    // Runs after each test and each row, also after a failed one, so the dark theme of
    // renderScreens() cannot reach another test.
    void cleanup() { testsupport::resetTheme(); }

    void offersActiveServicesInTheServersOrder()
    {
        // Three entries drop out, each for one reason: not active, no workspace, and a feature
        // instead of a service. "z1" stays ahead of "a2", so the cards are not sorted by id.
        Rig rig({{.id = "z1", .name = "Claude"},
                 {.id = "off", .active = false},
                 {.id = "bare", .workspace = false},
                 {.id = "feat", .feature = true},
                 {.id = "a2", .name = "Perplexity", .title = "اکانت تیم"}});
        QVERIFY(rig.startLoaded());
        QCOMPARE(rig.picker->look(), NewTabPicker::Look::cards);
        QCOMPARE(rig.listing(), (QStringList{"z1", "a2"}));
        QCOMPARE(rig.card("z1")->titleLabel()->text(), QStringLiteral("Claude"));
        // A title of its own takes precedence over the product's name.
        QCOMPARE(rig.card("a2")->titleLabel()->text(), QStringLiteral("اکانت تیم"));
        QCOMPARE(rig.card("z1")->width(), 140);
        // Loaded once, when made; showing it again reads no more.
        rig.picker->hide();
        rig.picker->show();
        QCOMPARE(rig.gets(), 1);
    }

    void nothingToOpen()
    {
        // The list is not empty, but nothing in it can be opened, and that must look the same as
        // having no subscriptions.
        Rig rig({{.id = "off", .active = false}, {.id = "feat", .feature = true}});
        QVERIFY(rig.startLoaded());
        QCOMPARE(rig.picker->look(), NewTabPicker::Look::empty);
        QVERIFY(rig.picker->emptyLabel()->isVisible());
        QCOMPARE(rig.picker->emptyLabel()->text(), kNothing);
    }

    void loadingShowsTheSpinner()
    {
        Rig rig;
        ScriptedAnswer slow = ScriptedAnswer::json(200, listJson({{.id = "s"}}));
        // The delay keeps the answer away long enough for the loading look to be seen after
        // start() returns.
        slow.delayMs = 300;
        rig.server.on("GET", "/subscriptions/me", slow);
        QVERIFY(rig.start());
        QCOMPARE(rig.picker->look(), NewTabPicker::Look::loading);
        auto *spinner = rig.picker->findChild<LoadingSpinner *>(QStringLiteral("pickerSpinner"));
        QVERIFY(spinner && spinner->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(rig.picker->look(), NewTabPicker::Look::cards, kWaitMs);
        // The same pointer is used again, so the spinner has to be hidden after loading, not
        // deleted.
        QVERIFY(!spinner->isVisible());
    }

    // The four situations of a card, with six service tabs open where the limit matters.
    void statusFollowsTheTabs_data()
    {
        QTest::addColumn<QList<Sub>>("open");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("success");
        QTest::addColumn<bool>("enabled");
        // The limit is reached in this list and the next. What differs is whether "s" is among the
        // open tabs, and an open service can still be switched to.
        const QList<Sub> sixWithIt{{.id = "a"}, {.id = "b"}, {.id = "c"}, {.id = "d"}, {.id = "e"}, {.id = "s"}};
        const QList<Sub> sixOthers{{.id = "a"}, {.id = "b"}, {.id = "c"}, {.id = "d"}, {.id = "e"}, {.id = "f"}};
        QTest::newRow("open, with six tabs") << sixWithIt << kOpen << true << true;
        // "x" carries the cookie of "s", so opening "s" would take over that tab, and the status
        // names the tab that would go.
        QTest::newRow("shares an open tab's session")
            << QList<Sub>{{.id = "a"}, {.id = "x", .name = "Claude", .cookieOwner = "s"}}
            << QStringLiteral("جای Claude") << false << true;
        QTest::newRow("no room") << sixOthers << kNoRoom << false << false;
        // The expected text comes from the client's own formatter, so the row checks which text is
        // chosen and not its wording.
        QTest::newRow("room") << QList<Sub>{{.id = "a"}} << formatDaysLeft(9) << false << true;
    }
    void statusFollowsTheTabs()
    {
        QFETCH(QList<Sub>, open);
        QFETCH(QString, status);
        QFETCH(bool, success);
        QFETCH(bool, enabled);
        // The server lists only "s"; the other services exist solely as tabs, since they matter
        // just for the status.
        Rig rig({{.id = "s", .days = 9}});
        rig.openTabs(open);
        QVERIFY(rig.startLoaded());
        PickerCard *card = rig.card("s");
        QVERIFY(card);
        QCOMPARE(card->statusLabel()->text(), status);
        QCOMPARE(card->statusLabel()->currentColor(),
                 success ? AppPalette::current().success : AppPalette::current().textMuted);
        QCOMPARE(card->opacity(), enabled ? 1.0 : 0.5);
        QTest::mouseClick(card, Qt::LeftButton);
        // The click is sent to a dimmed card too, which must pick nothing: the look alone does not
        // show that it is disabled.
        QCOMPARE(rig.picked, enabled ? QStringList{"s"} : QStringList{});
    }

    void statusesAreReadAgainWhenShown()
    {
        Rig rig({{.id = "s", .days = 9}});
        QVERIFY(rig.startLoaded());
        QCOMPARE(rig.card("s")->statusLabel()->text(), formatDaysLeft(9));
        rig.picker->hide();
        // The tab is opened behind the picker's back while it is hidden, so the new status can
        // only come from reading the tabs again on showing.
        const Subscription s = read({.id = "s", .days = 9});
        rig.tabs->openTab(std::nullopt, s, rig.tabs->placeTab(s, *s.workspace));
        rig.picker->show();
        QCOMPARE(rig.card("s")->statusLabel()->text(), kOpen);
    }

    void cardsAnswerTheKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("enter") << int(Qt::Key_Return);
        QTest::newRow("space") << int(Qt::Key_Space);
    }
    void cardsAnswerTheKeyboard()
    {
        QFETCH(int, key);
        Rig rig({{.id = "p"}, {.id = "q"}});
        QVERIFY(rig.startLoaded());
        // Key focus needs an active window, and without it hasFocus() would stay false.
        rig.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
        PickerCard *first = rig.card("p");
        first->setFocus(Qt::TabFocusReason);
        QVERIFY(first->hasFocus());
        // Tab goes to the widget that really holds the focus, so the move from "p" to "q" tests
        // the focus order of the cards.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY(rig.card("q")->hasFocus());
        QTest::keyClick(rig.card("q"), Qt::Key(key));
        QCOMPARE(rig.picked, QStringList{"q"});
    }

    void failureShowsTheMessageAndRetries_data()
    {
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("panel error") << ScriptedAnswer::error(500, QStringLiteral("سرور در دسترس نیست"))
                                     << QStringLiteral("سرور در دسترس نیست");
        // The status is fine and the JSON is valid, but an object stands where a list is expected,
        // so the picker shows its own message.
        QTest::newRow("wrong shape") << ScriptedAnswer::json(200, R"({"items":[]})") << kLoadFailed;
        // The text for a lost connection is not fixed here: the empty message makes the test ask
        // only for some text.
        QTest::newRow("dropped") << ScriptedAnswer::dropped() << QString();
    }
    void failureShowsTheMessageAndRetries()
    {
        QFETCH(ScriptedAnswer, answer);
        QFETCH(QString, message);
        Rig rig;
        rig.server.on("GET", "/subscriptions/me", answer);
        QVERIFY(rig.startLoaded());
        QCOMPARE(rig.picker->look(), NewTabPicker::Look::failed);
        NoticeBox *notice = rig.picker->failureNotice();
        QVERIFY(notice->isVisible());
        QVERIFY(notice->tone() == Tone::danger);
        if (!message.isEmpty())
            QCOMPARE(notice->paragraph(), message);
        else
            QVERIFY(!notice->paragraph().isEmpty());
        QCOMPARE(rig.picker->retryButton()->label(), QStringLiteral("تلاش مجدد"));

        // The server is put right before the click, so the retry has to send a new request to get
        // the card.
        rig.serve({{.id = "s"}});
        QTest::mouseClick(rig.picker->retryButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(rig.picker->look(), NewTabPicker::Look::cards, kWaitMs);
        QCOMPARE(rig.listing(), QStringList{"s"});
        QVERIFY(!notice->isVisible());
    }

    // The answer comes back after the blank tab was closed: nothing is touched.
    void aLateAnswerIsDropped()
    {
        Rig rig;
        ScriptedAnswer slow = ScriptedAnswer::json(200, listJson({{.id = "s"}}));
        slow.delayMs = 200;
        rig.server.on("GET", "/subscriptions/me", slow);
        QVERIFY(rig.start());
        // The request must have reached the server before the picker goes; otherwise no answer
        // would be on its way and the test would prove nothing.
        QVERIFY(rig.server.waitForRequests(1));
        delete rig.picker;
        // A later, slower answer on the same client: the picker's answer came first.
        ScriptedAnswer slower = ScriptedAnswer::json(200, "[]");
        // The first answer is due after 200 ms and this one after 600, so the event loop has
        // handled the picker's answer by the time the wait below ends.
        slower.delayMs = 600;
        rig.server.on("GET", "/subscriptions/me", slower);
        SubscriptionsService service(*rig.api);
        QCOMPARE(testsupport::await(service.fetchMySubscriptions()).size(), 0);
        QVERIFY(!rig.picker);
    }

    // Saves five screens for each of two themes and two widths, twenty pictures in all, named like
    // "picker-cards-dark-1200". The pictures are not compared with anything; a test fails only if
    // a screen cannot be reached or saved. Each block has its own Rig, so one window is gone
    // before the next is made.
    void renderScreens()
    {
        for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
            testsupport::applyTheme(brightness);
            const QString theme = brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
            for (const QSize size : {QSize(420, 760), QSize(1200, 620)}) {
                const QString tag = theme + QLatin1Char('-') + QString::number(size.width());
                {
                    Rig rig;
                    ScriptedAnswer slow = ScriptedAnswer::json(200, "[]");
                    // Long enough for the picture to be taken while the spinner is still showing.
                    slow.delayMs = 2000;
                    rig.server.on("GET", "/subscriptions/me", slow);
                    QVERIFY(rig.start(size));
                    QVERIFY(testsupport::saveScreen(*rig.window, QStringLiteral("picker-loading-%1").arg(tag)));
                }
                {
                    Rig rig;
                    // An object in place of the list is the simplest way to the failed look.
                    rig.server.on("GET", "/subscriptions/me", ScriptedAnswer::json(200, "{}"));
                    QVERIFY(rig.startLoaded(size));
                    QVERIFY(testsupport::saveScreen(*rig.window, QStringLiteral("picker-error-%1").arg(tag)));
                }
                {
                    Rig rig({{.id = "off", .active = false}});
                    QVERIFY(rig.startLoaded(size));
                    QVERIFY(testsupport::saveScreen(*rig.window, QStringLiteral("picker-empty-%1").arg(tag)));
                }
                {
                    // Open, in place of a tab, no room (six tabs of others) and days left.
                    Rig rig({{.id = "a", .name = "ChatGPT Plus", .days = 12},
                             {.id = "y", .name = "Claude Pro", .cookieOwner = "b"},
                             {.id = "n", .name = "Gemini Advanced Ultra Long Name", .days = 40},
                             {.id = "m", .name = "Midjourney", .days = 9500},
                             {.id = "t", .name = "Perplexity", .days = 3, .title = "اکانتِ تیمِ طراحی"}});
                    // With these two tabs, "a" reads as open, "y" would take the place of "b"
                    // through its cookie, and the remaining cards show their days left.
                    rig.openTabs({{.id = "a"}, {.id = "b", .name = "Claude"}});
                    QVERIFY(rig.startLoaded(size));
                    QVERIFY(testsupport::saveScreen(*rig.window, QStringLiteral("picker-cards-%1").arg(tag)));
                }
                {
                    Rig rig({{.id = "a"}, {.id = "n", .name = "Gemini"}});
                    // Six service tabs fill the limit: "a" is one of them and stays usable, while
                    // "n" has no room.
                    rig.openTabs({{.id = "a"}, {.id = "b"}, {.id = "c"}, {.id = "d"}, {.id = "e"}, {.id = "f"}});
                    QVERIFY(rig.startLoaded(size));
                    QVERIFY(testsupport::saveScreen(*rig.window, QStringLiteral("picker-full-%1").arg(tag)));
                }
            }
        }
    }
};

// Widgets need a full QApplication, so this is not the GUI-less main of the tests that use no
// windows.
QTEST_MAIN(TestNewTabPicker)
#include "tst_new_tab_picker.moc"
