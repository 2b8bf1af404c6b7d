// The proxy page against a real test panel for "/proxies" and the real
// proxy controller, whose core and measurements are stand-ins: the "core" is
// a sleeping process in front of a loopback HTTP proxy, and every route's
// latency is the figure the test gives it.

#include "client/core/api_client.h"
#include "client/core/api_error.h"
#include "client/core/settings_store.h"
#include "client/proxy/latency.h"
#include "client/proxy/proxy_advice_card.h"
#include "client/proxy/proxy_controller.h"
#include "client/proxy/proxy_core.h"
#include "client/proxy/proxy_ping_badge.h"
#include "client/proxy/proxy_route_row.h"
#include "client/proxy/proxy_screen.h"
#include "client/proxy/proxy_server.h"
#include "client/proxy/proxy_status_card.h"
#include "client/proxy/running_core.h"
#include "client/ui/empty_state.h"
#include "client/ui/icon_box.h"
#include "client/ui/kit_label.h"
#include "client/ui/loading_spinner.h"
#include "client/ui/notice_box.h"
#include "client/ui/page_body.h"
#include "client/ui/panel_button.h"
#include "client/ui/panel_switch.h"
#include "client/ui/shell_section_scope.h"
#include "client/ui/shown_text.h"
#include "client/ui/status_badge.h"
#include "client/ui/window_layers.h"

#include "tests/support/await_task.h"
#include "tests/support/gate.h"
#include "tests/support/client_fixture.h"
#include "tests/support/huge_texts.h"
#include "tests/support/screens.h"
#include "tests/support/stall_watch.h"
#include "tests/support/test_http_proxy.h"
#include "tests/support/ui_test_setup.h"
#include "tests/ui/focus_walk.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <optional>

using namespace tarovel;
using namespace std::chrono_literals;
using testsupport::ScriptedAnswer;

// Runs the proxy page over a real controller, a scripted HTTP panel and backend functions whose
// results a test sets, then checks what the page shows and what the controller did. A test builds
// a Rig, puts figures, gates or failures into its fields, starts the page and waits on conditions,
// since the list, the latency run and connects finish on the event loop. The backend functions
// read those fields while they run, so a figure can change between two runs. One id links the
// steps: list entry, link, port in serverOnPort, figure in msOf. The metatypes declared here let
// test data columns carry these types.
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(tarovel::Tone)
Q_DECLARE_METATYPE(testsupport::ScriptedAnswer)

using testsupport::Gate;

namespace {

// Upper bound of one wait, not a delay: the waits return as soon as their condition holds, so a
// passing test does not spend it.
constexpr int kWaitMs = 5000;
// Nothing started here listens on these ports. A probe port is just a key under which startCore
// files the server id and measureLatency finds it again.
constexpr quint16 kFirstProbePort = 46000;
// The default size of the page. The pictures in renderScreens put its width in their names, twice
// as a literal 420, so a new width has to be carried over there.
constexpr QSize kNarrow{420, 1000};
constexpr QSize kWide{1100, 1000};

// These texts are compared whole with what the page shows, so a new wording in the client has to
// be repeated here, joiners and vowel signs included.
const QString kNoConnection = QStringLiteral("ارتباط با سرور برقرار نشد. اتصال خود را بررسی کنید.");
const QString kUnknown = QStringLiteral("خطای ناشناخته رخ داد.");
const QString kOffLine = QStringLiteral("خاموش — اتصالِ مستقیم");
const QString kBusyLine = QStringLiteral("در حال وصل شدن…");
const QString kPingAgain = QStringLiteral("پینگ دوباره");
const QString kPinging = QStringLiteral("در حال پینگ…");
const QString kSwitchOff = QStringLiteral("پروکسی را خاموش کن");

// Bravo has no country, which covers a row without a subtitle. The hosts begin with the server id
// because tcpConnectLatency looks a figure up by the part before the first dot.
const QByteArray kThreeServers = R"([
    {"id":"a","label":"Alpha","host":"a.test","port":443,"country":"Germany"},
    {"id":"b","label":"Bravo","host":"b.test","port":443},
    {"id":"c","label":"Charlie","host":"c.test","port":443,"country":"Finland"}])";

// A panel, a controller over the fixture's store with stand-ins for the core
// and the measurements, and the page once started.
struct Rig
{
    // Declared before the controller and therefore destroyed after it: the controller is built on
    // this fixture's api and settings.
    testsupport::ClientFixture client;
    // What the connected "core" listens on: the client's requests really take it.
    testsupport::TestHttpProxy mainCore;

    // Looked up whenever the controller asks, so a test can still change it between building the
    // Rig and starting the page.
    bool coreAvailable = true;
    // An empty value means that the direct route gives no answer. It is not the same as a server
    // missing from msOf, which does answer.
    std::optional<int> directMs = 200;
    // Per server id; a server missing here answers in 100 ms.
    QHash<QString, std::optional<int>> msOf;
    // Called with the server id once a config fetch has passed its wait. A test throws from it,
    // and the exception leaves the fetchConfig coroutine as the failed fetch; while it is empty,
    // fetches succeed.
    std::function<void(const QString &id)> configFailure;
    // Holds config fetches, and with them a connect, until the test opens it. The Rig does not own
    // its gates: one declared after the Rig goes before it, so it must be opened and passed by its
    // waiters before the test ends.
    Gate *configGate = nullptr;
    // Holds the measurements that start while it is set, the direct route included. They are
    // counted in measurements before they wait.
    Gate *measureGate = nullptr;
    // Holds one server's measurement only, once its probe core runs.
    QHash<QString, Gate *> serverGate;
    // Ids the connecting core was started for, in order. Probe cores are left out, so comparing
    // the whole list proves both which server was used and that it was started once.
    QStringList mainStarts;
    // Counts calls of measureLatency at their start. Plain TCP connect times, used when there is
    // no core, do not add to it.
    int measurements = 0;
    // Each connect uses mainCore's port again and overwrites its entry with the latest id, while
    // each probe gets an entry of its own.
    QHash<quint16, QString> serverOnPort;
    // Each stand-in core's process; a killed one goes once it has ended.
    QList<QPointer<QProcess>> standIns;
    // Goes up by one per probe core, so that probes running side by side are not mistaken for each
    // other: the first gets 46000, the next 46001.
    quint16 nextProbePort = kFirstProbePort;
    // Stands still unless a test moves it. What counts as within the minute therefore does not
    // depend on how fast the test runs.
    QDateTime clock = QDateTime(QDate(2026, 3, 1), QTime(10, 0));

    std::unique_ptr<ProxyController> proxy;
    std::unique_ptr<WindowLayers> layers;
    // A guarded pointer: it turns null if the page is deleted, which settled() and
    // failedSwitchOffIsCaught rely on.
    QPointer<ProxyScreen> screen;

    // The main proxy listens and the panel has its answer before the controller exists. The list
    // is not read until the page is shown, so a test can still replace the answer between this and
    // start().
    explicit Rig(const QByteArray &servers = kThreeServers)
    {
        mainCore.listen();
        serve(servers);
        proxy = std::make_unique<ProxyController>(*client.api, *client.settings, backend());
    }

    // The order matters. The page goes first so that it cannot ask for more work, then running
    // coroutines finish while the Rig's fields still exist, then the controller goes, and last its
    // processes are waited for.
    ~Rig()
    {
        layers.reset();
        // The stand-ins reach into the rig when they resume: a run or a
        // connect still going must end first.
        const bool ended = QTest::qWaitFor([this] { return !proxy->pingRunning() && !proxy->busy(); }, kWaitMs);
        proxy.reset();
        // Checked after proxy.reset() on purpose: QVERIFY2 returns from the function when it
        // fails, and an earlier check would skip the reset.
        QVERIFY2(ended, "a latency run or a connect outlived the test");
        // The controller kills the cores still running; their processes must
        // not outlive the rig.
        const bool reaped = QTest::qWaitFor(
            [this] { return std::all_of(standIns.cbegin(), standIns.cend(), [](const auto &p) { return !p; }); },
            kWaitMs);
        QVERIFY2(reaped, "a stand-in core outlived the test");
    }

    // Calling it again replaces the answer for later requests. A page already shown keeps its rows
    // until it reads the list anew, by a pull or a new visit.
    void serve(const QByteArray &json) { client.server.on("GET", "/proxies", ScriptedAnswer::json(200, json)); }

    static QString idOf(const QString &link) { return link.mid(QStringLiteral("vless://").size()); }

    ProxyController::Backend backend()
    {
        ProxyController::Backend b;
        // The id is taken by value because a coroutine outlives the call that starts it; a
        // reference could dangle after the first suspension. The 1 ms sleep makes it suspend even
        // without a gate, so callers meet a fetch that really takes a turn of the event loop.
        b.fetchConfig = [this](QString id) -> QCoro::Task<QString> {
            if (configGate)
                co_await configGate->pass();
            else
                co_await QCoro::sleepFor(1ms);
            // Looked at after the wait, so a fetch held at the gate follows what the test has set
            // by the time it resumes.
            if (configFailure)
                configFailure(id);
            co_return QStringLiteral("vless://") + id;
        };
        b.isCoreAvailable = [this] { return coreAvailable; };
        // With fresh set this is a probe for one measurement: it gets a port of its own and leaves
        // mainStarts alone. Otherwise it is the connection the client's requests go through, on
        // mainCore's port.
        b.startCore = [this](QString link, bool fresh) -> QCoro::Task<std::shared_ptr<RunningCore>> {
            co_await QCoro::sleepFor(1ms);
            const QString id = idOf(link);
            if (!fresh)
                mainStarts << id;
            // The controller gets a real process it can watch and kill, though the process does
            // nothing. The 600 seconds outlast a test by far, so it does not end by itself in the
            // middle of one.
            auto process = std::make_unique<QProcess>();
            process->start(QStringLiteral("/bin/sleep"), {QStringLiteral("600")});
            process->waitForStarted();
            // Noted before the move below. The move hands over ownership but leaves the QProcess
            // object where it is, so the guarded pointer stays right and turns null once the
            // process object is deleted.
            standIns.append(process.get());
            const quint16 port = fresh ? nextProbePort++ : mainCore.port();
            serverOnPort.insert(port, id);
            co_return std::make_shared<RunningCore>(port, std::move(process));
        };
        // No port means the direct route. With a port, the figure comes from the server whose core
        // was filed under it, so startCore has to come first.
        b.measureLatency = [this](std::optional<quint16> port) -> QCoro::Task<std::optional<int>> {
            ++measurements;
            if (measureGate)
                co_await measureGate->pass();
            else
                co_await QCoro::sleepFor(1ms);
            if (!port)
                co_return std::optional<int>(directMs);
            const QString id = serverOnPort.value(*port);
            // value() gives a null pointer for a server without a gate, so just the servers a test
            // names are held. This wait comes after measureGate, and the direct route has already
            // returned by then.
            if (Gate *gate = serverGate.value(id))
                co_await gate->pass();
            co_return figureOf(id);
        };
        // Measures without a core, straight to the host. The id is the part before the first dot:
        // "c.test" gives "c", and so the figure set for c.
        b.tcpConnectLatency = [this](QString host, int) -> QCoro::Task<std::optional<int>> {
            co_await QCoro::sleepFor(1ms);
            co_return figureOf(host.section(QLatin1Char('.'), 0, 0));
        };
        b.now = [this] { return clock; };
        // Never during a test: the stand-in cores do not die on their own.
        b.healthPeriod = 10min;
        return b;
    }

    // Three cases: a server not in msOf answers in 100 ms, one with a number answers in that time,
    // and one holding an empty optional stays silent. Without contains(), a missing server would
    // read as silent, since value() returns an empty optional for it.
    std::optional<int> figureOf(const QString &id) const
    {
        return msOf.contains(id) ? msOf.value(id) : std::optional<int>(100);
    }

    // Connects through the controller, not the page, so a test can begin in the connected state.
    // The label is the one the status line shows and may be empty. A failed check in here leaves
    // just this helper; the test goes on with the failure recorded.
    void connect(const QString &id, const QString &label)
    {
        testsupport::await(proxy->connect(ProxyServer{id, label, id + QStringLiteral(".test"), 443, std::nullopt}));
        QVERIFY(proxy->connected());
    }

    // The page as a route of its own (a phone) or inside the shell's section scope.
    void start(QSize size = kNarrow, bool inSection = false)
    {
        layers = std::make_unique<WindowLayers>();
        layers->resize(size);
        screen = new ProxyScreen(*proxy, *client.api);
        // The two branches have different pointer types, so one is cast to QWidget to give the
        // conditional a common type. The exposure wait below matters because the page reads its
        // list when it is shown.
        layers->pushPage(inSection ? static_cast<QWidget *>(new ShellSectionScope(screen)) : screen);
        layers->show();
        QVERIFY(QTest::qWaitForWindowExposed(layers.get()));
    }

    // The list has arrived, the latency run it started has ended and the
    // page has sorted its rows by the figures.
    bool settled() const
    {
        if (!screen || screen->isLoading() || proxy->pingRunning())
            return false;
        // A silent server and one not measured yet both come out as INT_MAX, so they rank equal
        // and last. Figures of 90, 210 and none count as sorted; none before 90 does not. An empty
        // list is sorted too, which lets pages without servers settle.
        const PingResults &results = proxy->pingResults();
        const auto rank = [&results](const QString &id) { return results.value(id).value_or(INT_MAX); };
        const QStringList ids = rowIds();
        return std::is_sorted(ids.cbegin(), ids.cend(),
                              [&rank](const QString &a, const QString &b) { return rank(a) < rank(b); });
    }

    void startSettled(QSize size = kNarrow, bool inSection = false)
    {
        start(size, inSection);
        QTRY_VERIFY_WITH_TIMEOUT(settled(), kWaitMs);
    }

    // The order in which the page holds its rows. Their places on screen follow when the layout
    // has run, which is why tests wait on idsTopToBottom() for the visible order.
    QStringList rowIds() const
    {
        QStringList ids;
        for (ProxyRouteRow *row : screen->serverRows())
            ids << row->key();
        return ids;
    }

    // The server rows as they stand on the page, top to bottom.
    QStringList idsTopToBottom() const
    {
        QList<ProxyRouteRow *> rows = screen->serverRows();
        std::stable_sort(rows.begin(), rows.end(), [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
        QStringList ids;
        for (const ProxyRouteRow *row : std::as_const(rows))
            ids << row->key();
        return ids;
    }

    // Keeps the row objects themselves, so a test can tell a row that was kept from one made
    // again. The guarded pointers turn null for rows deleted in the meantime.
    QHash<QString, QPointer<ProxyRouteRow>> rowsById() const
    {
        QHash<QString, QPointer<ProxyRouteRow>> rows;
        for (ProxyRouteRow *row : screen->serverRows())
            rows.insert(row->key(), row);
        return rows;
    }

    // Null when no server of that id is listed; callers use the result unchecked, so they wait for
    // the rows first.
    ProxyRouteRow *row(const QString &id) const
    {
        for (ProxyRouteRow *row : screen->serverRows())
            if (row->key() == id)
                return row;
        return nullptr;
    }

    // Asks about visibility relative to the page, so a widget that is not hidden counts as shown
    // even while another page covers this one. Scrolled out of view still counts as shown, and
    // null does not.
    bool shows(const QWidget *w) const { return w && w->isVisibleTo(screen); }
    PanelSwitch *proxySwitch() const { return screen->statusCard()->proxySwitch(); }
    QString statusLine() const { return screen->statusCard()->statusText(); }
    ProxyAdviceCard *advice() const { return screen->adviceCard(); }
    bool adviceShown() const { return shows(advice()); }
    bool stepShown() const { return adviceShown() && shows(advice()->stepButton()); }
};

// Clicks at a quarter of the width and half the height, for instance at (100, 30) in a widget of
// 400 by 60. The click goes to the given widget itself, not to a child lying at that point.
void tap(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 4, widget->height() / 2));
}

// Counts the paints of the widgets it watches: a row repainted is a row the
// page touched.
class PaintWatch : public QObject
{
public:
    void watch(QWidget *widget) { widget->installEventFilter(this); }
    // Zero also for a widget that was never watched, so a check for no paints means something only
    // after watch().
    int paintsOf(const QObject *widget) const { return m_paints.value(widget); }

protected:
    // Returns false so that the event goes on to the widget: the watch counts a paint without
    // preventing it.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_paints[watched];
        return false;
    }

private:
    QHash<const QObject *, int> m_paints;
};

} // namespace

// Qt Test finds its tests among the private slots and runs them in the order declared, each with
// the rows its _data slot adds. A test added to this class has to be declared in that section to
// be run.
class TestProxyScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void listLooks_data();
    void listLooks();
    void spinnerUntilTheListArrives();
    void switchRules_data();
    void switchRules();
    void deadProxyCanStillBeSwitchedOff();
    void switchOnPicksServer_data();
    void switchOnPicksServer();
    void statusLine_data();
    void statusLine();
    void badges_data();
    void badges();
    void badgeBeforeAndDuringARun();
    void serversSortByLatency();
    void newListKeepsTheRowsOfServersStillListed_data();
    void newListKeepsTheRowsOfServersStillListed();
    void figureRepaintsOnlyItsRow();
    void advice_data();
    void advice();
    void adviceStepsDriveTheController();
    void withoutCoreNoDirectRowNorAdvice();
    void pingErrorReplacesAdvice();
    void connectErrorShowsAsDanger();
    void busyDisablesTheControls();
    void runGoingLooks();
    void revisitWithinAMinuteMeasuresNoMore();
    void failedSwitchOffIsCaught_data();
    void failedSwitchOffIsCaught();
    void routeRowsAnswerTheKeys_data();
    void routeRowsAnswerTheKeys();
    void everyTabStopShowsItsRing_data();
    void everyTabStopShowsItsRing();
    void theSwitchRingIsForKeyboardTravelOnly();
    void hugeServerTextsKeepThePageAnswering();
    void hugeErrorTextKeepsThePageAnswering();

    void renderScreens();
};


void TestProxyScreen::initTestCase()
{
    testsupport::setUpPersianApplication();
}

// Runs before each data row, not once per test, so a theme left behind by renderScreens cannot
// colour what the next check compares.
void TestProxyScreen::init()
{
    testsupport::resetTheme();
}

// An empty error column means that no notice may show. The panel's own message is expected as it
// was sent, while a dropped connection gets the client's general text.
void TestProxyScreen::listLooks_data()
{
    QTest::addColumn<ScriptedAnswer>("answer");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<QString>("error");

    QTest::newRow("three servers") << ScriptedAnswer::json(200, kThreeServers) << 3 << false << QString();
    QTest::newRow("no servers") << ScriptedAnswer::json(200, "[]") << 0 << true << QString();
    QTest::newRow("panel error") << ScriptedAnswer::error(503, QStringLiteral("سرورها موقتاً در دسترس نیستند"))
                                 << 0 << false << QStringLiteral("سرورها موقتاً در دسترس نیستند");
    QTest::newRow("no answer") << ScriptedAnswer::dropped() << 0 << false << kNoConnection;
    // Read failures of the list are no ApiError: they end the spinner too.
    QTest::newRow("not a list") << ScriptedAnswer::json(200, R"({"servers":[]})") << 0 << false << kUnknown;
    // One port that is no number makes the whole list unreadable: no row is expected and the
    // general error shows.
    QTest::newRow("port not a number") << ScriptedAnswer::json(200, R"([{"id":"a","label":"A","port":"x"}])") << 0
                                       << false << kUnknown;
}

// The answer replaces the one the Rig serves by default, before the page starts. Exactly one look
// may show at a time: rows, the empty state or the error notice.
void TestProxyScreen::listLooks()
{
    QFETCH(ScriptedAnswer, answer);
    QFETCH(int, rows);
    QFETCH(bool, empty);
    QFETCH(QString, error);

    Rig rig;
    rig.client.server.on("GET", "/proxies", answer);
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.screen->isLoading(), kWaitMs);

    QVERIFY(!rig.shows(rig.screen->loadingBlock()));
    QCOMPARE(rig.screen->serverRows().size(), rows);
    QCOMPARE(rig.shows(rig.screen->emptyState()), empty);
    QCOMPARE(rig.shows(rig.screen->loadErrorNotice()), !error.isEmpty());
    if (!error.isEmpty()) {
        QCOMPARE(rig.screen->loadErrorNotice()->paragraph(), error);
        QCOMPARE(toString(rig.screen->loadErrorNotice()->tone()), toString(Tone::danger));
    }
    if (empty) {
        QCOMPARE(rig.screen->emptyState()->title(), QStringLiteral("سروری تعریف نشده"));
        QCOMPARE(rig.screen->emptyState()->message(),
                 QStringLiteral("فعلاً سروری برای اتصال با پروکسی تعریف نشده است."));
    }
    // Nothing to switch on to and nothing to measure without a list.
    QCOMPARE(rig.proxySwitch()->isEnabled(), rows > 0);
    QCOMPARE(rig.screen->pingButton()->hasAction(), rows > 0);
    QCOMPARE(rig.shows(rig.screen->directRow()), rows > 0);
}

void TestProxyScreen::spinnerUntilTheListArrives()
{
    Rig rig;
    ScriptedAnswer slow = ScriptedAnswer::json(200, kThreeServers);
    // Keeps the answer back long enough for the checks right after start() to meet the page still
    // loading.
    slow.delayMs = 400;
    rig.client.server.on("GET", "/proxies", slow);
    rig.start();

    QVERIFY(rig.screen->isLoading());
    QVERIFY(rig.shows(rig.screen->loadingBlock()));
    QVERIFY(!rig.shows(rig.screen->emptyState()));
    QVERIFY(!rig.shows(rig.screen->loadErrorNotice()));
    QVERIFY(!rig.shows(rig.screen->directRow()));

    QTRY_COMPARE_WITH_TIMEOUT(rig.rowIds().size(), 3, kWaitMs);
    QVERIFY(!rig.shows(rig.screen->loadingBlock()));
    QVERIFY(rig.shows(rig.screen->directRow()));

    // Pulling again shows the spinner again until the new answer.
    rig.client.server.on("GET", "/proxies", ScriptedAnswer::error(500, QStringLiteral("خطای پنل")));
    // Sends the signal of the pull gesture by hand. The spinner is checked in the next line
    // without waiting, so the page has to show it at once and not when the request goes out.
    emit rig.screen->body()->refreshRequested();
    QVERIFY(rig.shows(rig.screen->loadingBlock()));
    QTRY_VERIFY_WITH_TIMEOUT(rig.shows(rig.screen->loadErrorNotice()), kWaitMs);
    QCOMPARE(rig.screen->loadErrorNotice()->paragraph(), QStringLiteral("خطای پنل"));
    QVERIFY(!rig.shows(rig.screen->loadingBlock()));
}

// "{}" is valid JSON but no list, so reading it fails, whereas "[]" is a list without servers. The
// rows cross both with the connected state.
void TestProxyScreen::switchRules_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("off, servers listed") << false << kThreeServers << true;
    QTest::newRow("off, no servers") << false << QByteArray("[]") << false;
    QTest::newRow("off, list failed") << false << QByteArray("{}") << false;
    QTest::newRow("on, servers listed") << true << kThreeServers << true;
    // Turning off needs no list.
    QTest::newRow("on, no servers") << true << QByteArray("[]") << true;
    QTest::newRow("on, list failed") << true << QByteArray("{}") << true;
}

// The switch must flip the state whichever side it starts from. Each disabled row begins
// disconnected, so no start at all is the right count for mainStarts there.
void TestProxyScreen::switchRules()
{
    QFETCH(bool, connected);
    QFETCH(QByteArray, list);
    QFETCH(bool, enabled);

    Rig rig(list);
    if (connected)
        rig.connect(QStringLiteral("a"), QStringLiteral("Alpha"));
    rig.startSettled();

    QCOMPARE(rig.proxySwitch()->isOn(), connected);
    QCOMPARE(rig.proxySwitch()->isEnabled(), enabled);

    tap(rig.proxySwitch());
    if (!enabled) {
        // That something does not happen cannot be waited for, so the test gives an unwanted
        // connect some time to show itself.
        QTest::qWait(50);
        QCOMPARE(rig.mainStarts.size(), 0);
        // Even asked directly, switching on needs a listed server.
        testsupport::await(rig.screen->onSwitchChanged(true));
        QVERIFY(!rig.proxy->connected());
        QCOMPARE(rig.mainStarts.size(), 0);
        return;
    }
    // The connected state and the busy state are waited for one after the other: the switch and
    // the stored value are compared once the controller has finished.
    QTRY_COMPARE_WITH_TIMEOUT(rig.proxy->connected(), !connected, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.proxy->busy(), kWaitMs);
    QCOMPARE(rig.proxySwitch()->isOn(), !connected);
    // The store keeps the new state as text: "1" after switching on, "0" after switching off.
    QCOMPARE(rig.client.memory->values.value(QStringLiteral("proxy_on")),
             connected ? QStringLiteral("0") : QStringLiteral("1"));
}

void TestProxyScreen::deadProxyCanStillBeSwitchedOff()
{
    // Connected through a proxy that stopped forwarding: the list cannot even
    // be fetched, yet the user must get back to the direct route.
    Rig rig;
    rig.connect(QStringLiteral("a"), QStringLiteral("Alpha"));
    // The client's requests run through this proxy while connected. Closing it makes the list
    // fetch fail although the controller still counts as connected.
    rig.mainCore.close();
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.screen->isLoading(), kWaitMs);
    QCOMPARE(rig.screen->loadErrorNotice()->paragraph(), kNoConnection);
    QVERIFY(rig.proxySwitch()->isEnabled());

    tap(rig.proxySwitch());
    QTRY_VERIFY_WITH_TIMEOUT(!rig.proxy->connected() && !rig.proxy->busy(), kWaitMs);
    QCOMPARE(rig.client.memory->values.value(QStringLiteral("proxy_on")), QStringLiteral("0"));
    QCOMPARE(rig.statusLine(), kOffLine);
    // Direct again, the next pull reads the list.
    emit rig.screen->body()->refreshRequested();
    // Three rows arriving prove that requests no longer go through the closed proxy.
    QTRY_COMPARE_WITH_TIMEOUT(rig.rowIds().size(), 3, kWaitMs);
}

void TestProxyScreen::switchOnPicksServer_data()
{
    QTest::addColumn<std::optional<int>>("bMs");
    QTest::addColumn<QString>("storedId");
    QTest::addColumn<QString>("expected");

    // As bMs, an empty value silences all three servers, not just b; see how switchOnPicksServer
    // fills msOf.
    const std::optional<int> none;
    // Every server silent: no fastest one, so the first in the list.
    QTest::newRow("no figures, nothing stored") << none << QString() << QStringLiteral("a");
    QTest::newRow("fastest") << std::optional<int>(40) << QString() << QStringLiteral("b");
    QTest::newRow("stored server wins") << std::optional<int>(40) << QStringLiteral("c") << QStringLiteral("c");
    QTest::newRow("stored server gone") << std::optional<int>(40) << QStringLiteral("zz") << QStringLiteral("b");
}

// With bMs at 40, a and c keep their 100 ms, so b is the fastest. The stored id outranks that as
// long as the list holds it: "c" wins over b, but "zz" is not listed and b is used again.
void TestProxyScreen::switchOnPicksServer()
{
    QFETCH(std::optional<int>, bMs);
    QFETCH(QString, storedId);
    QFETCH(QString, expected);

    Rig rig;
    if (bMs) {
        rig.msOf.insert(QStringLiteral("b"), bMs);
    } else {
        for (const char *id : {"a", "b", "c"})
            rig.msOf.insert(QString::fromLatin1(id), std::nullopt);
    }
    if (!storedId.isEmpty()) {
        // Stored as off, so restoreSaved() brings back the id without connecting. The single entry
        // expected in mainStarts below depends on that.
        rig.client.memory->values.insert(QStringLiteral("proxy_on"), QStringLiteral("0"));
        rig.client.memory->values.insert(QStringLiteral("proxy_id"), storedId);
        testsupport::await(rig.proxy->restoreSaved());
        QCOMPARE(rig.proxy->proxyId(), std::optional<QString>(storedId));
    }
    rig.startSettled();

    tap(rig.proxySwitch());
    QTRY_VERIFY_WITH_TIMEOUT(rig.proxy->connected() && !rig.proxy->busy(), kWaitMs);
    // Compares the whole list, so a second start or a start for another server fails here.
    QCOMPARE(rig.mainStarts, QStringList{expected});
    QCOMPARE(rig.proxy->proxyId(), std::optional<QString>(expected));
    QVERIFY(rig.row(expected)->isSelected());
    QVERIFY(!rig.screen->directRow()->isSelected());
}

void TestProxyScreen::statusLine_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("line");

    QTest::newRow("direct") << false << QString() << kOffLine;
    QTest::newRow("through a named server") << true << QStringLiteral("Alpha") << QStringLiteral("وصل از راهِ Alpha");
    // A reconnect after the core died may know no label.
    QTest::newRow("through an unnamed server") << true << QString()
                                               << QStringLiteral("وصل از راهِ سرورِ انتخاب\u200cشده");
}

void TestProxyScreen::statusLine()
{
    QFETCH(bool, connected);
    QFETCH(QString, label);
    QFETCH(QString, line);

    Rig rig;
    if (connected)
        rig.connect(QStringLiteral("a"), label);
    rig.startSettled();

    QCOMPARE(rig.statusLine(), line);
    // One state has to show in the card's variant, icon and text colour alike; the ring belongs to
    // the busy state and stays hidden in both cases.
    QCOMPARE(toString(rig.screen->statusCard()->variant()), toString(connected ? CardVariant::soft : CardVariant::normal));
    QCOMPARE(rig.screen->statusCard()->iconBox()->icon(), connected ? Icon::vpnKey : Icon::vpnKeyOff);
    QCOMPARE(rig.screen->statusCard()->statusLabel()->currentColor(),
             connected ? AppPalette::current().accent : AppPalette::current().textMuted);
    QVERIFY(!rig.shows(rig.screen->statusCard()->ring()));
}

// The rows sit on both sides of each limit: 299 is still success, 300 to 799 is warning, and 800
// and up is danger. No answer is danger as well, with a word in place of a number.
void TestProxyScreen::badges_data()
{
    QTest::addColumn<std::optional<int>>("ms");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Tone>("tone");

    QTest::newRow("fast") << std::optional<int>(42) << QStringLiteral("۴۲ ms") << Tone::success;
    QTest::newRow("just fast") << std::optional<int>(299) << QStringLiteral("۲۹۹ ms") << Tone::success;
    QTest::newRow("slow from 300") << std::optional<int>(300) << QStringLiteral("۳۰۰ ms") << Tone::warning;
    QTest::newRow("still slow") << std::optional<int>(799) << QStringLiteral("۷۹۹ ms") << Tone::warning;
    QTest::newRow("very slow from 800") << std::optional<int>(800) << QStringLiteral("۸۰۰ ms") << Tone::danger;
    QTest::newRow("grouped") << std::optional<int>(1234) << QStringLiteral("۱٬۲۳۴ ms") << Tone::danger;
    QTest::newRow("no answer") << std::optional<int>() << QStringLiteral("بی\u200cپاسخ") << Tone::danger;
}

void TestProxyScreen::badges()
{
    QFETCH(std::optional<int>, ms);
    QFETCH(QString, text);
    QFETCH(Tone, tone);

    Rig rig;
    rig.msOf.insert(QStringLiteral("b"), ms);
    // The direct route gets the same figure as b, so one loop checks that both kinds of row use
    // the same limits and text.
    rig.directMs = ms;
    rig.startSettled();

    for (ProxyRouteRow *row : {rig.row(QStringLiteral("b")), rig.screen->directRow()}) {
        const ProxyPingBadge *badge = row->pingBadge();
        QVERIFY(!badge->showsRing());
        QCOMPARE(badge->badge()->label(), text);
        QCOMPARE(toString(badge->badge()->tone()), toString(tone));
    }
    // The neighbours keep their own figure.
    QCOMPARE(rig.row(QStringLiteral("a"))->pingBadge()->badge()->label(), QStringLiteral("۱۰۰ ms"));
}

void TestProxyScreen::badgeBeforeAndDuringARun()
{
    Rig rig;
    Gate gate;
    rig.measureGate = &gate;
    rig.start();
    // The list has to be in and the run under way. With the gate closed no measurement can finish,
    // so the rows stay in this state as long as the checks need.
    QTRY_VERIFY_WITH_TIMEOUT(!rig.screen->isLoading() && rig.proxy->pingRunning(), kWaitMs);
    // Not reached yet by the run: a ring, no badge.
    for (ProxyRouteRow *row : rig.screen->serverRows()) {
        QVERIFY(row->pingBadge()->showsRing());
        QVERIFY(!rig.shows(row->pingBadge()->badge()));
    }
    gate.open();
    QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), kWaitMs);

    // A reset forgets the figures: a neutral dash without a dot.
    rig.connect(QStringLiteral("a"), QStringLiteral("Alpha"));
    // Passing true also clears the measured figures, which the next line confirms. It leaves a
    // page with rows, no figures and no run going, a state different from a silent server.
    testsupport::await(rig.proxy->disconnect(true));
    QVERIFY(rig.proxy->pingResults().isEmpty());
    const ProxyPingBadge *badge = rig.row(QStringLiteral("a"))->pingBadge();
    QVERIFY(!badge->showsRing());
    QCOMPARE(badge->badge()->label(), QStringLiteral("—"));
    QCOMPARE(toString(badge->badge()->tone()), toString(Tone::neutral));
}

// The order expected first is c 90, e 210, a 500, d 500, then silent b. Since a and d are equal, a
// sort that is not stable could swap them.
void TestProxyScreen::serversSortByLatency()
{
    Rig rig(R"([{"id":"a","label":"A"},{"id":"b","label":"B"},{"id":"c","label":"C"},
                {"id":"d","label":"D"},{"id":"e","label":"E"}])");
    rig.msOf.insert(QStringLiteral("a"), 500);
    rig.msOf.insert(QStringLiteral("b"), std::nullopt);
    rig.msOf.insert(QStringLiteral("c"), 90);
    rig.msOf.insert(QStringLiteral("d"), 500);
    rig.msOf.insert(QStringLiteral("e"), 210);
    Gate gate;
    // Holds the run so that the panel's order can be seen and the row objects noted before any
    // sorting.
    rig.measureGate = &gate;
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.screen->isLoading(), kWaitMs);
    // The panel's order until the figures are in.
    QCOMPARE(rig.rowIds(), QStringList({"a", "b", "c", "d", "e"}));
    const QHash<QString, QPointer<ProxyRouteRow>> made = rig.rowsById();
    gate.open();

    // Silent servers last; equal figures keep the panel's order.
    QTRY_COMPARE_WITH_TIMEOUT(rig.rowIds(), QStringList({"c", "e", "a", "d", "b"}), kWaitMs);
    QStringList ids;
    for (const ProxyServer &server : rig.screen->servers())
        ids << server.id;
    // The server list must be sorted along with the rows; otherwise the two would disagree on
    // which server stands where.
    QCOMPARE(ids, rig.rowIds());
    // The rows the list came with, moved on the page: none made again.
    QTRY_COMPARE_WITH_TIMEOUT(rig.idsTopToBottom(), rig.rowIds(), kWaitMs);
    QCOMPARE(rig.rowsById(), made);
    QCOMPARE(rig.row(QStringLiteral("c"))->pingBadge()->badge()->label(), QStringLiteral("۹۰ ms"));

    // New figures in a later run move the same rows again.
    rig.msOf.insert(QStringLiteral("b"), 20);
    rig.msOf.insert(QStringLiteral("c"), 900);
    tap(rig.screen->pingButton());
    QTRY_COMPARE_WITH_TIMEOUT(rig.idsTopToBottom(), QStringList({"b", "e", "a", "d", "c"}), kWaitMs);
    // Checked as soon as the new order shows, without waiting: the rows may move just when the run
    // is over, not figure by figure.
    QVERIFY(!rig.proxy->pingRunning());
    QCOMPARE(rig.rowsById(), made);
    QCOMPARE(rig.row(QStringLiteral("c"))->pingBadge()->badge()->label(), QStringLiteral("۹۰۰ ms"));
}

void TestProxyScreen::newListKeepsTheRowsOfServersStillListed_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QStringList>("order");
    // Servers whose row is made anew: new ones, and those whose row reads otherwise.
    QTest::addColumn<QStringList>("madeAnew");

    // Alpha, Bravo and Charlie repeat kThreeServers field by field. If they drifted apart, the
    // "same list" case would no longer be the same list.
    const QByteArray alpha = R"({"id":"a","label":"Alpha","host":"a.test","port":443,"country":"Germany"})";
    const QByteArray bravo = R"({"id":"b","label":"Bravo","host":"b.test","port":443})";
    const QByteArray charlie = R"({"id":"c","label":"Charlie","host":"c.test","port":443,"country":"Finland"})";
    const QByteArray delta = R"({"id":"d","label":"Delta","host":"d.test","port":443})";
    const QByteArray alphaRenamed = R"({"id":"a","label":"Alpha Two","host":"a.test","port":443,"country":"Germany"})";
    const QByteArray bravoInNorway = R"({"id":"b","label":"Bravo","host":"b.test","port":443,"country":"Norway"})";
    // A row shows the label and the country. With a new host and port alone the row object is
    // therefore kept, while the server behind it must still be replaced.
    const QByteArray alphaMoved = R"({"id":"a","label":"Alpha","host":"a2.test","port":8443,"country":"Germany"})";
    const auto list = [](std::initializer_list<QByteArray> servers) {
        return '[' + QList<QByteArray>(servers).join(',') + ']';
    };
    // Follows from the figures the test sets: b 100, c 200, a 300.
    const QStringList sorted{"b", "c", "a"};

    QTest::newRow("same list") << list({alpha, bravo, charlie}) << sorted << QStringList();
    QTest::newRow("one gone") << list({alpha, charlie}) << QStringList({"c", "a"}) << QStringList();
    // Not measured yet: last.
    QTest::newRow("one new") << list({delta, alpha, bravo, charlie}) << QStringList({"b", "c", "a", "d"})
                             << QStringList({"d"});
    QTest::newRow("one renamed") << list({alphaRenamed, bravo, charlie}) << sorted << QStringList({"a"});
    QTest::newRow("country given") << list({alpha, bravoInNorway, charlie}) << sorted << QStringList({"b"});
    QTest::newRow("other address only") << list({alphaMoved, bravo, charlie}) << sorted << QStringList();
}

void TestProxyScreen::newListKeepsTheRowsOfServersStillListed()
{
    QFETCH(QByteArray, list);
    QFETCH(QStringList, order);
    QFETCH(QStringList, madeAnew);

    Rig rig;
    rig.msOf.insert(QStringLiteral("a"), 300);
    rig.msOf.insert(QStringLiteral("b"), 100);
    rig.msOf.insert(QStringLiteral("c"), 200);
    rig.startSettled();
    const QHash<QString, QPointer<ProxyRouteRow>> before = rig.rowsById();

    // Back on the page within the minute: the list is read again, not measured.
    rig.serve(list);
    // Covering the page and uncovering it again counts as a new visit. The clock stands still, so
    // the visit falls within the minute and starts no run.
    rig.layers->pushPage(new QWidget);
    rig.layers->pop();
    QTRY_COMPARE_WITH_TIMEOUT(rig.client.server.requestCount(QStringLiteral("/proxies")), 2, kWaitMs);
    // The order alone may already match before the answer is read.
    const QList<ProxyServer> served = readProxyServerList(QJsonDocument::fromJson(list).array());
    // Compares the servers without regard to order, since the page sorts by latency and the served
    // list does not. It fails for as long as the page still holds any entry in its earlier form.
    const auto holdsServed = [&] {
        const QList<ProxyServer> shown = rig.screen->servers();
        return shown.size() == served.size()
            && std::all_of(served.begin(), served.end(), [&](const ProxyServer &s) { return shown.contains(s); });
    };
    QTRY_VERIFY_WITH_TIMEOUT(holdsServed(), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(rig.idsTopToBottom(), order, kWaitMs);
    QCOMPARE(rig.rowIds(), order);
    QVERIFY(!rig.proxy->pingRunning());

    // Rows are compared by identity. A deleted row reads as null in before, so a new row that
    // happens to get the same address cannot pass for the kept one.
    for (const QString &id : std::as_const(order)) {
        ProxyRouteRow *row = rig.row(id);
        if (madeAnew.contains(id))
            QVERIFY2(row != before.value(id), qPrintable(id));
        else
            QVERIFY2(row == before.value(id), qPrintable(id));
    }
    for (const ProxyServer &server : rig.screen->servers()) {
        QCOMPARE(rig.row(server.id)->title(), server.label);
        QCOMPARE(rig.row(server.id)->subtitle(), server.country.value_or(QString()));
    }
    // A tap goes through the server as listed now.
    tap(rig.row(order.last()));
    QTRY_VERIFY_WITH_TIMEOUT(rig.proxy->connected() && !rig.proxy->busy(), kWaitMs);
    QCOMPARE(rig.proxy->proxyLabel(), std::optional<QString>(rig.screen->servers().last().label));
    // The rows of servers no longer listed go.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        // Waits because a row may be deleted a turn of the event loop after it leaves the page.
        // Rows made anew count too: their predecessors must go.
        if (!order.contains(it.key()) || madeAnew.contains(it.key()))
            QTRY_VERIFY_WITH_TIMEOUT(!it.value(), kWaitMs);
    }
}

// The figures already rise in the panel's order, so sorting moves nothing and cannot cause paints
// of its own. The gates let c finish alone while d keeps the run going.
void TestProxyScreen::figureRepaintsOnlyItsRow()
{
    Rig rig(R"([{"id":"a","label":"A"},{"id":"b","label":"B"},{"id":"c","label":"C"},{"id":"d","label":"D"}])");
    rig.msOf.insert(QStringLiteral("a"), 150);
    rig.msOf.insert(QStringLiteral("b"), 250);
    rig.msOf.insert(QStringLiteral("c"), 350);
    rig.msOf.insert(QStringLiteral("d"), 450);
    Gate cGate;
    Gate dGate;
    rig.serverGate.insert(QStringLiteral("c"), &cGate);
    rig.serverGate.insert(QStringLiteral("d"), &dGate);
    rig.start();
    // The direct route, a and b measured; c and d still on their way.
    QTRY_VERIFY_WITH_TIMEOUT(cGate.waiting == 1 && dGate.waiting == 1 && rig.proxy->pingResults().size() == 3, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(rig.row(QStringLiteral("b"))->pingBadge()->badge()->label(), QStringLiteral("۲۵۰ ms"),
                              kWaitMs);
    // What the earlier figures asked to paint has been painted.
    QTest::qWait(50);

    PaintWatch paints;
    for (ProxyRouteRow *row : rig.screen->serverRows())
        paints.watch(row);
    paints.watch(rig.screen->directRow());
    cGate.open();
    QTRY_COMPARE_WITH_TIMEOUT(rig.row(QStringLiteral("c"))->pingBadge()->badge()->label(), QStringLiteral("۳۵۰ ms"),
                              kWaitMs);
    QTest::qWait(50);

    // The run must still be going here: its end changes other parts of the page, and paints caused
    // by that would blur the check.
    QVERIFY(rig.proxy->pingRunning());
    QVERIFY(paints.paintsOf(rig.row(QStringLiteral("c"))) > 0);
    for (const QWidget *untouched : {static_cast<QWidget *>(rig.row(QStringLiteral("a"))),
                                     static_cast<QWidget *>(rig.row(QStringLiteral("b"))),
                                     static_cast<QWidget *>(rig.screen->directRow())})
        QCOMPARE(paints.paintsOf(untouched), 0);
    // Lets d finish, so that the run ends while its gate still exists.
    dGate.open();
    QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), kWaitMs);
}

// An empty figure is a route without an answer, an empty connectedTo means the proxy is off, and
// an empty step means that no button may show.
void TestProxyScreen::advice_data()
{
    QTest::addColumn<std::optional<int>>("direct");
    QTest::addColumn<std::optional<int>>("best");
    QTest::addColumn<QString>("connectedTo");
    QTest::addColumn<Tone>("tone");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("step");

    const std::optional<int> none;
    const QString directTitle = QStringLiteral("اتصالِ مستقیم برای تو سریع\u200cتر است (%1 ms)");
    const QString directText = QStringLiteral("هیچ سروری مسیرِ تو را کوتاه\u200cتر نمی\u200cکند؛ پروکسی را خاموش بگذار.");
    const QString bestTitle = QStringLiteral("بهترین مسیر برای تو: Bravo (%1 ms)");
    const QString fasterText = QStringLiteral("از اتصالِ مستقیم (%1 ms) سریع\u200cتر است.");
    const QString viaBravo = QStringLiteral("از راهِ Bravo وصل شو");

    QTest::newRow("nothing answered") << none << none << QString() << Tone::warning << QString()
                                      << QStringLiteral("هیچ مسیری پاسخ نداد؛ اینترنتِ دستگاه را بررسی کن و دوباره پینگ بگیر.")
                                      << QString();
    QTest::newRow("direct faster, proxy off") << std::optional<int>(120) << std::optional<int>(400) << QString()
                                              << Tone::info << directTitle.arg(QStringLiteral("۱۲۰")) << directText
                                              << QString();
    QTest::newRow("direct faster, proxy on") << std::optional<int>(120) << std::optional<int>(400)
                                             << QStringLiteral("a") << Tone::info
                                             << directTitle.arg(QStringLiteral("۱۲۰")) << directText << kSwitchOff;
    // 160 is below 0.85 x 200 and 40 ms quicker.
    QTest::newRow("server clearly faster") << std::optional<int>(200) << std::optional<int>(160) << QString()
                                           << Tone::success << bestTitle.arg(QStringLiteral("۱۶۰"))
                                           << fasterText.arg(QStringLiteral("۲۰۰")) << viaBravo;
    // 165 is below 0.85 x 200 = 170, but just 35 ms quicker, where the row above with 40 ms
    // passes. A server has to win both by share and by milliseconds.
    QTest::newRow("server not clearly faster") << std::optional<int>(200) << std::optional<int>(165) << QString()
                                               << Tone::info << directTitle.arg(QStringLiteral("۲۰۰"))
                                               << directText << QString();
    // Without a direct figure there is nothing to compare with, so even a server at 1234 ms is
    // advised.
    QTest::newRow("direct silent") << none << std::optional<int>(1234) << QString() << Tone::success
                                   << bestTitle.arg(QStringLiteral("۱٬۲۳۴"))
                                   << QStringLiteral("اتصالِ مستقیم پاسخ نداد؛ از راهِ این سرور وصل شو.")
                                   << viaBravo;
    QTest::newRow("on another server") << std::optional<int>(200) << std::optional<int>(160) << QStringLiteral("a")
                                       << Tone::success << bestTitle.arg(QStringLiteral("۱۶۰"))
                                       << fasterText.arg(QStringLiteral("۲۰۰")) << viaBravo;
    // The same advice as in the row above, but b is already in use, so the text stays and the
    // button goes.
    QTest::newRow("already through it") << std::optional<int>(200) << std::optional<int>(160)
                                        << QStringLiteral("b") << Tone::success
                                        << bestTitle.arg(QStringLiteral("۱۶۰"))
                                        << fasterText.arg(QStringLiteral("۲۰۰")) << QString();
}

void TestProxyScreen::advice()
{
    QFETCH(std::optional<int>, direct);
    QFETCH(std::optional<int>, best);
    QFETCH(QString, connectedTo);
    QFETCH(Tone, tone);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, step);

    Rig rig;
    rig.directMs = direct;
    // Keeps b the best: a is always 300 ms slower and c is silent. With b at 160, a gets 460; with
    // no best at all, a is silent as well.
    rig.msOf.insert(QStringLiteral("a"), best ? std::optional<int>(*best + 300) : std::nullopt);
    rig.msOf.insert(QStringLiteral("b"), best);
    rig.msOf.insert(QStringLiteral("c"), std::nullopt);
    if (!connectedTo.isEmpty())
        rig.connect(connectedTo, connectedTo == QStringLiteral("b") ? QStringLiteral("Bravo") : QStringLiteral("A"));
    rig.startSettled();

    QVERIFY(rig.adviceShown());
    const NoticeBox *notice = rig.advice()->notice();
    QCOMPARE(toString(notice->tone()), toString(tone));
    QCOMPARE(rig.advice()->advice().title, title);
    QCOMPARE(notice->paragraph(), text);
    QCOMPARE(rig.stepShown(), !step.isEmpty());
    if (!step.isEmpty()) {
        QCOMPARE(rig.advice()->stepButton()->label(), step);
        // Connecting is the primary action, while switching off is offered with the quieter
        // variant.
        QCOMPARE(toString(rig.advice()->stepButton()->variant()), toString(step == kSwitchOff ? PanelButtonVariant::ghost : PanelButtonVariant::primary));
    }
}

void TestProxyScreen::adviceStepsDriveTheController()
{
    Rig rig;
    rig.directMs = 300;
    rig.msOf.insert(QStringLiteral("a"), 250);
    rig.msOf.insert(QStringLiteral("b"), 100);
    rig.msOf.insert(QStringLiteral("c"), 280);
    rig.startSettled();
    // b at 100 is below 0.85 x 300 = 255 and 200 ms quicker than the direct route, so it is the
    // one advised.
    QCOMPARE(rig.advice()->stepButton()->label(), QStringLiteral("از راهِ Bravo وصل شو"));

    tap(rig.advice()->stepButton());
    QTRY_VERIFY_WITH_TIMEOUT(rig.proxy->connected() && !rig.proxy->busy(), kWaitMs);
    QCOMPARE(rig.proxy->proxyId(), std::optional<QString>(QStringLiteral("b")));
    // Through the advised server already: nothing more to offer.
    QVERIFY(!rig.stepShown());

    // The direct route turns out faster after all.
    rig.directMs = 20;
    tap(rig.screen->pingButton());
    // The advice is hidden during a run, so the test waits for the button and the end of the run
    // together before reading the label.
    QTRY_VERIFY_WITH_TIMEOUT(rig.stepShown() && !rig.proxy->pingRunning(), kWaitMs);
    QCOMPARE(rig.advice()->stepButton()->label(), kSwitchOff);
    tap(rig.advice()->stepButton());
    QTRY_VERIFY_WITH_TIMEOUT(!rig.proxy->connected() && !rig.proxy->busy(), kWaitMs);
    QVERIFY(!rig.stepShown());
    QVERIFY(rig.screen->directRow()->isSelected());
}

void TestProxyScreen::withoutCoreNoDirectRowNorAdvice()
{
    Rig rig;
    rig.coreAvailable = false;
    // With no core, this figure reaches the page through tcpConnectLatency, by way of the host
    // "c.test". The other two servers stay at 100 ms, so c sorts first.
    rig.msOf.insert(QStringLiteral("c"), 30);
    rig.startSettled();

    QVERIFY(!rig.proxy->coreAvailable());
    QVERIFY(!rig.shows(rig.screen->directRow()));
    QVERIFY(!rig.adviceShown());
    // The figures are the servers' own connect times, still sorted.
    QCOMPARE(rig.rowIds().first(), QStringLiteral("c"));
    QCOMPARE(rig.row(QStringLiteral("c"))->pingBadge()->badge()->label(), QStringLiteral("۳۰ ms"));
}

void TestProxyScreen::pingErrorReplacesAdvice()
{
    Rig rig;
    // The run fetches configs too, so this error reaches the page as a failed measurement, shown
    // as a warning. No connect is involved.
    rig.configFailure = [](const QString &) { throw ApiError(QStringLiteral("سرور شلوغ است"), 500); };
    rig.startSettled();

    QVERIFY(rig.shows(rig.screen->pingNotice()));
    QCOMPARE(toString(rig.screen->pingNotice()->tone()), toString(Tone::warning));
    QCOMPARE(rig.screen->pingNotice()->paragraph(), QStringLiteral("سرور شلوغ است"));
    QVERIFY(!rig.adviceShown());

    // A clean run brings the advice back.
    rig.configFailure = nullptr;
    tap(rig.screen->pingButton());
    QTRY_VERIFY_WITH_TIMEOUT(rig.adviceShown(), kWaitMs);
    QVERIFY(!rig.shows(rig.screen->pingNotice()));
}

void TestProxyScreen::connectErrorShowsAsDanger()
{
    Rig rig;
    rig.startSettled();
    QVERIFY(!rig.shows(rig.screen->errorNotice()));

    // Set after the first run has ended, so that just the connect fails. Set earlier, it would
    // make the run fail as well and bring up the other notice.
    rig.configFailure = [](const QString &) { throw ApiError(QStringLiteral("کانفیگ این سرور دریافت نشد"), 404); };
    tap(rig.row(QStringLiteral("c")));
    QTRY_VERIFY_WITH_TIMEOUT(rig.shows(rig.screen->errorNotice()), kWaitMs);
    QCOMPARE(toString(rig.screen->errorNotice()->tone()), toString(Tone::danger));
    QCOMPARE(rig.screen->errorNotice()->paragraph(), QStringLiteral("کانفیگ این سرور دریافت نشد"));
    QVERIFY(!rig.proxy->connected());

    rig.configFailure = nullptr;
    tap(rig.row(QStringLiteral("c")));
    QTRY_VERIFY_WITH_TIMEOUT(rig.proxy->connected(), kWaitMs);
    // The successful connect must also clear the error left by the failed one.
    QVERIFY(!rig.shows(rig.screen->errorNotice()));
}

// b is the advised server and a the one in use, so before the switch to c there is a button, a
// direct row and a server row to be disabled.
void TestProxyScreen::busyDisablesTheControls()
{
    Rig rig;
    rig.directMs = 300;
    rig.msOf.insert(QStringLiteral("a"), 250);
    rig.msOf.insert(QStringLiteral("b"), 100);
    rig.msOf.insert(QStringLiteral("c"), 280);
    rig.connect(QStringLiteral("a"), QStringLiteral("Alpha"));
    rig.startSettled();
    QVERIFY(rig.stepShown());
    QVERIFY(rig.screen->directRow()->hasAction());
    QVERIFY(!rig.row(QStringLiteral("a"))->hasAction()); // the one in use
    QVERIFY(rig.row(QStringLiteral("c"))->hasAction());

    Gate gate;
    // Stops the connect at its config fetch, so the page stays busy until the gate opens.
    rig.configGate = &gate;
    tap(rig.row(QStringLiteral("c")));
    // No wait here: the tap itself has to set the busy state, or a second tap could slip in before
    // the controls are disabled.
    QVERIFY(rig.proxy->busy());

    QCOMPARE(rig.statusLine(), kBusyLine);
    QVERIFY(rig.shows(rig.screen->statusCard()->ring()));
    QVERIFY(!rig.proxySwitch()->isEnabled());
    QVERIFY(!rig.screen->directRow()->hasAction());
    for (ProxyRouteRow *row : rig.screen->serverRows())
        QVERIFY2(!row->hasAction(), qPrintable(row->key()));
    QVERIFY(!rig.stepShown());
    // A tap on the switch while busy asks for nothing.
    tap(rig.proxySwitch());

    gate.open();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.proxy->busy(), kWaitMs);
    // Being connected to c shows that the tap on the switch during the connect was not saved up
    // and carried out later.
    QCOMPARE(rig.proxy->proxyId(), std::optional<QString>(QStringLiteral("c")));
    QCOMPARE(rig.statusLine(), QStringLiteral("وصل از راهِ Charlie"));
    QVERIFY(rig.proxySwitch()->isEnabled());
    QVERIFY(rig.proxySwitch()->isOn());
    QVERIFY(rig.row(QStringLiteral("c"))->isSelected());
    QVERIFY(!rig.row(QStringLiteral("a"))->isSelected());
    QVERIFY(rig.row(QStringLiteral("a"))->hasAction());
    QVERIFY(rig.stepShown());
}

void TestProxyScreen::runGoingLooks()
{
    Rig rig;
    rig.startSettled();
    QCOMPARE(rig.screen->pingButton()->label(), kPingAgain);
    QVERIFY(!rig.screen->pingButton()->isLoading());
    QVERIFY(rig.adviceShown());

    Gate gate;
    // Set after the first run, so just the second one is held, and the looks of a running
    // measurement can be read at leisure.
    rig.measureGate = &gate;
    tap(rig.screen->pingButton());
    QTRY_VERIFY_WITH_TIMEOUT(rig.proxy->pingRunning(), kWaitMs);
    QCOMPARE(rig.screen->pingButton()->label(), kPinging);
    QVERIFY(rig.screen->pingButton()->isLoading());
    QVERIFY(!rig.adviceShown());
    QVERIFY(rig.screen->directRow()->pingBadge()->showsRing());

    gate.open();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.proxy->pingRunning(), kWaitMs);
    QCOMPARE(rig.screen->pingButton()->label(), kPingAgain);
    QVERIFY(!rig.screen->pingButton()->isLoading());
    QVERIFY(rig.adviceShown());
}

void TestProxyScreen::revisitWithinAMinuteMeasuresNoMore()
{
    Rig rig;
    rig.startSettled();
    const int afterFirstVisit = rig.measurements;
    QCOMPARE(afterFirstVisit, 4); // direct and three servers
    QCOMPARE(rig.client.server.requestCount(QStringLiteral("/proxies")), 1);

    // Another page on top, then back within the minute: the list again, the figures kept.
    rig.clock = rig.clock.addSecs(59);
    rig.layers->pushPage(new QWidget);
    QVERIFY(!rig.screen->isVisible());
    rig.layers->pop();
    QTRY_COMPARE_WITH_TIMEOUT(rig.client.server.requestCount(QStringLiteral("/proxies")), 2, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), kWaitMs);
    // Gives a run that should not happen the time to start before the count is compared.
    QTest::qWait(50);
    QCOMPARE(rig.measurements, afterFirstVisit);
    QCOMPARE(rig.screen->directRow()->pingBadge()->badge()->label(), QStringLiteral("۲۰۰ ms"));

    // Past the minute a visit measures again.
    rig.clock = rig.clock.addSecs(2);
    rig.layers->pushPage(new QWidget);
    rig.layers->pop();
    QTRY_COMPARE_WITH_TIMEOUT(rig.measurements, 2 * afterFirstVisit, kWaitMs);
}

void TestProxyScreen::failedSwitchOffIsCaught_data()
{
    QTest::addColumn<QString>("place");
    QTest::newRow("switch") << QStringLiteral("switch");
    QTest::newRow("direct row") << QStringLiteral("direct");
    QTest::newRow("advice") << QStringLiteral("advice");
}

// Three controls lead to the same disconnect, and each one has to catch its failure by itself.
void TestProxyScreen::failedSwitchOffIsCaught()
{
    QFETCH(QString, place);

    Rig rig;
    // A direct route of 20 ms makes the advice offer switching off, so its button is there for the
    // third case.
    rig.directMs = 20;
    rig.connect(QStringLiteral("a"), QStringLiteral("Alpha"));
    rig.startSettled();
    // The core stops, then the store refuses to note it: disconnect fails.
    rig.client.memory->failWrite.insert(QStringLiteral("proxy_on"));

    QWidget *control = place == QStringLiteral("switch")   ? static_cast<QWidget *>(rig.proxySwitch())
                       : place == QStringLiteral("direct") ? static_cast<QWidget *>(rig.screen->directRow())
                                                           : static_cast<QWidget *>(rig.advice()->stepButton());
    QVERIFY(rig.shows(control));
    tap(control);
    // Reaching here, with the page alive, is the point: nothing escaped.
    QTRY_VERIFY_WITH_TIMEOUT(!rig.proxy->connected() && !rig.proxy->busy(), kWaitMs);
    // Lets whatever the failed disconnect still has queued run before the page is looked at again.
    QTest::qWait(20);
    QVERIFY(rig.screen);
    QCOMPARE(rig.statusLine(), kOffLine);
    QVERIFY(rig.proxySwitch()->isEnabled());
}

void TestProxyScreen::routeRowsAnswerTheKeys_data()
{
    focuswalk::addPressKeyRows();
}

void TestProxyScreen::routeRowsAnswerTheKeys()
{
    QFETCH(int, key);
    Rig rig;
    rig.connect(QStringLiteral("a"), QStringLiteral("Alpha"));
    rig.startSettled();
    // Keyboard focus is given only within the active window, so the key presses below depend on
    // this wait.
    QVERIFY(QTest::qWaitForWindowActive(rig.layers.get()));

    // Connected to a at first, so ending up on c can only come from the key. The direct row then
    // takes the same key to switch off.
    ProxyRouteRow *row = rig.row(QStringLiteral("c"));
    row->setFocus(Qt::TabFocusReason);
    QTest::keyClick(row, Qt::Key(key));
    QTRY_VERIFY_WITH_TIMEOUT(!rig.proxy->busy(), kWaitMs);
    QCOMPARE(rig.proxy->proxyId(), std::optional<QString>(QStringLiteral("c")));
    QVERIFY(rig.proxy->connected());

    ProxyRouteRow *direct = rig.screen->directRow();
    direct->setFocus(Qt::TabFocusReason);
    QTest::keyClick(direct, Qt::Key(key));
    QTRY_VERIFY_WITH_TIMEOUT(!rig.proxy->connected() && !rig.proxy->busy(), kWaitMs);
}

void TestProxyScreen::everyTabStopShowsItsRing_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QStringList>("stops");
    // The route in use takes no tap, and no Tab either; the page holds stops, so it is none itself.
    QTest::newRow("off: every server") << false
                                       << QStringList{"proxySwitch", "adviceButton", "pingButton", "serverRow",
                                                      "serverRow", "serverRow"};
    QTest::newRow("on: the direct route and the other servers")
        << true << QStringList{"proxySwitch", "adviceButton", "pingButton", "directRow", "serverRow", "serverRow"};
}

// With b at 100 against a direct 300 there is always a faster server to advise, so the advice
// button is among the stops in both cases. While connected, a's row drops out and the direct row
// comes in.
void TestProxyScreen::everyTabStopShowsItsRing()
{
    QFETCH(bool, connected);
    QFETCH(QStringList, stops);
    Rig rig;
    rig.directMs = 300;
    rig.msOf.insert(QStringLiteral("a"), 250);
    rig.msOf.insert(QStringLiteral("b"), 100);
    if (connected)
        rig.connect(QStringLiteral("a"), QStringLiteral("Alpha"));
    rig.startSettled();
    QVERIFY(QTest::qWaitForWindowActive(rig.layers.get()));

    const QList<focuswalk::TabStop> walked = focuswalk::walkTabChain(rig.layers.get());
    // Compared from the first expected stop on, so the place where the walk began does not matter.
    QCOMPARE(focuswalk::startingAt(walked, stops.first()), stops);
    focuswalk::verifyRings(walked);
}

// Not a check: writes the page's looks to build-*/screens for a person to look at.
// Ids, labels, hosts and countries of a megabyte each, told apart by their
// first letter: rows, status and advice show them cut, the page keeps
// answering, and the controller connects with the whole id.
void TestProxyScreen::hugeServerTextsKeepThePageAnswering()
{
    const QString huge = testsupport::hugeWords();
    QJsonArray servers;
    for (const QString &key : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
        servers.append(QJsonObject{{QStringLiteral("id"), key + huge}, {QStringLiteral("label"), key + huge},
                                   {QStringLiteral("host"), key + huge}, {QStringLiteral("port"), 443},
                                   {QStringLiteral("country"), key + huge}});
    Rig rig(QJsonDocument(servers).toJson(QJsonDocument::Compact));
    const QString a = QStringLiteral("a") + huge;
    const QString b = QStringLiteral("b") + huge;
    // At 50 ms against a direct 200, b is advised while a is in use, so both huge labels show at
    // once: a in the status line, b in the advice.
    rig.msOf.insert(b, 50);
    rig.connect(a, a);

    // Created before the page, so its timing takes in reading the list and laying the page out for
    // the first time.
    testsupport::StallWatch watch;
    rig.startSettled();
    QCOMPARE_LT(watch.longestMsOnceShown(*rig.layers), testsupport::StallWatch::kAnswerWithinMs);

    QCOMPARE(rig.row(b)->title(), shownLine(b));
    QCOMPARE(rig.row(b)->subtitle(), shownLine(b));
    QCOMPARE(rig.statusLine(), QStringLiteral("وصل از راهِ ") + shownLine(a));
    QVERIFY(rig.stepShown());
    QCOMPARE(rig.advice()->advice().title,
             QStringLiteral("بهترین مسیر برای تو: ") + shownLine(b) + QStringLiteral(" (۵۰ ms)"));
    QCOMPARE(rig.advice()->stepButton()->label(),
             QStringLiteral("از راهِ ") + shownLine(b) + QStringLiteral(" وصل شو"));

    tap(rig.advice()->stepButton());
    QTRY_VERIFY_WITH_TIMEOUT(rig.proxy->connected() && !rig.proxy->busy(), kWaitMs);
    // The cut is for display alone: the full id has to reach the controller, or the server could
    // not be found again.
    QCOMPARE(rig.proxy->proxyId(), std::optional<QString>(b));
    QCOMPARE(rig.statusLine(), QStringLiteral("وصل از راهِ ") + shownLine(b));
    // Read again at the end, so that the tap and the connect with the huge texts are timed as
    // well.
    QCOMPARE_LT(watch.longestMs(), testsupport::StallWatch::kAnswerWithinMs);
}

void TestProxyScreen::hugeErrorTextKeepsThePageAnswering()
{
    Rig rig;
    rig.client.server.on("GET", "/proxies", ScriptedAnswer::error(400, testsupport::hugeWords()));
    testsupport::StallWatch watch;
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.screen->isLoading(), kWaitMs);
    QCOMPARE_LT(watch.longestMsOnceShown(*rig.layers), testsupport::StallWatch::kAnswerWithinMs);
    auto *notice = rig.screen->findChild<NoticeBox *>(QStringLiteral("loadErrorNotice"));
    QVERIFY(notice && rig.shows(notice));
    // The notice shows the panel's message cut to a line in the same way as the server texts.
    QCOMPARE(notice->paragraph(), shownLine(testsupport::hugeWords()));
}

// The ring shows whole around the switch when Tab brings the focus; the
// focus a window hands its first stop as it opens shows none.
void TestProxyScreen::theSwitchRingIsForKeyboardTravelOnly()
{
    Rig rig;
    rig.startSettled();
    QVERIFY(QTest::qWaitForWindowActive(rig.layers.get()));
    PanelSwitch *control = rig.proxySwitch();
    QVERIFY(control->isEnabled());
    // Tab comes twice, before and after the window's focus, so a ring that stays away after a
    // window activation is caught too.
    for (const Qt::FocusReason reason : {Qt::TabFocusReason, Qt::ActiveWindowFocusReason, Qt::TabFocusReason}) {
        // The focus is taken away first because setFocus() on a widget that already has it sends
        // no new focus event. It also gives the picture without a ring to compare with.
        control->clearFocus();
        const QImage plain = focuswalk::picture(control);
        control->setFocus(reason);
        QVERIFY(control->hasFocus());
        QCOMPARE(focuswalk::surroundsWidget(focuswalk::picture(control), plain), reason == Qt::TabFocusReason);
    }
}

// Each theme gets four pictures of the filled list, from two sizes and both connection states,
// plus one of the empty list and one of the failed list.
void TestProxyScreen::renderScreens()
{
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        testsupport::applyTheme(brightness);
        const QString theme = brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const QSize size : {kNarrow, kWide}) {
            const QString tag = theme + QLatin1Char('-') + QString::number(size.width());
            for (const bool connected : {false, true}) {
                Rig rig(R"([
                    {"id":"a","label":"آلمان ۱ — فرانکفورت","host":"a.test","port":443,"country":"آلمان"},
                    {"id":"b","label":"هلند","host":"b.test","port":443,"country":"هلند"},
                    {"id":"c","label":"Finland Helsinki premium route with a very long name for the row","host":"c.test","port":443},
                    {"id":"d","label":"ترکیه","host":"d.test","port":443,"country":"ترکیه"}])");
                // The figures bring all badge looks into one picture: b at 95 is success, c at 310
                // warning, a at 1234 danger, and d gives no answer.
                rig.directMs = 420;
                rig.msOf.insert(QStringLiteral("a"), 1234);
                rig.msOf.insert(QStringLiteral("b"), 95);
                rig.msOf.insert(QStringLiteral("c"), 310);
                rig.msOf.insert(QStringLiteral("d"), std::nullopt);
                if (connected)
                    rig.connect(QStringLiteral("a"), QStringLiteral("آلمان ۱ — فرانکفورت"));
                rig.startSettled(size, size == kWide);
                QTest::qWait(250);
                const QString state = connected ? QStringLiteral("connected") : QStringLiteral("direct");
                QVERIFY(testsupport::saveScreen(*rig.layers, QStringLiteral("proxy-%1-%2").arg(state, tag)));
                PageBody *body = rig.screen->body();
                // When the page is taller than its window, a second picture shows the lower end.
                // The names tell them apart, as in proxy-connected-dark-420 and
                // proxy-connected-end-dark-420.
                if (body->verticalScrollBar()->maximum() > 0) {
                    body->verticalScrollBar()->setValue(body->verticalScrollBar()->maximum());
                    QTest::qWait(50);
                    QVERIFY(testsupport::saveScreen(*rig.layers, QStringLiteral("proxy-%1-end-%2").arg(state, tag)));
                }
            }
        }
        // The list's other looks: none defined, and a dead proxy that hides the list.
        {
            Rig rig("[]");
            rig.startSettled(kNarrow);
            QTest::qWait(250);
            QVERIFY(testsupport::saveScreen(*rig.layers, QStringLiteral("proxy-empty-%1-420").arg(theme)));
        }
        {
            Rig rig;
            rig.connect(QStringLiteral("a"), QStringLiteral("Alpha"));
            // Closed after connecting and before the page starts, so the list fetch goes into a
            // dead proxy and the page shows its load error.
            rig.mainCore.close();
            rig.start(kNarrow);
            QTRY_VERIFY_WITH_TIMEOUT(!rig.screen->isLoading(), kWaitMs);
            QTest::qWait(250);
            QVERIFY(testsupport::saveScreen(*rig.layers, QStringLiteral("proxy-failed-%1-420").arg(theme)));
        }
    }
    testsupport::resetTheme();
}

// The test class is declared in a source file, so its moc output has to be included here, after
// the class.
QTEST_MAIN(TestProxyScreen)
#include "tst_proxy_screen.moc"
