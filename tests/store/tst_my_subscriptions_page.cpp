// The my-subscriptions page against a real test panel: what it keeps, how it
// numbers and orders the cards, what each card shows and offers, the banners
// that follow the inbox counts, opening a service and renewing one.

#include "client/app/panel_pages.h"
#include "client/core/auth_controller.h"
#include "client/core/inbox_counts.h"
#include "client/core/refresh_tick.h"
#include "client/core/session_hooks.h"
#include "client/proxy/proxy_controller.h"
#include "client/shell/home_shell.h"
#include "client/shell/switch_segment.h"
#include "client/shell/title_bar.h"
#include "client/shell/update_checker.h"
#include "client/shell/window_chrome.h"
#include "client/shell/workspace_switch.h"
#include "client/store/refresh_inbox_counts.h"
#include "client/store/brand_banner.h"
#include "client/store/buy_subscription_card.h"
#include "client/store/my_subscriptions_page.h"
#include "client/store/subscription_card.h"
#include "client/store/validity_bar.h"
#include "client/ui/error_state.h"
#include "client/ui/kit_label.h"
#include "client/ui/loading_spinner.h"
#include "client/ui/notice_box.h"
#include "client/ui/page_body.h"
#include "client/ui/panel_button.h"
#include "client/ui/shown_text.h"
#include "client/ui/status_badge.h"
#include "client/ui/theme_controller.h"
#include "client/ui/window_layers.h"
#include "client/workspace/workspace_controller.h"
#include "client/workspace/workspace_host.h"

#include "tests/support/await_task.h"
#include "tests/support/client_fixture.h"
#include "tests/support/fake_shell_proxy.h"
#include "tests/support/huge_texts.h"
#include "tests/support/no_vpn.h"
#include "tests/support/screens.h"
#include "tests/support/ui_test_setup.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

using namespace tarovel;
using testsupport::ScriptedAnswer;

namespace {

// A ceiling, not a pause: the waits that use it return as soon as their condition holds.
constexpr int kWaitMs = 5000;
// Both sizes are tall enough to hold several cards. The width also goes into the names of the
// saved screens, so the two must differ in it.
constexpr QSize kPhone{420, 1100};
constexpr QSize kDesktop{1180, 1100};

const QString kActive = QStringLiteral("فعال");
const QString kPaused = QStringLiteral("متوقف");
const QString kQueued = QStringLiteral("در صف تخصیص");
const QString kAwaitingDelivery = QStringLiteral("در انتظار تحویل");
const QString kWaitOrganisation = QStringLiteral("منتظر تمدید سازمان");
const QString kWaitAccount = QStringLiteral("در انتظار تخصیص اکانت");
const QString kWaitDelivery = QStringLiteral("در انتظار تایید و تحویل");
const QString kNoEndDate = QStringLiteral("بدون تاریخ پایان");
const QString kLoadFailed = QStringLiteral("خطا در دریافت اشتراک\u200cها");
const QString kRenewed = QStringLiteral("پرداخت با موفقیت انجام شد. اشتراکت فعال شد ✅");
const QString kSvg = QStringLiteral(
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"><circle cx=\"12\" cy=\"12\" r=\"10\" "
    "fill=\"#10A37F\"/><path d=\"M7 12h10M12 7v10\" stroke=\"white\" stroke-width=\"2\"/></svg>");

// One subscription as the panel sends it.
struct Sub
{
    // The defaults describe an active, renewable subscription with 24 of 30 days left, so a test
    // names just what it changes. Designated initializers must follow the order of declaration;
    // moving a field can stop the rows below from compiling.
    QString id;
    QString productId = QStringLiteral("p-gpt");
    QString productName = QStringLiteral("ChatGPT Plus");
    // Independent of status, as in the panel's answer. A subscription can be paused and still
    // active, and several rules below turn on that pair.
    bool active = true;
    QString status = QStringLiteral("active");
    qint64 days = 24;
    // An optional field without a value leaves its key out of the JSON, which differs from sending
    // an empty or blank text.
    std::optional<QString> planName;
    bool preorder = false;
    bool canRenew = true;
    bool feature = false;
    std::optional<QString> title;
    std::optional<QString> orgName;
    std::optional<QString> expiresAt;
    bool workspace = true;
    // The full length that the validity bar measures the remaining days against. Zero is a case of
    // its own in the validity rows.
    qint64 duration = 30;
    QString slug = QStringLiteral("gpt");
    QString typeLabel;
    std::optional<QString> icon;
    qint64 renewPrice = 0;

    // Builds the object in the panel's format, so that tests go through the real parser and not
    // around it. The keys without an if are sent for each subscription; the others depend on their
    // field.
    QJsonObject json() const
    {
        QJsonObject product{{"id", productId}, {"name", productName}, {"slug", slug},
                            {"durationDays", duration}, {"isFeature", feature}, {"price", 250000}};
        if (!typeLabel.isEmpty())
            product.insert("typeLabel", typeLabel);
        if (icon)
            product.insert("iconSvg", *icon);
        QJsonObject o{{"id", id}, {"product", product}, {"isActive", active}, {"status", status},
                      {"daysRemaining", days}, {"preorder", preorder}, {"canRenew", canRenew},
                      {"renewPrice", renewPrice}};
        if (planName)
            o.insert("planName", *planName);
        if (title)
            o.insert("title", *title);
        if (orgName)
            o.insert("orgName", *orgName);
        if (expiresAt)
            o.insert("expiresAt", *expiresAt);
        // Leaving this object out is how a test makes a subscription with no service to open. The
        // cookie name is derived from the id in lower case, so "s1" gives "mg_ws_s1", the text
        // openingAService expects.
        if (workspace)
            o.insert("workspace", QJsonObject{{"url", "https://chat.tarovel.example/"},
                                              {"cookieDomain", ".tarovel.example"},
                                              {"choiceCookie", "mg_ws_" + id.toLower()}});
        return o;
    }
};

// Keeps the order of the list. That order counts as the server's order, which the numbering and
// the ties of the sort depend on.
QByteArray listJson(const QList<Sub> &subs)
{
    QJsonArray array;
    for (const Sub &sub : subs)
        array.append(sub.json());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// Gives the card tests a Subscription made by the client's own reader, without a server or a page.
Subscription read(const Sub &sub)
{
    return readSubscription(sub.json());
}

// A page of its own over its own test panel, inbox counts and window.
struct Rig : testsupport::ClientFixture
{
    // The page holds on to this object, so a test can change the counts directly and watch the
    // banners without any request.
    InboxCounts inbox;
    std::unique_ptr<WindowLayers> layers;
    // Does not own the page. It turns null when the widget is destroyed, which is why
    // startLoaded() tests it before asking for the loading state.
    QPointer<MySubscriptionsPage> page;
    // What "ورود" asked the workspace for.
    QStringList opened;
    // What the openService callback returns. False makes the page show its text for a busy proxy.
    bool openAnswer = true;
    int productsOpened = 0;
    int giftsOpened = 0;
    int organisationOpened = 0;

    // The list is scripted before start() creates the page, so the first load already finds an
    // answer.
    explicit Rig(const QList<Sub> &subs = {}) : ClientFixture(QStringLiteral("token")) { serve(subs); }

    // The window goes first, while the counters, the inbox and the API that the page's callbacks
    // and references reach are still alive. Left to the member order, the counters declared after
    // it would be destroyed before it.
    ~Rig() { layers.reset(); }

    // Replaces the answer for later requests, so a test can change the panel's data while the page
    // is open.
    void serve(const QList<Sub> &subs) { server.on("GET", "/subscriptions/me", ScriptedAnswer::json(200, listJson(subs))); }
    // Counts the reads since the fixture was made, the first load included.
    int gets() const { return server.requestCount("GET", QStringLiteral("/subscriptions/me")); }

    // Builds the window and the page and returns once the window is exposed. The first load may
    // still be running then, which loadingShowsOnlyTheSpinner relies on; other tests use
    // startLoaded().
    bool start(QSize size = kPhone)
    {
        layers = std::make_unique<WindowLayers>();
        layers->resize(size);
        // The callbacks capture this and merely record what they were asked, so a test can check
        // navigation without the pages behind it.
        MySubscriptionsPage::Links links{
            .onOpenProducts = [this] { ++productsOpened; },
            .onOpenGifts = [this] { ++giftsOpened; },
            .onOpenOrganisation = [this] { ++organisationOpened; },
            .openService = [this](const Subscription &subscription, const Workspace &workspace) {
                // Noted before the answer is returned, so a refused opening is recorded too. The
                // cookie shows that the right workspace was passed with the subscription.
                opened << subscription.id + QLatin1Char(' ') + workspace.choiceCookie;
                return openAnswer;
            },
        };
        page = new MySubscriptionsPage(*api, refreshTick(), inbox, std::move(links));
        layers->pushPage(page);
        layers->show();
        return QTest::qWaitForWindowExposed(layers.get());
    }

    bool startLoaded(QSize size = kPhone)
    {
        // Waits for the load to end, not to succeed, so the tests of the error look can use it as
        // well.
        return start(size) && QTest::qWaitFor([this] { return page && !page->isLoading(); }, kWaitMs);
    }

    // Asks about visibility relative to the window, so a widget inside a hidden parent counts as
    // not shown. A null widget counts as not shown too.
    bool shows(const QWidget *w) const { return w && w->isVisibleTo(layers.get()); }

    // Leaves out cards that exist but are hidden, and keeps the order in which the page holds
    // them.
    QList<SubscriptionCard *> cards() const
    {
        QList<SubscriptionCard *> shown;
        for (SubscriptionCard *card : page->cards())
            if (shows(card))
                shown << card;
        return shown;
    }

    // Each card as its id, with "#" and the number its badge shows.
    QStringList listing() const
    {
        // Flattens the page to short texts that one comparison can check: a card "s2" with the
        // number two becomes "s2#۲", and one without a number is just "s2".
        QStringList out;
        for (SubscriptionCard *card : cards()) {
            QString entry = card->subscription().id;
            auto *badge = card->findChild<StatusBadge *>(QStringLiteral("subscriptionNumberBadge"));
            // The badge exists on each card and is merely hidden when there is no number, so
            // visibility is what decides.
            if (badge->isVisibleTo(card))
                entry += QLatin1Char('#') + badge->label().mid(QStringLiteral("اشتراک ").size());
            // Cuts off the word and the space before the number, leaving the Persian digits.
            out << entry;
        }
        return out;
    }

    // Searches the visible cards alone and gives null when none has the id. The pointer can go
    // stale after a reload that builds new cards, so tests look the card up again.
    SubscriptionCard *card(const QString &id) const
    {
        for (SubscriptionCard *c : cards())
            if (c->subscription().id == id)
                return c;
        return nullptr;
    }

    // The message of the info dialog on top, or empty.
    QString info() const
    {
        // Hidden labels are passed over. If several are visible, the last one found supplies the
        // text.
        QString text;
        for (KitLabel *label : layers->findChildren<KitLabel *>(QStringLiteral("infoMessage")))
            if (shows(label))
                text = label->text();
        return text;
    }
};

StatusBadge *statusOf(QWidget *card)
{
    return card->findChild<StatusBadge *>(QStringLiteral("subscriptionStatus"));
}

// Finds the button by object name at any depth. A button that is not offered still exists but is
// hidden, so tests check its visibility and not whether it was found.
PanelButton *buttonOf(QWidget *card, const char *name)
{
    return card->findChild<PanelButton *>(QLatin1String(name));
}

KitLabel *labelOf(QWidget *card, const char *name)
{
    return card->findChild<KitLabel *>(QLatin1String(name));
}

void tap(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

} // namespace

// Lets these types travel through the data columns as variants. The macros have to stand outside
// any namespace, and QFETCH needs the exact type the column was declared with.
Q_DECLARE_METATYPE(QList<Sub>)
Q_DECLARE_METATYPE(tarovel::Tone)
Q_DECLARE_METATYPE(Sub)

class TestMySubscriptionsPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::setUpPersianApplication(); }
    void cleanup() { testsupport::resetTheme(); }

    // Which subscriptions get a card, in which order, with which number.
    void keepNumberAndSort_data()
    {
        // The expected list shows three rules at once: which ids remain, their order on the page,
        // and the numbers given to subscriptions of the same group.
        QTest::addColumn<QList<Sub>>("subs");
        QTest::addColumn<QStringList>("listing");

        // The cancelled one still has 4 days left, so days alone do not earn a card.
        QTest::newRow("expired and cancelled are left out")
            << QList<Sub>{{.id = "s1"},
                          {.id = "s2", .active = false, .status = "expired", .days = 0},
                          {.id = "s3", .active = false, .status = "canceled", .days = 4}}
            << QStringList{"s1"};
        // The active one comes first in spite of its 200 days, ahead of 0 and 1: being active
        // weighs more than the days left.
        QTest::newRow("waiting and paused stay, after the active ones")
            << QList<Sub>{{.id = "w", .productId = "p1", .active = false, .status = "waiting", .days = 0},
                          {.id = "p", .productId = "p2", .active = false, .status = "paused", .days = 1},
                          {.id = "a", .productId = "p3", .days = 200}}
            << QStringList{"a", "w", "p"};
        // s1 and s2 share the plan Plus and get ۱ and ۲ as they arrive. s3 is alone in Pro and
        // gets no number. Only then are the cards sorted by days: 2, 10, 24.
        QTest::newRow("numbers follow the server order, not the sort")
            << QList<Sub>{{.id = "s1", .days = 24, .planName = "Plus"},
                          {.id = "s2", .days = 2, .planName = "Plus"},
                          {.id = "s3", .days = 10, .planName = "Pro"}}
            << QStringList{"s2#۲", "s3", "s1#۱"};
        // A missing plan name and one made of spaces are the same group, so the two are numbered
        // together.
        QTest::newRow("no plan name groups with a blank one")
            << QList<Sub>{{.id = "s1", .days = 9}, {.id = "s2", .days = 8, .planName = "   "}}
            << QStringList{"s2#۲", "s1#۱"};
        // The product id is part of the group. Both have the plan Plus, but each is alone in its
        // product and stays without a number.
        QTest::newRow("the same plan name of another product is another group")
            << QList<Sub>{{.id = "s1", .planName = "Plus"}, {.id = "s2", .productId = "p-other", .planName = "Plus"}}
            << QStringList{"s1", "s2"};
        // The expired one is dropped before the groups are counted. Counting it would make two of
        // Plus and put a needless number on s1.
        QTest::newRow("left-out subscriptions are not counted")
            << QList<Sub>{{.id = "s1", .planName = "Plus"},
                          {.id = "old", .active = false, .status = "expired", .planName = "Plus"}}
            << QStringList{"s1"};
        // All three are in one group, numbered ۱, ۲, ۳ as sent. The waiting one takes ۲ although
        // it is shown last, after the active ones with 1 and 3 days.
        QTest::newRow("waiting and paused count in the group")
            << QList<Sub>{{.id = "s1", .days = 3},
                          {.id = "s2", .active = false, .status = "waiting", .days = 0},
                          {.id = "s3", .days = 1}}
            << QStringList{"s3#۳", "s1#۱", "s2#۲"};
        // Equal days must not reorder: s4 has the same 5 days as s1 and s2 and stays behind them,
        // while s3 with 4 days moves to the front.
        QTest::newRow("ties keep the server order")
            << QList<Sub>{{.id = "s1", .productId = "a", .days = 5},
                          {.id = "s2", .productId = "b", .days = 5},
                          {.id = "s3", .productId = "c", .days = 4},
                          {.id = "s4", .productId = "d", .days = 5}}
            << QStringList{"s3", "s1", "s2", "s4"};
        // The active flag decides the place, not the status: the paused one with 12 days goes
        // before the active one with 20.
        QTest::newRow("paused but active sorts with the active ones")
            << QList<Sub>{{.id = "w", .productId = "p1", .active = false, .status = "waiting", .days = 0},
                          {.id = "pa", .productId = "p2", .status = "paused", .days = 12},
                          {.id = "a", .productId = "p3", .days = 20}}
            << QStringList{"pa", "a", "w"};
        // The active flag wins over the word in status, so the card is kept and treated like any
        // active one.
        QTest::newRow("a status of waiting while active is just active")
            << QList<Sub>{{.id = "s1", .status = "waiting", .days = 7}} << QStringList{"s1"};
    }

    void keepNumberAndSort()
    {
        QFETCH(QList<Sub>, subs);
        QFETCH(QStringList, listing);
        Rig rig(subs);
        QVERIFY(rig.startLoaded());
        QCOMPARE(rig.listing(), listing);
    }

    // The status badge at the end of the card's head: the first rule that holds.
    void statusBadge_data()
    {
        // The rows fix the order of the rules. Paused and waiting are decided before the days are
        // looked at, and the plain active badge is what remains.
        QTest::addColumn<Sub>("sub");
        QTest::addColumn<QString>("label");
        QTest::addColumn<Tone>("tone");

        QTest::newRow("active") << Sub{.id = "s", .days = 24} << kActive << Tone::success;
        QTest::newRow("6 days left is not ending soon") << Sub{.id = "s", .days = 6} << kActive << Tone::success;
        // The limit is inclusive: 5 days left already warns, 6 in the row above does not.
        QTest::newRow("5 days left") << Sub{.id = "s", .days = 5} << QStringLiteral("۵ روز مانده") << Tone::warning;
        QTest::newRow("none left") << Sub{.id = "s", .days = 0} << QStringLiteral("۰ روز مانده") << Tone::warning;
        QTest::newRow("paused") << Sub{.id = "s", .active = false, .status = "paused"} << kPaused << Tone::warning;
        // Two days left would give the ending-soon badge; the paused one must win.
        QTest::newRow("paused beats ending soon")
            << Sub{.id = "s", .status = "paused", .days = 2} << kPaused << Tone::warning;
        // Zero days here means that time has not started, so the badge must speak of the queue and
        // not of "۰ روز مانده".
        QTest::newRow("waiting in the queue")
            << Sub{.id = "s", .active = false, .status = "waiting", .days = 0} << kQueued << Tone::warning;
        QTest::newRow("waiting preorder")
            << Sub{.id = "s", .active = false, .status = "waiting", .days = 0, .preorder = true} << kAwaitingDelivery
            << Tone::info;
        // The preorder mark matters while waiting. Once the subscription is active it no longer
        // changes the badge.
        QTest::newRow("a preorder already delivered")
            << Sub{.id = "s", .days = 30, .preorder = true} << kActive << Tone::success;
    }

    void statusBadge()
    {
        QFETCH(Sub, sub);
        QFETCH(QString, label);
        QFETCH(Tone, tone);
        // The card is tested alone, without a page, a server or a shown window.
        SubscriptionCard card;
        card.setSubscription(read(sub), std::nullopt);
        QCOMPARE(statusOf(&card)->label(), label);
        QCOMPARE(toString(statusOf(&card)->tone()), toString(tone));
    }

    // The buttons at the foot of the card, and whether they can be pressed.
    void buttons_data()
    {
        // The foot of the card shows either a disabled wait button with a reason or the row with
        // the open button. Renewal needs an active subscription that is not paused, has at most 5
        // days left and is allowed by canRenew.
        QTest::addColumn<Sub>("sub");
        QTest::addColumn<QString>("waitLabel"); // empty: the open row instead
        QTest::addColumn<bool>("openEnabled");
        QTest::addColumn<bool>("renew");

        QTest::newRow("6 days: open only") << Sub{.id = "s", .days = 6} << QString() << true << false;
        QTest::newRow("5 days: open and renew") << Sub{.id = "s", .days = 5} << QString() << true << true;
        // The days alone would offer renewal; the panel's canRenew has to agree.
        QTest::newRow("5 days but renewal refused") << Sub{.id = "s", .days = 5, .canRenew = false} << QString() << true
                                                    << false;
        // The open button stays visible but disabled. The subscription does carry a workspace
        // here, so the feature mark is what turns it off.
        QTest::newRow("a feature opens no service") << Sub{.id = "s", .days = 200, .feature = true} << QString()
                                                    << false << false;
        QTest::newRow("a feature ending soon still renews")
            << Sub{.id = "s", .days = 1, .feature = true} << QString() << false << true;
        // Two days left and canRenew is true, yet no renewal is offered: a paused subscription
        // shows its wait button alone.
        QTest::newRow("paused and active waits for the organisation")
            << Sub{.id = "s", .status = "paused", .days = 2} << kWaitOrganisation << false << false;
        QTest::newRow("waiting in the queue")
            << Sub{.id = "s", .active = false, .status = "waiting", .days = 0} << kWaitAccount << false << false;
        QTest::newRow("waiting preorder")
            << Sub{.id = "s", .active = false, .status = "waiting", .days = 0, .preorder = true} << kWaitDelivery
            << false << false;
    }

    void buttons()
    {
        QFETCH(Sub, sub);
        QFETCH(QString, waitLabel);
        QFETCH(bool, openEnabled);
        QFETCH(bool, renew);
        SubscriptionCard card;
        card.setSubscription(read(sub), std::nullopt);
        PanelButton *wait = buttonOf(&card, "waitButton");
        PanelButton *open = buttonOf(&card, "openButton");
        PanelButton *renewButton = buttonOf(&card, "renewButton");

        // The two checks are opposites, so exactly one of the two buttons is visible in each row.
        QCOMPARE(wait->isVisibleTo(&card), !waitLabel.isEmpty());
        QCOMPARE(open->isVisibleTo(&card), waitLabel.isEmpty());
        if (!waitLabel.isEmpty()) {
            QCOMPARE(wait->label(), waitLabel);
            QVERIFY(!wait->isEnabled());
        } else {
            QCOMPARE(open->label(), QStringLiteral("ورود"));
            QCOMPARE(open->isEnabled(), openEnabled);
        }
        // Checked for visibility and for being enabled, so a hidden renew button must not stay
        // enabled either.
        QCOMPARE(renewButton->isVisibleTo(&card), renew);
        QCOMPARE(renewButton->isEnabled(), renew);
    }

    // The validity block of an active card: its label, the days left and the bar.
    void validity_data()
    {
        // The fill is days divided by the product's duration, held between 0.04 and 1. The rows
        // try both ends, the division itself and a duration of zero.
        QTest::addColumn<Sub>("sub");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("daysLeft");
        QTest::addColumn<qreal>("fill");

        // 15 of 30 days fill half the bar. The Persian year 1405 starts on 21 March 2026, so 15
        // March is six days earlier, the 24th of the last month of 1404.
        QTest::newRow("until a date") << Sub{.id = "s", .days = 15, .expiresAt = "2026-03-15T10:00:00Z"}
                                      << QStringLiteral("اعتبار تا ۲۴ اسفند ۱۴۰۴") << QStringLiteral("۱۵ روز مانده")
                                      << 0.5;
        // The organisation's name changes the label. 45 days of a 30-day product would fill 1.5,
        // which is held at 1.
        QTest::newRow("the organisation's account")
            << Sub{.id = "s", .days = 45, .orgName = "شرکت آروین"} << QStringLiteral("دسترسی مدیر سازمان")
            << QStringLiteral("۴۵ روز مانده") << 1.0;
        QTest::newRow("no date") << Sub{.id = "s", .days = 3} << QStringLiteral("اعتبار باقی\u200cمانده")
                                 << QStringLiteral("۳ روز مانده") << 0.1;
        // 0 divided by 30 would leave an empty bar; the lower bound of 0.04 keeps a visible piece.
        QTest::newRow("none left still shows a sliver") << Sub{.id = "s", .days = 0} << QStringLiteral("اعتبار باقی\u200cمانده")
                                                        << QStringLiteral("۰ روز مانده") << 0.04;
        // The last value that is still shown as a number, with a separator for the thousands. The
        // next row is one day more and reads as having no end.
        QTest::newRow("8999 days") << Sub{.id = "s", .days = 8999, .duration = 365}
                                   << QStringLiteral("اعتبار باقی\u200cمانده") << QStringLiteral("۸٬۹۹۹ روز مانده") << 1.0;
        QTest::newRow("9000 days has no end") << Sub{.id = "s", .days = 9000, .feature = true}
                                              << QStringLiteral("اعتبار باقی\u200cمانده") << kNoEndDate << 1.0;
        // Nothing can be divided by a duration of zero, so the bar is simply full. The days are
        // still shown, and they still warn at 3.
        QTest::newRow("a product without a duration") << Sub{.id = "s", .days = 3, .duration = 0}
                                                      << QStringLiteral("اعتبار باقی\u200cمانده")
                                                      << QStringLiteral("۳ روز مانده") << 1.0;
    }

    void validity()
    {
        QFETCH(Sub, sub);
        QFETCH(QString, label);
        QFETCH(QString, daysLeft);
        QFETCH(qreal, fill);
        SubscriptionCard card;
        card.setSubscription(read(sub), std::nullopt);
        QVERIFY(card.findChild<QWidget *>(QStringLiteral("validityBlock"))->isVisibleTo(&card));
        QCOMPARE(labelOf(&card, "validityLabel")->text(), label);
        QCOMPARE(labelOf(&card, "daysLeft")->text(), daysLeft);
        auto *bar = card.findChild<ValidityBar *>(QStringLiteral("validityBar"));
        // The fill comes from a floating-point division, so it is compared within a small
        // tolerance.
        QVERIFY(qAbs(bar->fraction() - fill) < 1e-9);
        // Derived from the days and not from a column, so each row also checks the limit of 5: the
        // bar and the text must change colour together.
        const bool endingSoon = sub.days <= 5;
        QCOMPARE(bar->isWarning(), endingSoon);
        QCOMPARE(labelOf(&card, "daysLeft")->currentColor(),
                 endingSoon ? AppPalette::current().warning : AppPalette::current().accent);
    }

    // Everything a paused organisation account that is still active shows at once.
    void pausedActiveCard()
    {
        SubscriptionCard card;
        // Paused and active at once, with 12 days left. Because it is active the validity block
        // stays, and because it is paused the notice and the disabled wait button come with it.
        card.setSubscription(read({.id = "s", .status = "paused", .days = 12, .orgName = "شرکت آروین"}), std::nullopt);
        QCOMPARE(statusOf(&card)->label(), kPaused);
        QVERIFY(card.findChild<QWidget *>(QStringLiteral("validityBlock"))->isVisibleTo(&card));
        auto *notice = card.findChild<NoticeBox *>(QStringLiteral("pausedNotice"));
        QVERIFY(notice->isVisibleTo(&card));
        QCOMPARE(toString(notice->tone()), toString(Tone::warning));
        // The two notices exclude each other: a paused card must not explain a wait in the queue.
        QVERIFY(!card.findChild<NoticeBox *>(QStringLiteral("waitingNotice"))->isVisibleTo(&card));
        QCOMPARE(buttonOf(&card, "waitButton")->label(), kWaitOrganisation);
        QVERIFY(!buttonOf(&card, "waitButton")->isEnabled());
        auto *org = card.findChild<StatusBadge *>(QStringLiteral("subscriptionOrgBadge"));
        QVERIFY(org->isVisibleTo(&card));
        QCOMPARE(org->label(), QStringLiteral("شرکت آروین"));
        QCOMPARE(toString(org->tone()), toString(Tone::brand));
    }

    // A waiting card explains the wait instead of a validity it does not have yet.
    void waitingNotice_data()
    {
        // Both kinds of wait use the same notice box; the preorder flag picks the tone and the
        // text.
        QTest::addColumn<bool>("preorder");
        QTest::addColumn<Tone>("tone");
        QTest::addColumn<QString>("paragraph");
        QTest::newRow("queue") << false << Tone::warning
                               << QStringLiteral("به\u200cمحض آزاد شدن ظرفیت، اکانت تخصیص داده می\u200cشود و"
                                                 " زمان اشتراک از همان لحظه شروع می\u200cشود"
                                                 "؛ انتظار از اعتبار شما کم نمی\u200cکند.");
        // The ۹۰ in this text is the product's duration, set to 90 in the test. The default of 30
        // would not show whether the number is really read from the product.
        QTest::newRow("preorder") << true << Tone::info
                                  << QStringLiteral("پیش\u200cخرید شما ثبت شده است. اکانت پس از تست و تایید فعال "
                                                    "می\u200cشود و ۹۰ روز اعتبار از همان لحظه شروع می\u200cشود.");
    }

    void waitingNotice()
    {
        QFETCH(bool, preorder);
        QFETCH(Tone, tone);
        QFETCH(QString, paragraph);
        SubscriptionCard card;
        card.setSubscription(
            read({.id = "s", .active = false, .status = "waiting", .days = 0, .preorder = preorder, .duration = 90}),
            std::nullopt);
        // The days are 0 because time has not started, so a validity block would wrongly show the
        // subscription as used up.
        QVERIFY(!card.findChild<QWidget *>(QStringLiteral("validityBlock"))->isVisibleTo(&card));
        auto *notice = card.findChild<NoticeBox *>(QStringLiteral("waitingNotice"));
        QVERIFY(notice->isVisibleTo(&card));
        QCOMPARE(toString(notice->tone()), toString(tone));
        QCOMPARE(notice->paragraph(), paragraph);
    }

    // The title and the small items of the head; every server text as it came.
    void headShowsServerTextsLiterally()
    {
        // Holds tags and an entity. If the label took it for rich text the tags would vanish, so
        // the text must come back unchanged.
        const QString markup = QStringLiteral("<b>کار</b> &amp; <img src=x>");
        SubscriptionCard card;
        // The 3 is the number within the group, which the page works out and passes in. Without
        // one, the other tests pass an empty optional.
        card.setSubscription(read({.id = "s", .title = markup, .orgName = "<i>org</i>", .typeLabel = "<u>gpt</u>"}), 3);
        QCOMPARE(labelOf(&card, "subscriptionTitle")->text(), markup);
        QCOMPARE(labelOf(&card, "subscriptionTypeLabel")->text(), QStringLiteral("<u>gpt</u>"));
        QCOMPARE(card.findChild<StatusBadge *>(QStringLiteral("subscriptionOrgBadge"))->label(), QStringLiteral("<i>org</i>"));
        auto *number = card.findChild<StatusBadge *>(QStringLiteral("subscriptionNumberBadge"));
        QCOMPARE(number->label(), QStringLiteral("اشتراک ۳"));
        QCOMPARE(toString(number->tone()), toString(Tone::accent));

        // A blank title falls back to the product's name; a huge one is cut for the label.
        card.setSubscription(read({.id = "s", .title = "   ", .slug = ""}), std::nullopt);
        QCOMPARE(labelOf(&card, "subscriptionTitle")->text(), QStringLiteral("ChatGPT Plus"));
        // With an empty slug and no type label, organisation or number there is nothing to put in
        // this row, so it must be hidden as a whole. The same card was filled before, so this also
        // shows that old content is cleared.
        QVERIFY(!card.findChild<QWidget *>(QStringLiteral("subscriptionMeta"))->isVisibleTo(&card));
        card.setSubscription(read({.id = "s", .title = testsupport::hugeWords()}), std::nullopt);
        // Compared with shownLine and not with a fixed length, so the test follows the shared
        // limit for labels.
        QCOMPARE(labelOf(&card, "subscriptionTitle")->text(), shownLine(testsupport::hugeWords()));
    }

    void emptyListHasOnlyTheBuyCard()
    {
        // The default rig serves an empty list, which is a successful load and not an error.
        Rig rig;
        QVERIFY(rig.startLoaded());
        QVERIFY(rig.cards().isEmpty());
        BuySubscriptionCard *buy = rig.page->buyCard();
        QVERIFY(rig.shows(buy));
        QCOMPARE(buy->title(), QStringLiteral("خرید اشتراک"));
        // Only the opening words are compared, so the rest of the text may change freely.
        QVERIFY(buy->text().startsWith(QStringLiteral("هنوز اشتراک فعالی ندارید.")));
        QVERIFY(!rig.shows(rig.page->findChild<QWidget *>(QStringLiteral("speedHint"))));
        tap(buy->button());
        QCOMPARE(rig.productsOpened, 1);
    }

    void aListEndsWithTheBuyCardAndTheHint()
    {
        // The expired one is there to show that it gets no card and leaves the list otherwise as
        // if it had not been sent.
        Rig rig({{.id = "s1"}, {.id = "old", .active = false, .status = "expired"}});
        QVERIFY(rig.startLoaded());
        QCOMPARE(rig.listing(), QStringList{"s1"});
        // With a card on the page the title asks for a new subscription, unlike the title on an
        // empty page.
        QCOMPARE(rig.page->buyCard()->title(), QStringLiteral("خرید اشتراک جدید"));
        QVERIFY(rig.shows(rig.page->findChild<QWidget *>(QStringLiteral("speedHint"))));
        QCOMPARE(rig.page->body()->maxWidth(), PageBody::kWide);
    }

    // The banners follow the inbox counts at once, without asking the server.
    void bannersFollowTheInboxCounts()
    {
        Rig rig({{.id = "s1"}});
        QVERIFY(rig.startLoaded());
        auto *gift = rig.page->findChild<BrandBanner *>(QStringLiteral("giftBanner"));
        auto *invite = rig.page->findChild<BrandBanner *>(QStringLiteral("inviteBanner"));
        QVERIFY(!rig.shows(gift));
        QVERIFY(!rig.shows(invite));

        // No waiting follows: the banner has to be up to date when setValue() returns.
        rig.inbox.setValue({1, 0});
        QVERIFY(rig.shows(gift));
        QVERIFY(!rig.shows(invite));
        QCOMPARE(gift->title(), QStringLiteral("یک هدیه دارید"));
        QCOMPARE(gift->pill(), QStringLiteral("دیدن و فعال\u200cسازی"));

        rig.inbox.setValue({1, 2});
        QVERIFY(rig.shows(invite));
        QCOMPARE(invite->title(), QStringLiteral("به یک سازمان دعوت شده\u200cاید"));
        QCOMPARE(invite->pill(), QStringLiteral("دیدن دعوت"));
        // Still the one read from the first load, so the banners took their numbers from the inbox
        // counts alone.
        QCOMPARE(rig.gets(), 1);

        tap(gift);
        QCOMPARE(rig.giftsOpened, 1);
        tap(invite);
        QCOMPARE(rig.organisationOpened, 1);

        // Going back to zero must hide the banners again, not just leave the old text standing.
        rig.inbox.setValue({0, 0});
        QVERIFY(!rig.shows(gift));
        QVERIFY(!rig.shows(invite));
    }

    // "ورود": the service opens, or the dialog says why it cannot.
    void openingAService_data()
    {
        // Two things decide the outcome: whether the subscription has a workspace, and what the
        // openService callback returns.
        QTest::addColumn<bool>("workspace");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QString>("info");

        QTest::newRow("opens") << true << true << QStringList{"s1 mg_ws_s1"} << QString();
        // The callback would answer true, but it must not be reached: nothing is recorded and the
        // dialog gives the reason.
        QTest::newRow("no workspace") << false << true << QStringList{} << MySubscriptionsPage::kNoWorkspaceText;
        QTest::newRow("proxy busy") << true << false << QStringList{"s1 mg_ws_s1"} << MySubscriptionsPage::kProxyBusyText;
    }

    void openingAService()
    {
        QFETCH(bool, workspace);
        QFETCH(bool, answer);
        QFETCH(QStringList, opened);
        QFETCH(QString, info);
        Rig rig({{.id = "s1", .workspace = workspace}});
        rig.openAnswer = answer;
        QVERIFY(rig.startLoaded());
        tap(buttonOf(rig.card("s1"), "openButton"));
        QCOMPARE(rig.opened, opened);
        QCOMPARE(rig.info(), info);
        // Opening a service, or failing to, leaves the cards on the page as they were.
        QCOMPARE(rig.listing(), QStringList{"s1"});
    }

    void failedLoadShowsTheErrorAndRetries_data()
    {
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("the panel's message") << ScriptedAnswer::error(503, QStringLiteral("سرور در حال به\u200cروزرسانی است"))
                                             << QStringLiteral("سرور در حال به\u200cروزرسانی است");
        QTest::newRow("not a list") << ScriptedAnswer::json(200, R"({"items":[]})") << kLoadFailed;
        // The days come as a text and not as a number. One such item fails the whole list, and the
        // page's own message is shown because the answer carries none.
        QTest::newRow("one bad item") << ScriptedAnswer::json(200, R"([{"id":"s1","product":{"id":"p","name":"x"},"daysRemaining":"3"}])")
                                      << kLoadFailed;
    }

    void failedLoadShowsTheErrorAndRetries()
    {
        QFETCH(ScriptedAnswer, answer);
        QFETCH(QString, message);
        Rig rig;
        // Replaces the empty list that the constructor scripted, before the page sends its first
        // request.
        rig.server.on("GET", "/subscriptions/me", answer);
        QVERIFY(rig.startLoaded());
        auto *error = rig.page->findChild<ErrorState *>();
        QVERIFY(rig.shows(error));
        QCOMPARE(error->message(), message);
        QCOMPARE(rig.page->error(), std::optional<QString>(message));
        // The error look uses the narrow body. After the retry the width has to be wide again,
        // which the end of the test checks.
        QCOMPARE(rig.page->body()->maxWidth(), PageBody::kNarrow);
        QVERIFY(!rig.shows(rig.page->buyCard()));

        // The good list is in place before the tap, so the retry cannot meet the old failure.
        rig.serve({{.id = "s1"}});
        tap(error->actionButton());
        // Unlike a silent reload, a retry shows the loading state, and it does so at once.
        QVERIFY(rig.page->isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(!rig.page->isLoading(), kWaitMs);
        QVERIFY(!rig.shows(error));
        QCOMPARE(rig.listing(), QStringList{"s1"});
        QCOMPARE(rig.page->body()->maxWidth(), PageBody::kWide);
    }

    void loadingShowsOnlyTheSpinner()
    {
        Rig rig;
        ScriptedAnswer slow = ScriptedAnswer::json(200, "[]");
        // Holds the answer back long enough for the checks below to see the page while it is still
        // loading.
        slow.delayMs = 300;
        rig.server.on("GET", "/subscriptions/me", slow);
        // Returns as soon as the window is exposed; startLoaded() would wait until the spinner is
        // gone.
        QVERIFY(rig.start());
        QVERIFY(rig.page->isLoading());
        QVERIFY(rig.shows(rig.page->findChild<QWidget *>(QStringLiteral("loadingLook"))->findChild<LoadingSpinner *>()));
        // The body is hidden as a whole, so neither cards nor the buy card can show through while
        // loading.
        QVERIFY(!rig.shows(rig.page->body()));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.page->isLoading(), kWaitMs);
        QVERIFY(rig.shows(rig.page->body()));
    }

    // A change of refreshTick reloads without the loading look, and the cards
    // that stay keep their widgets.
    void refreshTickReloadsSilently()
    {
        Rig rig({{.id = "s1", .productId = "p1", .days = 5}, {.id = "s2", .productId = "p2", .days = 9}});
        QVERIFY(rig.startLoaded());
        // Kept to compare addresses after the reload: the same pointer proves that the widget was
        // updated in place.
        SubscriptionCard *first = rig.card("s1");
        QList<bool> loadingSeen;
        // Notes the loading state at each change, so a loading look that came and went between two
        // checks would still be caught.
        connect(rig.page, &MySubscriptionsPage::changed, rig.page, [&] { loadingSeen << rig.page->isLoading(); });

        // The order stays the same and just the days of s1 fall from 5 to 3, so its badge shows
        // when the new answer has been applied.
        rig.serve({{.id = "s1", .productId = "p1", .days = 3}, {.id = "s2", .productId = "p2", .days = 9}});
        refreshTick().bump();
        QTRY_COMPARE_WITH_TIMEOUT(statusOf(rig.card("s1"))->label(), QStringLiteral("۳ روز مانده"), kWaitMs);
        QCOMPARE(rig.card("s1"), first);
        // Exactly one change, made while not loading: the reload went straight from the old cards
        // to the new content.
        QCOMPARE(loadingSeen, QList<bool>{false});

        // A new order makes new cards, in the order shown.
        rig.serve({{.id = "s2", .productId = "p2", .days = 1}, {.id = "s1", .productId = "p1", .days = 3}});
        refreshTick().bump();
        // s2 now has 1 day and s1 has 3, so they swap places. The parentheses keep the comma in
        // the braces from splitting the macro's arguments.
        QTRY_COMPARE_WITH_TIMEOUT(rig.listing(), (QStringList{"s2", "s1"}), kWaitMs);
        QVERIFY(!loadingSeen.contains(true));
    }

    void failedSilentLoadLeavesThePageAsItWas()
    {
        Rig rig({{.id = "s1"}});
        QVERIFY(rig.startLoaded());
        rig.server.on("GET", "/subscriptions/me", ScriptedAnswer::error(500, QStringLiteral("خطای سرور")));
        QSignalSpy changed(rig.page, &MySubscriptionsPage::changed);
        // Awaited directly, so the failure has been handled before the checks below. Checking
        // right after a bump could pass simply because no answer had arrived.
        testsupport::await(rig.page->loadSubscriptions(true));
        QCOMPARE(changed.count(), 0);
        // A failed silent load is not reported on the page either: the cards stay and no error is
        // set.
        QCOMPARE(rig.page->error(), std::nullopt);
        QCOMPARE(rig.listing(), QStringList{"s1"});
    }

    // An older answer that arrives after a newer one is not shown over it.
    void aLateOlderAnswerIsDropped()
    {
        Rig rig({{.id = "s1"}});
        QVERIFY(rig.startLoaded());
        // Delayed so that it is still under way when the newer request has been sent, answered and
        // shown.
        ScriptedAnswer slow = ScriptedAnswer::json(200, listJson({{.id = "stale"}}));
        slow.delayMs = 1500;
        rig.server.on("GET", "/subscriptions/me", slow);
        auto older = rig.page->loadSubscriptions(true);
        // The first load was request one, so the second is the slow one. It must have arrived
        // before the script changes, or it might be answered with the fresh list.
        QVERIFY(rig.server.waitForRequests(2));
        rig.serve({{.id = "fresh"}});
        testsupport::await(rig.page->loadSubscriptions(true));
        QCOMPARE(rig.listing(), QStringList{"fresh"});
        // Waiting for the older load to finish is the point of the test: its answer has now come
        // in and must not have replaced the fresh one.
        testsupport::await(std::move(older));
        QCOMPARE(rig.listing(), QStringList{"fresh"});
    }

    void refreshByF5AndPull()
    {
        Rig rig({{.id = "s1"}});
        QVERIFY(rig.startLoaded());
        rig.layers->activateWindow();
        // F5 is sent to the window, and it has to be active for the shortcut to work.
        QVERIFY(QTest::qWaitForWindowActive(rig.layers.get()));

        rig.serve({{.id = "s2"}});
        QTest::keyClick(rig.layers.get(), Qt::Key_F5);
        // A refresh the user asks for shows the loading look, in contrast to the silent one after
        // a tick.
        QVERIFY(rig.page->isLoading());
        QTRY_COMPARE_WITH_TIMEOUT(rig.listing(), QStringList{"s2"}, kWaitMs);

        rig.serve({{.id = "s3"}});
        emit rig.page->body()->refreshRequested();
        QVERIFY(rig.page->isLoading());
        QTRY_COMPARE_WITH_TIMEOUT(rig.listing(), QStringList{"s3"}, kWaitMs);
        // The first load, F5 and the pull make three; neither refresh may ask twice.
        QCOMPARE(rig.gets(), 3);
    }

    // "تمدید" goes through the checkout; the accepted renewal reloads the page silently.
    void renewalReloadsThePage()
    {
        // Two days left is within the limit of 5, so the card offers the renew button the test
        // needs.
        Rig rig({{.id = "s1", .days = 2}});
        rig.server.on("POST", "/purchases/renew", ScriptedAnswer::json(200, R"({"activated":true})"));
        QVERIFY(rig.startLoaded());
        QList<bool> loadingSeen;
        connect(rig.page, &MySubscriptionsPage::changed, rig.page, [&] { loadingSeen << rig.page->isLoading(); });

        // Scripted before the tap, because the page reloads by itself once the renewal is accepted
        // and must then find 32 days.
        rig.serve({{.id = "s1", .days = 32}});
        tap(buttonOf(rig.card("s1"), "renewButton"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.info(), kRenewed, kWaitMs);
        // Request 0 is the first load and request 1 the renewal. The last request would not do, as
        // the silent reload may already have followed.
        const testsupport::RecordedRequest renew = rig.server.requests().at(1);
        QCOMPARE(renew.path, QStringLiteral("/purchases/renew"));
        QCOMPARE(renew.body, QByteArray(R"({"subscriptionId":"s1","method":"gateway"})"));
        // With 32 days the badge leaves the ending-soon state, which shows that the reload reached
        // the card. The renew button goes away for the same reason.
        QTRY_COMPARE_WITH_TIMEOUT(statusOf(rig.card("s1"))->label(), kActive, kWaitMs);
        QVERIFY(!buttonOf(rig.card("s1"), "renewButton")->isVisibleTo(rig.card("s1")));
        QVERIFY(!loadingSeen.contains(true));
    }

    // The page as the composition root registers it, in the home shell: "ورود"
    // covers the panel with the workspace layer (an empty cover until the
    // workspace page exists), and the title bar's switch goes back to the panel.
    void theShellsPageOpensTheWorkspaceLayer()
    {
        // The objects are declared in order of dependence, with the window after everything its
        // pages refer to. Locals are destroyed in reverse, so the window goes first.
        testsupport::ClientFixture f(QStringLiteral("t1"));
        // The routes are scripted before the controllers exist, because these start asking the
        // server while the shell is being put together.
        f.server.on("GET", "/me/heartbeat", ScriptedAnswer::json(200, R"({"ok":true})"));
        f.server.on("GET", "/profile",
                    ScriptedAnswer::json(200, R"({"firstName":"سارا","lastName":"محمدی","profileComplete":true})"));
        f.server.on("GET", "/announcements", ScriptedAnswer::json(200, R"({"unread":0,"items":[]})"));
        f.server.on("GET", "/inbox", ScriptedAnswer::json(200, R"({"gifts":1,"invites":0})"));
        f.server.on("GET", "/version", ScriptedAnswer::json(404, "{}"));
        f.server.on("GET", "/subscriptions/me", ScriptedAnswer::json(200, listJson({{.id = "s1"}})));
        SessionHooks hooks;
        AuthController auth(*f.api, *f.settings, testsupport::probesWithoutVpn(), hooks);
        // Waits for the profile as well as the status, so the shell is built for a user who is
        // fully signed in.
        QTRY_VERIFY_WITH_TIMEOUT(auth.status() == AuthStatus::authenticated && auth.profile(), kWaitMs);
        ProxyController proxy(*f.api, *f.settings);
        testsupport::FakeShellProxy shellProxy;
        // One instance for the whole process, not one of this test's own. The shell, the title bar
        // and the host must all be given this same object to follow the same state.
        WorkspaceController &workspace = WorkspaceController::instance();
        WindowChrome chrome;
        ThemeController theme(*f.settings);
        UpdateChecker updates(*f.api);
        // Finishes the version check before the window appears, so that it cannot change the
        // screen in the middle of the test.
        testsupport::await(updates.newerVersion());
        InboxCounts inbox;
        // Gathers what the shell needs from outside. The lambdas capture by reference, so the
        // local objects above have to outlive the shell.
        HomeShell::Services services{
            .auth = auth,
            .api = *f.api,
            .proxy = shellProxy,
            .workspace = workspace,
            .chrome = chrome,
            .theme = theme,
            .updates = updates,
            .inbox = inbox,
            .tick = refreshTick(),
            .refreshInboxCounts = [&] { return refreshInboxCounts(*f.api, inbox); },
            .workspaceHost = [&](QWidget *parent) -> QWidget * { return new WorkspaceHost(workspace, {}, parent); },
            .pages = panelSectionPages(auth, *f.api, proxy),
        };
        WindowLayers window;
        window.resize(1280, 860);
        auto *bar = new TitleBar(chrome, workspace, theme);
        window.setTitleBar(bar);
        auto *shell = new HomeShell(std::move(services));
        window.pushPage(shell);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The page is looked up inside the shell and not created here, which shows that
        // panelSectionPages really supplies it.
        auto *page = shell->findChild<MySubscriptionsPage *>();
        QVERIFY(page);
        QTRY_COMPARE_WITH_TIMEOUT(page->cards().size(), 1, kWaitMs);
        auto *host = qobject_cast<WorkspaceHost *>(shell->workspaceLayer());
        QVERIFY(host);
        // The host exists from the start but covers nothing, so the later change is caused by the
        // tap.
        QVERIFY(!host->coversPanel());

        // The tap must take effect at once: the workspace is shown, the session carries the
        // subscription of that card, and the host covers the panel.
        tap(buttonOf(page->cards().first(), "openButton"));
        QVERIFY(workspace.shown());
        QCOMPARE(workspace.session()->subscription.id, QStringLiteral("s1"));
        QVERIFY(host->coversPanel());
        // Gives the cover time to be painted before the screen is saved.
        QTest::qWait(100);
        QVERIFY(testsupport::saveScreen(window, QStringLiteral("subscriptions-workspace-cover")));

        WorkspaceSwitch *sw = bar->workspaceSwitch();
        QTRY_VERIFY_WITH_TIMEOUT(sw->isVisible(), kWaitMs);
        // Going back hides the workspace but keeps its session, so the other segment can show it
        // again without opening the service anew.
        tap(sw->panelSegment());
        QVERIFY(!workspace.shown());
        QVERIFY(workspace.hasSession());
        QVERIFY(!host->coversPanel());
        QVERIFY(page->isVisible());
        tap(sw->servicesSegment());
        QVERIFY(workspace.shown());
        QVERIFY(host->coversPanel());
    }

    void renderScreens();
};

void TestMySubscriptionsPage::renderScreens()
{
    const QString until = QStringLiteral("2026-04-02T12:00:00Z");
    // One list with the states the cards can have: a numbered pair, a refused renewal, a paused
    // organisation account, both kinds of waiting, a feature without an end and a long
    // organisation name. The last one is expired and must not appear in the picture.
    const QList<Sub> every{
        {.id = "s1", .days = 24, .planName = "Plus", .title = "ChatGPT کاری", .expiresAt = until, .typeLabel = "GPT",
         .icon = kSvg},
        {.id = "s2", .days = 2, .planName = "Plus", .expiresAt = "2026-03-10T12:00:00Z", .typeLabel = "GPT",
         .icon = kSvg},
        {.id = "s3", .productId = "p-claude", .productName = "Claude Pro", .days = 3, .canRenew = false,
         .slug = "claude"},
        {.id = "s4", .status = "paused", .days = 12, .orgName = "شرکت آروین", .workspace = false, .typeLabel = "GPT",
         .icon = kSvg},
        {.id = "s5", .productId = "p-claude-max", .productName = "Claude Max", .active = false, .status = "waiting",
         .days = 0, .preorder = true, .duration = 60, .slug = "claude"},
        {.id = "s6", .productId = "p-perplexity", .productName = "Perplexity Pro", .active = false,
         .status = "waiting", .days = 0, .slug = "perplexity"},
        {.id = "s7", .productId = "p-backup", .productName = "پشتیبان گفتگوها", .days = 9999, .feature = true,
         .duration = 365, .slug = "backup"},
        {.id = "s8", .productId = "p-team", .productName = "ChatGPT Team", .days = 40, .orgName = "گروه طراحی نوآوران پارس",
         .duration = 30, .slug = "gpt"},
        {.id = "s9", .productId = "p-mj", .productName = "Midjourney", .active = false, .status = "expired"},
    };

    // Two themes, two widths and three states give twelve runs, each with its own rig so that no
    // state carries over.
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        testsupport::applyTheme(brightness);
        const QString theme = brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const QSize size : {kPhone, kDesktop}) {
            const QString tag = theme + QLatin1Char('-') + QString::number(size.width());
            // A QVERIFY that fails in here returns from the lambda alone. The test is marked as
            // failed, and the remaining states are still rendered.
            auto render = [&](const QString &state, auto script) {
                Rig rig;
                // Runs before the page is created, so the first load already sees the scripted
                // state.
                script(rig);
                QVERIFY(rig.startLoaded(size));
                QTest::qWait(200);
                QVERIFY(testsupport::saveScreen(*rig.layers, QStringLiteral("subscriptions-%1-%2").arg(state, tag)));
                QScrollBar *bar = rig.page->body()->verticalScrollBar();
                // Takes further pictures until the end of the page. The bar limits its value to
                // the maximum, so the loop ends; a page that fits has a maximum of 0 and gets no
                // extra picture.
                for (int step = 1; bar->value() < bar->maximum(); ++step) {
                    // Moves by a view less 80 pixels, so neighbouring pictures overlap. With a
                    // view of 1000 and a maximum of 1500 the positions are 0, 920 and 1500.
                    bar->setValue(bar->value() + rig.page->body()->viewport()->height() - 80);
                    QTest::qWait(50);
                    QVERIFY(testsupport::saveScreen(
                        *rig.layers, QStringLiteral("subscriptions-%1-%2-%3").arg(state, QString::number(step), tag)));
                }
            };
            render(QStringLiteral("list"), [&](Rig &rig) {
                rig.serve(every);
                // One gift and two invitations put both banners above the list. The other two
                // states leave the counts alone.
                rig.inbox.setValue({1, 2});
            });
            render(QStringLiteral("empty"), [](Rig &rig) { rig.serve({}); });
            render(QStringLiteral("error"), [](Rig &rig) {
                rig.server.on("GET", "/subscriptions/me",
                              ScriptedAnswer::error(503, QStringLiteral("سرور موقتاً در دسترس نیست")));
            });
        }
    }
}

QTEST_MAIN(TestMySubscriptionsPage)
#include "tst_my_subscriptions_page.moc"
