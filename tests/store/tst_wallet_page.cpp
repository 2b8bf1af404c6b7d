// The wallet page against a real test panel: the top-up form and its limits,
// the ledger and the club's figures, the gateway, and the balance poll after
// the return from the browser, on virtual time.

#include "client/core/app_lifecycle.h"
#include "client/core/persian_format.h"
#include "client/core/refresh_tick.h"
#include "client/core/start_detached.h"
#include "client/store/open_wallet_page.h"
#include "client/store/pill_chip.h"
#include "client/store/wallet_page.h"
#include "client/store/wallet_transaction_row.h"
#include "client/ui/empty_state.h"
#include "client/ui/error_state.h"
#include "client/ui/fit_label.h"
#include "client/ui/icon_action.h"
#include "client/ui/icon_title_body.h"
#include "client/ui/kit_label.h"
#include "client/ui/lazy_column.h"
#include "client/ui/notice_box.h"
#include "client/ui/page_body.h"
#include "client/ui/panel_button.h"
#include "client/ui/section_page.h"
#include "client/ui/shown_text.h"
#include "client/ui/snackbar.h"

#include "tests/store/store_ui_fixture.h"
#include "tests/support/await_task.h"
#include "tests/support/huge_texts.h"
#include "tests/support/screens.h"
#include "tests/support/stall_watch.h"
#include "tests/support/ui_test_setup.h"
#include "tests/support/virtual_timers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>

Q_DECLARE_METATYPE(testsupport::ScriptedAnswer)
Q_LOGGING_CATEGORY(lcTests, "tarovel.tests.wallet")

using namespace tarovel;
using namespace std::chrono_literals;
using storetest::kWaitMs;
using testsupport::ScriptedAnswer;

namespace {

// A wallet without limits, ledger or club, so a test that uses it sees the page's own defaults.
const QByteArray kPlainWallet = R"({"balance":100000})";
const QByteArray kGatewayAnswer = R"({"paymentUrl":"https://pay.tarovel.example/topup/71"})";
const QString kCharged = QStringLiteral("کیف پول شما شارژ شد.");
const QString kReturnHint = QStringLiteral("پس از پرداخت به اپ برگردید؛ موجودی چند لحظه بعد به\u200cروز می\u200cشود.");
const QString kNoAmount = QStringLiteral("مبلغ را وارد کنید.");
const QString kOpenFailed = QStringLiteral("باز کردن درگاه پرداخت ممکن نشد. دوباره تلاش کنید.");
// The wording without figures, expected when the wallet names no club and also when it gives the
// cashback percent alone.
const QString kClubGeneral = QStringLiteral(
    "از خریدهایی که با درگاه پرداخت انجام می\u200cدهید و از خریدِ کسانی که با کد معرف شما ثبت\u200cنام "
    "می\u200cکنند، بخشی به کیف پول شما برمی\u200cگردد.");

// A loopback relay in front of the test panel that can hold the answers to
// GET requests back: a request reaches the panel at once (and is recorded
// there), its answer leaves the relay only once the hold is released.
// Anything else passes.
class AnswerHold : public QObject
{
public:
    // Listens before the constructor returns, on a free port the system picks, so baseUrl() can be
    // used as soon as the relay exists.
    explicit AnswerHold(quint16 panelPort)
        : m_panelPort(panelPort)
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the loop takes them until
            // none is left.
            while (QTcpSocket *client = m_server.nextPendingConnection())
                bridge(client);
        });
    }

    // The relay passes requests on byte for byte, so the path given here is the one the panel
    // receives.
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/api/app").arg(m_server.serverPort()); }

    // Affects answer bytes that arrive from now on; what has already gone to the client is out of
    // reach.
    void hold() { m_holding = true; }
    void release()
    {
        // The flag goes first, so bytes that arrive after this pass straight through. The loop
        // then sends what has piled up, in the order the connections were made.
        m_holding = false;
        for (const std::shared_ptr<Pipe> &pipe : std::as_const(m_pipes))
            flush(*pipe);
    }
    // Connections with an answer, or part of one, waiting.
    int held() const
    {
        // Counts connections, not bytes or pieces. Three reads under way on three connections give
        // 3, however their answers were split.
        return int(std::count_if(m_pipes.cbegin(), m_pipes.cend(),
                                 [](const std::shared_ptr<Pipe> &pipe) { return !pipe->held.isEmpty(); }));
    }

private:
    // The state of one connection, shared by the lambdas of both its sockets and by m_pipes, so it
    // outlives whichever socket goes first.
    struct Pipe
    {
        // The sockets belong to the relay as QObject children; a QPointer turns null when its
        // socket is deleted, which flush() and sendOn() check before use.
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> panel;
        // Request bytes that came in before the socket to the panel was connected.
        QByteArray toPanel;
        // Answer bytes not yet written to the client. They pass through here even without a hold,
        // and are then flushed in the same step.
        QByteArray held;
        // Remembers that the panel has closed its end, so the client's end is closed after the
        // held bytes and not before them.
        bool panelClosed = false;
        // One request at a time per connection: the answer on its way is this one's.
        bool reading = false;
    };

    // Opens a second socket to the panel for this client and wires the two together. Requests go
    // through toPanel and sendOn(), answers through held and flush(), and the hold acts on the
    // answers alone.
    void bridge(QTcpSocket *client)
    {
        auto pipe = std::make_shared<Pipe>();
        // A pending connection starts as a child of the server; the relay takes it over, so both
        // sockets of a pipe have the same owner.
        client->setParent(this);
        pipe->client = client;
        auto *panel = new QTcpSocket(this);
        pipe->panel = panel;
        connect(client, &QTcpSocket::readyRead, this, [this, pipe] {
            const QByteArray bytes = pipe->client->readAll();
            // A request's first bytes, not the rest of one that came in pieces.
            static const QRegularExpression requestLine(QStringLiteral("^[A-Z]+ /"));
            // "GET /api" sets the flag and "POST /api" clears it. A later piece such as a JSON
            // body matches neither and leaves the flag as the request's first bytes set it.
            if (requestLine.match(QString::fromLatin1(bytes.left(16))).hasMatch())
                pipe->reading = bytes.startsWith("GET ");
            pipe->toPanel += bytes;
            sendOn(*pipe);
        });
        // A client that gives up takes its panel connection with it, so no answer is awaited for
        // nobody.
        connect(client, &QTcpSocket::disconnected, this, [pipe] {
            if (pipe->panel)
                pipe->panel->abort();
        });
        // Sends whatever the client wrote while this connection was still being made.
        connect(panel, &QTcpSocket::connected, this, [this, pipe] { sendOn(*pipe); });
        connect(panel, &QTcpSocket::readyRead, this, [this, pipe] {
            pipe->held += pipe->panel->readAll();
            // Both conditions are needed to keep an answer back. The answer to a POST passes even
            // during a hold, which lets a test finish a top-up while its wallet reads are still
            // waiting.
            if (!m_holding || !pipe->reading)
                flush(*pipe);
        });
        // The close follows the same rule as the bytes: for a held GET it is only noted here, and
        // release() carries it out through flush().
        connect(panel, &QTcpSocket::disconnected, this, [this, pipe] {
            pipe->panelClosed = true;
            if (!m_holding || !pipe->reading)
                flush(*pipe);
        });
        panel->connectToHost(QHostAddress::LocalHost, m_panelPort);
        // Pipes are not removed again. One whose client is gone is passed over by flush().
        m_pipes << pipe;
    }

    static void sendOn(Pipe &pipe)
    {
        // Does nothing until the panel socket is connected; the connected signal calls this again.
        // Clearing the buffer after the write keeps the bytes from being sent twice.
        if (pipe.panel && pipe.panel->state() == QAbstractSocket::ConnectedState && !pipe.toPanel.isEmpty()) {
            pipe.panel->write(pipe.toPanel);
            pipe.toPanel.clear();
        }
    }

    static void flush(Pipe &pipe)
    {
        if (!pipe.client)
            return;
        // The bytes are written before the close below, and disconnectFromHost() lets written data
        // go out first, so the client gets the whole answer.
        if (!pipe.held.isEmpty()) {
            pipe.client->write(pipe.held);
            pipe.held.clear();
        }
        if (pipe.panelClosed)
            pipe.client->disconnectFromHost();
    }

    quint16 m_panelPort;
    QTcpServer m_server;
    QList<std::shared_ptr<Pipe>> m_pipes;
    bool m_holding = false;
};

// A wallet page of its own over its own test panel, window, lifecycle,
// refresh tick and virtual timers.
struct Fixture : storetest::StoreFixture
{
    // The page gets pointers to these timers and to the lifecycle, so both must outlive it. The
    // destructor sees to that by dropping the layers first.
    testsupport::VirtualTimers timers;
    AppLifecycle lifecycle;
    RefreshTick tick;
    // Counts changes of the tick from both sources: the page after a charge and a test that bumps
    // it by hand.
    int bumps = 0;
    // Null unless throughRelay() was called. The client declared after it is destroyed before it,
    // so it does not outlast the server it talks to.
    std::unique_ptr<AnswerHold> relay;
    std::unique_ptr<ApiClient> relayedApi;
    // Turns null when the page is deleted, which open() checks while it waits.
    QPointer<WalletPage> wallet;

    // Scripts both routes before a page exists. A test that wants another answer scripts the route
    // again before the request it is meant for.
    explicit Fixture(const QByteArray &walletJson = kPlainWallet)
    {
        serve(walletJson);
        server.on("POST", "/wallet/topup", ScriptedAnswer::json(200, kGatewayAnswer));
        QObject::connect(&tick, &RefreshTick::changed, [this] { ++bumps; });
    }

    // The page goes before the API client it reads through.
    ~Fixture() { layers.reset(); }

    void serve(const QByteArray &json) { server.on("GET", "/wallet", ScriptedAnswer::json(200, json)); }

    // The page's requests go through a relay whose answers the test can hold.
    void throughRelay()
    {
        // Must run before open(), which picks the API client once when it builds the page. The
        // relay comes first because the client needs its port.
        relay = std::make_unique<AnswerHold>(server.port());
        // Generous limits, so that a request whose answer is held back does not time out while the
        // test works.
        const HttpTimeouts patient{10s, 30s};
        relayedApi = std::make_unique<ApiClient>(*settings, ApiClient::Options{relay->baseUrl(), {}, patient});
    }

    // Builds the page, shows it and waits for the first load to end. A load that fails also counts
    // as ended, so the failure tests can use this too; false means the window did not show or the
    // load did not finish in kWaitMs.
    bool open(qint64 initialAmount = 0, QSize size = QSize(420, 1000))
    {
        WalletPage::Options options;
        options.initialAmount = initialAmount;
        options.lifecycle = &lifecycle;
        options.timers = &timers;
        // The relay's client is used when there is one, otherwise the fixture's own direct one.
        wallet = new WalletPage(relayedApi ? *relayedApi : *api, tick, options);
        if (!show(wallet, size))
            return false;
        // Snack bars stay where the test can count them.
        layers->setSnackDurationOverride(10min);
        return QTest::qWaitFor([this] { return wallet && !wallet->isLoading(); }, kWaitMs);
    }

    int reads() const { return server.requestCount("GET", "/wallet"); }
    int topUps() const { return server.requestCount("POST", "/wallet/topup"); }

    // Key by key with its text, as an input method delivers Persian digits.
    void type(const QString &text)
    {
        // Replaces what was there; typeMore() adds to it.
        wallet->amountField()->clear();
        typeMore(text);
    }
    void typeMore(const QString &text)
    {
        // The key code says nothing, so the field has to work from the text of the event, one
        // character at a time.
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, wallet->amountField(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    void pay() { QTest::mouseClick(wallet->payButton(), Qt::LeftButton); }

    QStringList chipLabels() const
    {
        QStringList labels;
        for (const PillChip *chip : wallet->presetChips())
            labels << chip->label();
        return labels;
    }

    // A list rather than a single label, so a test can show that no chip is selected or that
    // exactly one is.
    QStringList selectedChips() const
    {
        QStringList labels;
        for (const PillChip *chip : wallet->presetChips())
            if (chip->isSelected())
                labels << chip->label();
        return labels;
    }

    // Found by object name, such as preset100000. The result is null when the page offers no chip
    // of that amount, as when the limits leave it out.
    PillChip *chip(qint64 amount) const
    {
        return wallet->findChild<PillChip *>(QStringLiteral("preset%1").arg(amount));
    }

    // A top-up of 100 000 through the gateway and the return from it: polling runs.
    bool topUpAndReturn()
    {
        QTest::mouseClick(chip(100000), Qt::LeftButton);
        pay();
        // The gateway step is asynchronous. Coming back before the page awaits the return would
        // not start a poll.
        if (!QTest::qWaitFor([this] { return wallet->isAwaitingReturn(); }, kWaitMs))
            return false;
        // Leaving for the browser and coming back. The poll starts within the second call, so the
        // result can be read at once.
        lifecycle.notify(Qt::ApplicationInactive);
        lifecycle.notify(Qt::ApplicationActive);
        return wallet->isPolling();
    }

    // The same through the relay, once the read at the return is back: it
    // brings an entry, so the test sees it arrive.
    bool pollingThroughRelay()
    {
        throughRelay();
        if (!open())
            return false;
        // The balance stays at 100 000, so this read cannot end the poll, while the ledger going
        // from no entry to one shows that its answer has been taken in.
        serve(R"({"balance":100000,"transactions":[{"amount":100000,"kind":"topup"}]})");
        return topUpAndReturn()
            && QTest::qWaitFor([this] { return wallet->ledger()->count() == 1; }, kWaitMs);
    }

    // Null while the lazy column has not built that row, which is why tests wait for a row before
    // they look into it.
    WalletTransactionRow *row(int index) const
    {
        return qobject_cast<WalletTransactionRow *>(wallet->ledger()->row(index));
    }
};

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray walletWithBalance(qint64 balance)
{
    return json({{"balance", balance}});
}

// A ledger of n entries: top-ups, purchases and rewards in turn.
QJsonArray ledger(int n)
{
    QJsonArray entries;
    const QStringList titles{QStringLiteral("شارژ کیف پول"), QStringLiteral("خرید ChatGPT Plus"),
                             QStringLiteral("بازگشت وجه خرید")};
    const QStringList kinds{QStringLiteral("topup"), QStringLiteral("purchase"), QStringLiteral("cashback")};
    const qint64 amounts[] = {500000, -890000, 44500};
    // The balance after the newest entry; the list runs from new to old.
    qint64 balance = 1250000;
    for (int i = 0; i < n; ++i) {
        // The day runs from 28 down to 2 and then starts over, which keeps the date valid in
        // February however long the ledger is.
        QJsonObject entry{{"id", QString::number(i)},
                          {"amount", amounts[i % 3]},
                          {"kind", kinds[i % 3]},
                          {"title", titles[i % 3]},
                          {"balanceAfter", balance},
                          {"createdAt", QStringLiteral("2026-02-%1T09:%2:00Z").arg(28 - i % 27, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0'))}};
        if (i % 3 == 2)
            entry.insert("note", QStringLiteral("۵٪ از خرید ChatGPT Plus"));
        entries.append(entry);
        // Taking the amount off gives the balance after the next older entry: 1 250 000 less 500
        // 000 is 750 000, and less -890 000 is 1 640 000.
        balance -= amounts[i % 3];
    }
    return entries;
}

int activeSnackTimerMs(const QWidget *layers)
{
    // Looks among the direct child timers alone and skips those under 4 seconds, so a short timer
    // is not taken for that of a snack bar. Without a match the result is 0.
    for (const QTimer *timer : layers->findChildren<QTimer *>(Qt::FindDirectChildrenOnly))
        if (timer->isSingleShot() && timer->isActive() && timer->interval() >= 4000)
            return timer->interval();
    return 0;
}

} // namespace

class TestWalletPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::setUpPersianApplication(); }
    // Runs after each test and each row, so a theme set by renderScreens() does not carry over.
    void cleanup() { testsupport::resetTheme(); }

    void formatClubPercent_data();
    void formatClubPercent();

    void topUpForm_data();
    void topUpForm();
    void typedDigitsAndChips();
    void initialAmount_data();
    void initialAmount();

    void balanceAndRewards();
    void clubText_data();
    void clubText();
    void ledgerRows();
    void emptyLedger();
    void loadFailures_data();
    void loadFailures();
    void silentReloadKeepsTheWallet();

    void topUpOpensTheGateway();
    void topUpIsSingleFlight();
    void topUpFailures_data();
    void topUpFailures();

    void resumeWithoutTopUpDoesNothing();
    void pollEndsOnTheFirstChange();
    void pollGivesUpAfterFortyReads();
    void closingThePageStopsThePoll();
    void slowReadsActOnce();
    void readOfAnEndedRunDoesNotAct();

    void openWalletPageEndsWhenClosed();
    void hugeTextsKeepThePageAnswering();

    void renderScreens();
};

void TestWalletPage::formatClubPercent_data()
{
    QTest::addColumn<double>("percent");
    QTest::addColumn<QString>("text");

    QTest::newRow("whole") << 5.0 << QStringLiteral("۵");
    QTest::newRow("one decimal") << 2.5 << QStringLiteral("۲٫۵");
    QTest::newRow("two decimals") << 0.25 << QStringLiteral("۰٫۲۵");
    // Guards the trimming of zeros: those after the decimal sign may go, but a 10 must not turn
    // into a 1.
    QTest::newRow("ten keeps its zero") << 10.0 << QStringLiteral("۱۰");
    QTest::newRow("zero") << 0.0 << QStringLiteral("۰");
    QTest::newRow("hundred") << 100.0 << QStringLiteral("۱۰۰");
    // 1.234 is shown as 1.23, two decimals being the most.
    QTest::newRow("rounded to two decimals") << 1.234 << QStringLiteral("۱٫۲۳");
}

void TestWalletPage::formatClubPercent()
{
    QFETCH(double, percent);
    QFETCH(QString, text);

    // Qualified because this slot has the function's name and would hide it.
    QCOMPARE(tarovel::formatClubPercent(percent), text);
}

void TestWalletPage::topUpForm_data()
{
    QTest::addColumn<QByteArray>("wallet");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("chips");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("line");
    // Empty: the amount goes to the panel as sent.
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QByteArray>("sent");

    const QStringList all{QStringLiteral("۱۰۰٬۰۰۰"), QStringLiteral("۲۰۰٬۰۰۰"), QStringLiteral("۵۰۰٬۰۰۰"),
                          QStringLiteral("۱٬۰۰۰٬۰۰۰")};
    // With limits of 150 000 and 600 000 the presets 100 000 and 1 000 000 fall outside and are
    // not offered.
    const QStringList inLimits{QStringLiteral("۲۰۰٬۰۰۰"), QStringLiteral("۵۰۰٬۰۰۰")};
    const QByteArray limits = R"({"balance":0,"topup":{"min":150000,"max":600000}})";
    const QString limitsLine = QStringLiteral("از ۱۵۰٬۰۰۰ تومان تا ۶۰۰٬۰۰۰ تومان");

    // The hint in the empty field is 100000 when the wallet gives no minimum, and the minimum
    // itself when it does.
    QTest::newRow("no limits, nothing typed") << kPlainWallet << "" << all << "100000" << "" << kNoAmount << QByteArray();
    QTest::newRow("no limits, zero") << kPlainWallet << "0" << all << "100000" << "" << kNoAmount << QByteArray();
    // Without limits the smallest positive amount goes through.
    QTest::newRow("no limits, one toman")
        << kPlainWallet << "1" << all << "100000" << QStringLiteral("۱ تومان") << "" << QByteArray(R"({"amount":1})");
    // Ten nines are past 32 bits, so the amount must stay 64 bits wide from the field to the
    // request body.
    QTest::newRow("ten digits, past 32 bits")
        << kPlainWallet << "9999999999" << all << "100000" << QStringLiteral("۹٬۹۹۹٬۹۹۹٬۹۹۹ تومان") << ""
        << QByteArray(R"({"amount":9999999999})");
    // The line under the field shows the limits as long as there is no amount, and the typed
    // amount once there is one.
    QTest::newRow("limits, nothing typed") << limits << "" << inLimits << "150000" << limitsLine << kNoAmount
                                           << QByteArray();
    QTest::newRow("limits, below the minimum")
        << limits << "120000" << inLimits << "150000" << QStringLiteral("۱۲۰٬۰۰۰ تومان")
        << QStringLiteral("حداقل مبلغ شارژ ۱۵۰٬۰۰۰ تومان است.") << QByteArray();
    QTest::newRow("limits, above the maximum")
        << limits << "700000" << inLimits << "150000" << QStringLiteral("۷۰۰٬۰۰۰ تومان")
        << QStringLiteral("حداکثر مبلغ شارژ ۶۰۰٬۰۰۰ تومان است.") << QByteArray();
    // The minimum is inclusive: exactly 150 000 is sent.
    QTest::newRow("limits, the minimum itself")
        << limits << "150000" << inLimits << "150000" << QStringLiteral("۱۵۰٬۰۰۰ تومان") << ""
        << QByteArray(R"({"amount":150000})");
    // Zero counts as nothing typed, so the message asks for an amount and does not name the
    // minimum.
    QTest::newRow("limits, zero is no amount") << limits << "0" << inLimits << "150000" << limitsLine << kNoAmount
                                               << QByteArray();
    // The maximum is inclusive for the chips: 200 000 stays and the two larger presets go. The
    // line of limits needs both ends, so it is empty here.
    QTest::newRow("a maximum alone, no line")
        << QByteArray(R"({"topup":{"max":200000}})") << "" << all.mid(0, 2) << "100000" << "" << kNoAmount
        << QByteArray();
    // A minimum of 300 000 leaves the last two presets and has no upper end, so 1 000 000 is sent.
    QTest::newRow("a minimum alone")
        << QByteArray(R"({"topup":{"min":300000}})") << "1000000" << all.mid(2) << "300000"
        << QStringLiteral("۱٬۰۰۰٬۰۰۰ تومان") << "" << QByteArray(R"({"amount":1000000})");
}

void TestWalletPage::topUpForm()
{
    QFETCH(QByteArray, wallet);
    QFETCH(QString, typed);
    QFETCH(QStringList, chips);
    QFETCH(QString, hint);
    QFETCH(QString, line);
    QFETCH(QString, refusal);
    QFETCH(QByteArray, sent);

    Fixture f(wallet);
    QVERIFY(f.open());
    f.type(typed);
    QCOMPARE(f.chipLabels(), chips);
    QCOMPARE(f.wallet->amountField()->placeholderText(), hint);
    QCOMPARE(f.wallet->amountLine()->text(), line);

    f.pay();
    // A refusal is decided on the page: the message is there right after the click, and no request
    // has gone out.
    if (!refusal.isEmpty()) {
        QCOMPARE(f.wallet->formError(), std::optional(refusal));
        QVERIFY(f.wallet->formNotice()->isVisible());
        QCOMPARE(f.wallet->formNotice()->paragraph(), refusal);
        QVERIFY(!f.wallet->isBusy());
        QCOMPARE(f.topUps(), 0);
        // Any change of the amount takes the message away.
        f.typeMore(QStringLiteral("5"));
        QVERIFY(!f.wallet->formError());
        QVERIFY(!f.wallet->formNotice()->isVisible());
        return;
    }
    // The launch comes after the panel's answer, so the request is recorded by then. It is still
    // the last one, because the wallet is read again only after a return.
    QTRY_COMPARE_WITH_TIMEOUT(f.launched.size(), 1, kWaitMs);
    QCOMPARE(f.topUps(), 1);
    QCOMPARE(f.server.lastRequest().body, sent);
    QVERIFY(!f.wallet->formError());
}

void TestWalletPage::typedDigitsAndChips()
{
    Fixture f;
    QVERIFY(f.open());
    QLineEdit *field = f.wallet->amountField();
    // Digits run from left to right even though the application is set up for Persian.
    QCOMPARE(field->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(field->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

    // Persian digits become ASCII; 250 000 is no preset, so no chip is selected.
    f.type(QStringLiteral("۲۵۰۰۰۰"));
    QCOMPARE(field->text(), QStringLiteral("250000"));
    QCOMPARE(f.wallet->parsedAmount(), std::optional<qint64>(250000));
    QCOMPARE(f.selectedChips(), QStringList());
    QCOMPARE(f.wallet->amountLine()->text(), QStringLiteral("۲۵۰٬۰۰۰ تومان"));

    // Arabic-Indic digits too; anything else is dropped, and ten digits is the most.
    f.type(QStringLiteral("٥٠٠a-000 ,12345678"));
    // The letter, signs and space go, leaving 50000012345678; the first ten of these digits are
    // 5000001234.
    QCOMPARE(field->text(), QStringLiteral("5000001234"));

    // A refusal, then a chip: the chip writes its amount and clears the message.
    field->clear();
    // Paying with an empty field is the simplest refusal, and it puts a message there for the chip
    // to clear.
    f.pay();
    QCOMPARE(f.wallet->formError(), std::optional(kNoAmount));
    QTest::mouseClick(f.chip(500000), Qt::LeftButton);
    QCOMPARE(field->text(), QStringLiteral("500000"));
    QCOMPARE(f.selectedChips(), QStringList{QStringLiteral("۵۰۰٬۰۰۰")});
    QVERIFY(!f.wallet->formError());
    QVERIFY(!f.wallet->formNotice()->isVisible());

    // Typing the amount of another preset selects that one.
    f.type(QStringLiteral("۱۰۰۰۰۰"));
    QCOMPARE(f.selectedChips(), QStringList{QStringLiteral("۱۰۰٬۰۰۰")});
}

void TestWalletPage::initialAmount_data()
{
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<QString>("field");

    // An amount of 0 means none was asked for, so the field stays empty and does not show a 0.
    QTest::newRow("none") << qint64(0) << QString();
    QTest::newRow("a shortfall") << qint64(235000) << QStringLiteral("235000");
    QTest::newRow("past 32 bits") << qint64(9999999999) << QStringLiteral("9999999999");
}

void TestWalletPage::initialAmount()
{
    QFETCH(qint64, amount);
    QFETCH(QString, field);

    Fixture f;
    QVERIFY(f.open(amount));
    QCOMPARE(f.wallet->amountField()->text(), field);
    // An empty field has no amount at all, which differs from an amount of 0.
    QCOMPARE(f.wallet->parsedAmount(), field.isEmpty() ? std::nullopt : std::optional(amount));
}

void TestWalletPage::balanceAndRewards()
{
    // The reward figure adds the positive cashback and referral entries: 5000 and 2000 make 7000.
    // The negative cashback and the top-up do not count.
    Fixture f(R"({"balance":250000,"transactions":[
        {"amount":5000,"kind":"cashback"},{"amount":2000,"kind":"referral"},
        {"amount":-1000,"kind":"cashback"},{"amount":100000,"kind":"topup"}]})");
    QVERIFY(f.open());
    QCOMPARE(f.wallet->balanceFigure()->text(), QStringLiteral("۲۵۰٬۰۰۰ تومان"));
    QCOMPARE(f.wallet->rewardFigure()->text(), QStringLiteral("۷٬۰۰۰ تومان"));
    QCOMPARE(f.wallet->balanceFigure()->scaleFactor(), 1.0);

    // A figure too wide for the phone's card shrinks to its one line.
    f.serve(R"({"balance":999999999999999999})");
    // Eighteen nines also check that the balance is read as a whole number; a double would round
    // it to a 1 with eighteen zeros.
    f.tick.bump();
    QTRY_COMPARE_WITH_TIMEOUT(f.wallet->balanceFigure()->text(),
                              QStringLiteral("۹۹۹٬۹۹۹٬۹۹۹٬۹۹۹٬۹۹۹٬۹۹۹ تومان"), kWaitMs);
    // The new scale may follow the new text a little later, so it is waited for separately.
    QTRY_VERIFY_WITH_TIMEOUT(f.wallet->balanceFigure()->scaleFactor() < 1.0, kWaitMs);
    const QWidget *card = f.wallet->findChild<QWidget *>(QStringLiteral("balanceCard"));
    // The label's rectangle, moved into the card's coordinates, has to lie fully inside the card.
    QVERIFY(card->rect().contains(QRect(f.wallet->balanceFigure()->mapTo(card, QPoint(0, 0)),
                                        f.wallet->balanceFigure()->size())));
}

void TestWalletPage::clubText_data()
{
    QTest::addColumn<QByteArray>("wallet");
    QTest::addColumn<QString>("text");

    QTest::newRow("both percents")
        << QByteArray(R"({"club":{"cashbackPercent":5,"referralPercent":2.5}})")
        << QStringLiteral("از هر خریدی که با درگاه پرداخت انجام دهید، ۵٪ مبلغ به کیف پول شما برمی\u200cگردد. هر کسی هم "
                          "که با کد معرف شما ثبت\u200cنام کند، از هر خرید او ۲٫۵٪ به کیف پول شما اضافه می\u200cشود — "
                          "آن خرید هم باید از درگاه پرداخت انجام شده باشد.");
    // One percent is not enough for the detailed text, which needs both figures.
    QTest::newRow("no referral percent") << QByteArray(R"({"club":{"cashbackPercent":5}})") << kClubGeneral;
    QTest::newRow("no club") << QByteArray("{}") << kClubGeneral;
}

void TestWalletPage::clubText()
{
    QFETCH(QByteArray, wallet);
    QFETCH(QString, text);

    Fixture f(wallet);
    QVERIFY(f.open());
    QCOMPARE(f.wallet->clubText()->text(), text);
}

void TestWalletPage::ledgerRows()
{
    Fixture f(R"({"balance":75000,"transactions":[
        {"id":"t3","amount":0,"kind":"adjust","title":"اصلاح موجودی","balanceAfter":75000},
        {"id":"t2","amount":-25000,"kind":"purchase","title":"خرید Perplexity Pro","note":"  سفارش ۱۲  ",
         "balanceAfter":75000,"createdAt":"2026-02-01T10:00:00Z"},
        {"id":"t1","amount":100000,"kind":"topup","title":"","balanceAfter":100000}]})");
    QVERIFY(f.open());
    QVERIFY(f.wallet->ledger()->isVisible());
    QVERIFY(!f.wallet->emptyLedger()->isVisible());
    QCOMPARE(f.wallet->ledger()->count(), 3);
    // Waits for the last of the three rows, since rows need not exist yet when the load ends.
    QTRY_VERIFY_WITH_TIMEOUT(f.row(2), kWaitMs);

    // What a row is expected to show. The last two flags say whether the row has a note or date
    // label at all, not whether it is filled.
    struct Shown
    {
        QString title;
        QString amount;
        bool credit;
        QString balanceAfter;
        bool note;
        bool date;
    };
    // A zero amount counts as a credit and gets a plus. A debit is written with the true minus
    // sign U+2212, not with a hyphen.
    const QList<Shown> expected{
        {QStringLiteral("اصلاح موجودی"), QStringLiteral("+۰"), true, QStringLiteral("موجودی: ۷۵٬۰۰۰"), false, false},
        {QStringLiteral("خرید Perplexity Pro"), QString(QChar(0x2212)) + QStringLiteral("۲۵٬۰۰۰"), false,
         QStringLiteral("موجودی: ۷۵٬۰۰۰"), true, true},
        // An entry without a title shows its kind.
        {QStringLiteral("topup"), QStringLiteral("+۱۰۰٬۰۰۰"), true, QStringLiteral("موجودی: ۱۰۰٬۰۰۰"), false, false},
    };
    for (int i = 0; i < expected.size(); ++i) {
        WalletTransactionRow *row = f.row(i);
        QVERIFY(row);
        QCOMPARE(row->body()->title(), expected[i].title);
        QCOMPARE(row->amountLabel()->text(), expected[i].amount);
        QCOMPARE(row->isCredit(), expected[i].credit);
        QCOMPARE(row->amountLabel()->currentColor(),
                 expected[i].credit ? AppPalette::current().success : AppPalette::current().text);
        // Left to right keeps the sign in front of the digits on a page that runs from right to
        // left.
        QCOMPARE(row->amountLabel()->layoutDirection(), Qt::LeftToRight);
        QCOMPARE(row->balanceAfterLabel()->text(), expected[i].balanceAfter);
        QCOMPARE(bool(row->findChild<KitLabel *>(QStringLiteral("entryNote"))), expected[i].note);
        QCOMPARE(bool(row->findChild<KitLabel *>(QStringLiteral("entryDate"))), expected[i].date);
        // The divider separates a row from the one above it, so the first has none.
        QCOMPARE(row->hasDividerAbove(), i > 0);
    }
    // The note was sent with two spaces on either side and is shown without them.
    QCOMPARE(f.row(1)->body()->subtitle(), QStringLiteral("سفارش ۱۲"));
    // The row shows local time, so the expected text is converted the same way and the check holds
    // in any time zone.
    QCOMPARE(f.row(1)->findChild<KitLabel *>(QStringLiteral("entryDate"))->text(),
             formatJalaliDateTime(QDateTime::fromString(QStringLiteral("2026-02-01T10:00:00Z"), Qt::ISODate).toLocalTime()));

    // The same ledger read again keeps its rows.
    QPointer<QWidget> first = f.row(0);
    // The changed signal marks the moment the second answer has been taken in; the count of
    // requests alone would not.
    QSignalSpy looks(f.wallet.data(), &WalletPage::changed);
    f.tick.bump();
    QTRY_COMPARE_WITH_TIMEOUT(looks.count(), 1, kWaitMs);
    QCOMPARE(f.reads(), 2);
    // The QPointer would be null had the row been deleted, and the comparison after it shows that
    // the very same widget is still in place.
    QVERIFY(first);
    QCOMPARE(f.row(0), first.data());
}

void TestWalletPage::emptyLedger()
{
    Fixture f(R"({"balance":0,"transactions":[]})");
    QVERIFY(f.open());
    QVERIFY(f.wallet->emptyLedger()->isVisible());
    QVERIFY(!f.wallet->ledger()->isVisible());
    QCOMPARE(f.wallet->emptyLedger()->title(), QStringLiteral("هنوز تراکنشی ندارید"));
    QCOMPARE(f.wallet->emptyLedger()->message(),
             QStringLiteral("پس از اولین شارژ یا اولین بازگشت وجه، گردش حساب شما اینجا نمایش داده می\u200cشود."));
}

void TestWalletPage::loadFailures_data()
{
    QTest::addColumn<ScriptedAnswer>("answer");
    QTest::addColumn<QString>("message");

    // The panel's own message is shown as sent. An answer of the wrong shape has no such message,
    // so the two rows below get the page's general one.
    QTest::newRow("the panel's message") << ScriptedAnswer::error(503, QStringLiteral("کیف پول موقتاً در دسترس نیست."))
                                         << QStringLiteral("کیف پول موقتاً در دسترس نیست.");
    QTest::newRow("not an object") << ScriptedAnswer::json(200, "[]") << QStringLiteral("خطا در دریافت کیف پول");
    QTest::newRow("a figure of the wrong type") << ScriptedAnswer::json(200, R"({"balance":"100"})")
                                                << QStringLiteral("خطا در دریافت کیف پول");
}

void TestWalletPage::loadFailures()
{
    QFETCH(ScriptedAnswer, answer);
    QFETCH(QString, message);

    Fixture f;
    f.server.on("GET", "/wallet", answer);
    // A failed first load still ends the loading state, so open() succeeds here.
    QVERIFY(f.open());
    QCOMPARE(f.wallet->loadError(), std::optional(message));
    QVERIFY(f.wallet->errorState()->isVisible());
    QCOMPARE(f.wallet->errorState()->message(), message);
    // The error is laid out in the narrow width; the retry below brings back the wide one.
    QCOMPARE(f.wallet->body()->maxWidth(), PageBody::kNarrow);
    QVERIFY(!f.wallet->payButton()->isVisible());
    QVERIFY(!f.wallet->emptyLedger()->isVisible());

    // The retry loads with the loading look and shows the wallet.
    f.serve(R"({"balance":4000})");
    QTest::mouseClick(f.wallet->errorState()->actionButton(), Qt::LeftButton);
    // Checked right after the click: a retry by hand shows the loading look at once, unlike the
    // silent reload.
    QVERIFY(f.wallet->isLoading());
    QTRY_VERIFY_WITH_TIMEOUT(!f.wallet->isLoading(), kWaitMs);
    QVERIFY(!f.wallet->loadError());
    QVERIFY(!f.wallet->errorState()->isVisible());
    QCOMPARE(f.wallet->body()->maxWidth(), PageBody::kWide);
    QCOMPARE(f.wallet->balanceFigure()->text(), QStringLiteral("۴٬۰۰۰ تومان"));
}

void TestWalletPage::silentReloadKeepsTheWallet()
{
    Fixture f;
    QVERIFY(f.open());
    // A refreshTick reloads without the loading look.
    f.tick.bump();
    // Checked before the answer can arrive, so a loading look set by the reload would be caught.
    QVERIFY(!f.wallet->isLoading());
    QTRY_COMPARE_WITH_TIMEOUT(f.reads(), 2, kWaitMs);

    // A silent load that fails leaves the wallet as it was.
    f.server.on("GET", "/wallet", ScriptedAnswer::error(500, QStringLiteral("خطای سرور")));
    // Passing true asks for the silent form. Awaiting the load means its failure has been dealt
    // with before the checks below.
    testsupport::await(f.wallet->loadWallet(true));
    QVERIFY(!f.wallet->loadError());
    QVERIFY(!f.wallet->errorState()->isVisible());
    QCOMPARE(f.wallet->balanceFigure()->text(), QStringLiteral("۱۰۰٬۰۰۰ تومان"));
    // The same for an answer of the wrong shape: neither kind of failure puts the error in place
    // of a wallet already shown.
    f.server.on("GET", "/wallet", ScriptedAnswer::json(200, "[]"));
    testsupport::await(f.wallet->loadWallet(true));
    QVERIFY(!f.wallet->errorState()->isVisible());
    QVERIFY(f.wallet->payButton()->isVisible());
}

void TestWalletPage::topUpOpensTheGateway()
{
    Fixture f(R"({"balance":320000})");
    QVERIFY(f.open());
    // Lifts the ten minutes that open() sets, so the snack bar runs for its own time, read from
    // its timer below as 6000 ms.
    f.layers->setSnackDurationOverride(0ms);
    QTest::mouseClick(f.chip(200000), Qt::LeftButton);
    f.pay();
    // The page is busy as soon as the click returns, before any answer, which is what closes the
    // gap for a second click.
    QVERIFY(f.wallet->isBusy());
    QVERIFY(f.wallet->payButton()->isLoading());
    QTRY_COMPARE_WITH_TIMEOUT(f.launched.size(), 1, kWaitMs);
    QCOMPARE(f.launched.first(), QUrl(QStringLiteral("https://pay.tarovel.example/topup/71")));
    QTRY_VERIFY_WITH_TIMEOUT(f.wallet->isAwaitingReturn(), kWaitMs);
    QVERIFY(!f.wallet->isBusy());
    QVERIFY(!f.wallet->payButton()->isLoading());
    // The balance at the time of the top-up is kept; the poll later compares what it reads with
    // this figure.
    QCOMPARE(f.wallet->balanceBeforeTopUp(), std::optional<qint64>(320000));
    QCOMPARE(f.snacks(), QStringList{kReturnHint});
    QCOMPARE(activeSnackTimerMs(f.layers.get()), 6000);
    // Nothing is polled before the app comes back.
    QVERIFY(!f.wallet->isPolling());
    // The one read is that of opening the page.
    QCOMPARE(f.reads(), 1);
}

void TestWalletPage::topUpIsSingleFlight()
{
    Fixture f;
    ScriptedAnswer slow = ScriptedAnswer::json(200, kGatewayAnswer);
    // The delay keeps the first request under way while the two further attempts are made.
    slow.delayMs = 300;
    f.server.on("POST", "/wallet/topup", slow);
    QVERIFY(f.open());
    f.type(QStringLiteral("300000"));
    f.pay();
    QVERIFY(f.wallet->isBusy());
    // With a valid amount this attempt gets past the amount check and stops because a top-up is
    // running; the count of one request below shows it.
    startDetached(f.wallet->startTopUp(), lcTests, "a second top-up");
    // A refused amount still shows while the first request runs.
    f.wallet->amountField()->clear();
    // The amount is checked before the running request is, so the message appears although the
    // page is busy.
    startDetached(f.wallet->startTopUp(), lcTests, "a refused top-up");
    QCOMPARE(f.wallet->formError(), std::optional(kNoAmount));
    QTRY_VERIFY_WITH_TIMEOUT(f.wallet->isAwaitingReturn(), kWaitMs);
    QCOMPARE(f.topUps(), 1);
    // The amount was taken when the first attempt began, so clearing the field afterwards does not
    // change what is sent.
    QCOMPARE(f.server.lastRequest().body, QByteArray(R"({"amount":300000})"));
    QCOMPARE(f.launched.size(), 1);
}

void TestWalletPage::topUpFailures_data()
{
    QTest::addColumn<ScriptedAnswer>("answer");
    QTest::addColumn<bool>("launcherAccepts");
    QTest::addColumn<QString>("message");

    // A good answer from the panel, for the row in which the browser is what fails.
    const ScriptedAnswer gateway = ScriptedAnswer::json(200, kGatewayAnswer);
    QTest::newRow("the panel refuses") << ScriptedAnswer::error(422, QStringLiteral("شارژ کیف پول موقتاً بسته است."))
                                       << true << QStringLiteral("شارژ کیف پول موقتاً بسته است.");
    QTest::newRow("no payment address") << ScriptedAnswer::json(200, R"({"ok":true})") << true
                                        << QStringLiteral("اتصال به درگاه پرداخت ناموفق بود.");
    QTest::newRow("an empty payment address") << ScriptedAnswer::json(200, R"({"paymentUrl":""})") << true
                                              << QStringLiteral("اتصال به درگاه پرداخت ناموفق بود.");
    // An object without a usable address gets the message about connecting to the gateway, while
    // an answer of another shape gets the one about opening it.
    QTest::newRow("an answer that is no object") << ScriptedAnswer::json(200, "[]") << true << kOpenFailed;
    QTest::newRow("the browser does not open") << gateway << false << kOpenFailed;
    // The raw string has a delimiter of its own because the text contains a closing bracket
    // followed by a quote, which would end a plain one.
    QTest::newRow("not a web address")
        << ScriptedAnswer::json(200, R"js({"paymentUrl":"javascript:alert(1)"})js") << true << kOpenFailed;
}

void TestWalletPage::topUpFailures()
{
    QFETCH(ScriptedAnswer, answer);
    QFETCH(bool, launcherAccepts);
    QFETCH(QString, message);

    Fixture f;
    f.server.on("POST", "/wallet/topup", answer);
    f.launcherAccepts = launcherAccepts;
    QVERIFY(f.open());
    f.type(QStringLiteral("100000"));
    f.pay();
    // The click has already made the page busy, so this wait cannot pass before the top-up has run
    // its course.
    QTRY_VERIFY_WITH_TIMEOUT(!f.wallet->isBusy(), kWaitMs);
    QCOMPARE(f.wallet->formError(), std::optional(message));
    QVERIFY(f.wallet->formNotice()->isVisible());
    // Compared as text, so a failure prints the names of the tones.
    QCOMPARE(toString(f.wallet->formNotice()->tone()), toString(Tone::danger));
    QCOMPARE(f.wallet->formNotice()->paragraph(), message);
    QVERIFY(!f.wallet->payButton()->isLoading());
    QVERIFY(!f.wallet->isAwaitingReturn());
    QCOMPARE(f.snacks(), QStringList());

    // A failed top-up has nothing to wait for.
    f.lifecycle.notify(Qt::ApplicationActive);
    // The return finds no top-up to wait for, so no timer is started.
    QVERIFY(!f.wallet->isPolling());
    QCOMPARE(f.timers.activeTimers(), 0);
}

void TestWalletPage::resumeWithoutTopUpDoesNothing()
{
    Fixture f;
    QVERIFY(f.open());
    f.lifecycle.notify(Qt::ApplicationInactive);
    f.lifecycle.notify(Qt::ApplicationActive);
    QVERIFY(!f.wallet->isPolling());
    QCOMPARE(f.timers.activeTimers(), 0);

    // After a top-up only the return starts the poll, and only once.
    QTest::mouseClick(f.chip(100000), Qt::LeftButton);
    f.pay();
    QTRY_VERIFY_WITH_TIMEOUT(f.wallet->isAwaitingReturn(), kWaitMs);
    // Going inactive or hidden is part of leaving and does not start the poll; becoming active
    // does.
    f.lifecycle.notify(Qt::ApplicationInactive);
    f.lifecycle.notify(Qt::ApplicationHidden);
    QVERIFY(!f.wallet->isPolling());
    f.lifecycle.notify(Qt::ApplicationActive);
    QVERIFY(f.wallet->isPolling());
    // The return uses up the wait. That is why the second activation below neither starts another
    // timer nor resets the tries.
    QVERIFY(!f.wallet->isAwaitingReturn());
    QCOMPARE(f.timers.activeTimers(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(f.reads(), 2, kWaitMs);
    f.lifecycle.notify(Qt::ApplicationActive);
    QCOMPARE(f.timers.activeTimers(), 1);
    // The read at the return does not cost a try; the ticks do.
    QCOMPARE(f.wallet->pollTriesLeft(), WalletPage::kPollTries);
}

void TestWalletPage::pollEndsOnTheFirstChange()
{
    Fixture f;
    QVERIFY(f.open());
    QVERIFY(f.topUpAndReturn());
    // One read at once, then one on every tick.
    QTRY_COMPARE_WITH_TIMEOUT(f.reads(), 2, kWaitMs);
    // Virtual time moves one tick on, but the read it starts goes over a real socket and has to be
    // waited for.
    f.timers.advance(5s);
    QTRY_COMPARE_WITH_TIMEOUT(f.reads(), 3, kWaitMs);
    f.timers.advance(5s);
    QTRY_COMPARE_WITH_TIMEOUT(f.reads(), 4, kWaitMs);
    // The balance has not moved from the 100 000 before the top-up, so three reads have brought
    // neither a bump nor a second message.
    QCOMPARE(f.bumps, 0);
    QCOMPARE(f.snacks(), QStringList{kReturnHint});

    // The money arrives; the third tick sees it.
    f.serve(walletWithBalance(200000));
    // The tick at 15 seconds reads 200 000, which differs from the kept 100 000 and ends the run.
    f.timers.advance(5s);
    QTRY_COMPARE_WITH_TIMEOUT(f.bumps, 1, kWaitMs);
    QCOMPARE(f.snacks().count(kReturnHint), 1);
    QCOMPARE(f.snacks().count(kCharged), 1);
    QVERIFY(!f.wallet->isPolling());
    QCOMPARE(f.timers.activeTimers(), 0);
    // The bump reloads the page itself once, silently.
    QTRY_COMPARE_WITH_TIMEOUT(f.reads(), 6, kWaitMs);
    // Six reads in all: one at the opening, one at the return, three on ticks and one for the
    // bump.
    QTRY_COMPARE_WITH_TIMEOUT(f.wallet->balanceFigure()->text(), QStringLiteral("۲۰۰٬۰۰۰ تومان"), kWaitMs);
    // Time for forty more ticks, none of which may come now that the run has ended.
    f.timers.advance(200s);
    QCOMPARE(f.bumps, 1);
    QCOMPARE(f.snacks().count(kCharged), 1);
}

void TestWalletPage::pollGivesUpAfterFortyReads()
{
    Fixture f;
    QVERIFY(f.open());
    QVERIFY(f.topUpAndReturn());
    QTRY_COMPARE_WITH_TIMEOUT(f.reads(), 2, kWaitMs);
    // Waiting for each read before the next tick ties every tick to its own read, so the count is
    // exact at each step.
    for (int tick = 1; tick <= 39; ++tick) {
        f.timers.advance(5s);
        QTRY_COMPARE_WITH_TIMEOUT(f.reads(), 2 + tick, kWaitMs);
    }
    // The 40th read came 195 seconds after the return; the tick at 200 reads nothing and ends.
    QVERIFY(f.wallet->isPolling());
    // This is the fortieth tick. It finds the tries used up, so it stops the timer without another
    // read.
    f.timers.advance(5s);
    QVERIFY(!f.wallet->isPolling());
    QCOMPARE(f.timers.activeTimers(), 0);
    // The opening read plus forty of the poll: one at the return and 39 on ticks.
    QCOMPARE(f.reads(), 1 + WalletPage::kPollTries);
    f.timers.advance(300s);
    QCOMPARE(f.reads(), 1 + WalletPage::kPollTries);
    QCOMPARE(f.bumps, 0);
    QCOMPARE(f.snacks(), QStringList{kReturnHint});

    // A new top-up and return start a new run of forty.
    f.serve(walletWithBalance(100000));
    // The page is still usable after giving up, and a new return starts with all its tries.
    QVERIFY(f.topUpAndReturn());
    QCOMPARE(f.wallet->pollTriesLeft(), WalletPage::kPollTries);
    QCOMPARE(f.timers.activeTimers(), 1);
}

void TestWalletPage::closingThePageStopsThePoll()
{
    Fixture f;
    QVERIFY(f.open());
    QVERIFY(f.topUpAndReturn());
    f.timers.advance(5s);
    QTRY_COMPARE_WITH_TIMEOUT(f.reads(), 3, kWaitMs);
    QCOMPARE(f.timers.activeTimers(), 1);

    // Closing has to stop the timer as well, since a tick after this would act on a page that is
    // gone.
    f.closePage();
    QCOMPARE(f.timers.activeTimers(), 0);
    // A balance that would end a poll with a bump, so a tick that survived the closing would show
    // in both counts below.
    f.serve(walletWithBalance(900000));
    f.timers.advance(60s);
    QCOMPARE(f.reads(), 3);
    QCOMPARE(f.bumps, 0);
}

// Ticks keep their spacing while the reads they started are still on their
// way; the first read that sees the new balance ends the run, and the reads
// that come back after it change nothing.
void TestWalletPage::slowReadsActOnce()
{
    Fixture f;
    QVERIFY(f.pollingThroughRelay());
    // The opening read and the read at the return; the ticks below add to these two.
    QCOMPARE(f.reads(), 2);
    QSignalSpy looks(f.wallet.data(), &WalletPage::changed);

    // Three ticks' reads, the first held for 12 seconds, across two more ticks.
    f.relay->hold();
    // Scripted after the hold begins, so the new balance reaches the panel's answers but not the
    // page.
    f.serve(walletWithBalance(600000));
    f.timers.advance(5s);
    QTRY_COMPARE_WITH_TIMEOUT(f.reads(), 3, kWaitMs);
    f.timers.advance(5s);
    QTRY_COMPARE_WITH_TIMEOUT(f.reads(), 4, kWaitMs);
    f.timers.advance(5s);
    QTRY_COMPARE_WITH_TIMEOUT(f.reads(), 5, kWaitMs);
    // The first of these reads began at 5 seconds and it is now 17, so it has waited 12. No tick
    // falls in these 2 seconds.
    f.timers.advance(2s);
    QTRY_COMPARE_WITH_TIMEOUT(f.relay->held(), 3, kWaitMs);
    // Each tick took a try when it fired, although none of the answers is back.
    QCOMPARE(f.wallet->pollTriesLeft(), WalletPage::kPollTries - 3);
    QCOMPARE(looks.count(), 0);
    QCOMPARE(f.bumps, 0);

    f.relay->release();
    // Each read shows what it read; the bump's own reload makes a fourth.
    QTRY_COMPARE_WITH_TIMEOUT(looks.count(), 4, kWaitMs);
    // Two reads from before the hold, three held ones and the reload after the bump.
    QCOMPARE(f.reads(), 6);
    // All three held reads carry the new balance, but the first to arrive ends the run, so the
    // other two must not announce the charge again.
    QCOMPARE(f.bumps, 1);
    QCOMPARE(f.snacks().count(kCharged), 1);
    QVERIFY(!f.wallet->isPolling());
    QCOMPARE(f.timers.activeTimers(), 0);
    QCOMPARE(f.wallet->balanceFigure()->text(), QStringLiteral("۶۰۰٬۰۰۰ تومان"));
    // Twelve more ticks would fit in here if the run had not ended.
    f.timers.advance(60s);
    QCOMPARE(f.reads(), 6);
}

// A second top-up starts another run while a read of the first is on its
// way: that read may not end the new run, which goes on to its own ticks.
void TestWalletPage::readOfAnEndedRunDoesNotAct()
{
    Fixture f;
    QVERIFY(f.pollingThroughRelay());

    // The first top-up's money arrives; the read that would see it is held.
    f.relay->hold();
    f.serve(walletWithBalance(200000));
    f.timers.advance(5s);
    // The panel has answered with 200 000 and the relay keeps it, so the page still shows 100 000.
    QTRY_COMPARE_WITH_TIMEOUT(f.relay->held(), 1, kWaitMs);

    // A second top-up meanwhile, from the balance still shown, and the return from it.
    QVERIFY(f.topUpAndReturn());
    // Taken from what the page shows, not from what the panel already knows. Both runs therefore
    // compare with the same 100 000.
    QCOMPARE(f.wallet->balanceBeforeTopUp(), std::optional<qint64>(100000));
    QCOMPARE(f.wallet->pollTriesLeft(), WalletPage::kPollTries);
    // The second held answer is the read at the new return.
    QTRY_COMPARE_WITH_TIMEOUT(f.relay->held(), 2, kWaitMs);

    QSignalSpy looks(f.wallet.data(), &WalletPage::changed);
    f.relay->release();
    // Two answers reach the page: the late read of the first run and the one at the second return.
    QTRY_COMPARE_WITH_TIMEOUT(looks.count(), 2, kWaitMs);
    QCOMPARE(f.wallet->balanceFigure()->text(), QStringLiteral("۲۰۰٬۰۰۰ تومان"));
    // Both showed 200 000, yet neither ended the new run. One belongs to the run before, and the
    // read at a return refreshes the figure without ending a run.
    QCOMPARE(f.bumps, 0);
    QVERIFY(f.wallet->isPolling());

    // The new run's first tick sees the change and ends it.
    f.timers.advance(5s);
    // A tick's own read is what compares and acts: 200 000 against 100 000 gives the one bump and
    // the one message.
    QTRY_COMPARE_WITH_TIMEOUT(f.bumps, 1, kWaitMs);
    QCOMPARE(f.snacks().count(kCharged), 1);
    QVERIFY(!f.wallet->isPolling());
}

void TestWalletPage::openWalletPageEndsWhenClosed()
{
    // The plain store fixture, because openWalletPage() builds the page itself and is given only a
    // widget, the client and the amount.
    storetest::StoreFixture f;
    f.server.on("GET", "/wallet", ScriptedAnswer::json(200, kPlainWallet));
    QVERIFY(f.show());
    const int before = f.layers->routeCount();
    auto opened = storetest::start(openWalletPage(f.page, *f.api, 235000));
    // The route is there as soon as the call has started, before the wallet is loaded.
    QCOMPARE(f.layers->routeCount(), before + 1);
    auto *route = qobject_cast<SectionPage *>(f.layers->currentRoute());
    // The cast gives null for a route of another kind, so this guards the use of the pointer
    // below.
    QVERIFY(route);
    QCOMPARE(route->title(), QStringLiteral("کیف پول"));
    auto *wallet = qobject_cast<WalletPage *>(route->child());
    QVERIFY(wallet);
    QCOMPARE(wallet->amountField()->text(), QStringLiteral("235000"));
    QTRY_VERIFY_WITH_TIMEOUT(!wallet->isLoading(), kWaitMs);
    // The task lasts as long as the page is open, so a caller can await it and go on once the user
    // is back.
    QVERIFY(!opened->done);

    QTest::mouseClick(route->backButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(opened->done, kWaitMs);
    QVERIFY(!opened->error);
    QCOMPARE(f.layers->routeCount(), before);

    // Without a window of layers there is nothing to wait for.
    QWidget loose;
    // A widget outside such a window gives the function nowhere to put the page; the task ends by
    // itself and the fixture's routes stay as they were.
    auto alone = storetest::start(openWalletPage(&loose, *f.api, 0));
    QTRY_VERIFY_WITH_TIMEOUT(alone->done, kWaitMs);
    QCOMPARE(f.layers->routeCount(), before);
}

void TestWalletPage::hugeTextsKeepThePageAnswering()
{
    const QString huge = testsupport::hugeWords();
    // The kind standing in for an empty title, a title, and a note without a break.
    const QJsonArray entries{QJsonObject{{"amount", -1000}, {"kind", huge}},
                             QJsonObject{{"amount", 2000}, {"kind", "topup"}, {"title", huge}},
                             QJsonObject{{"amount", 3000}, {"title", "x"}, {"note", testsupport::hugeWord()}}};
    // The texts are in the first answer, so the cost of building and laying out these rows falls
    // within the time watched below.
    Fixture f(json({{"balance", 5000}, {"transactions", entries}}));
    f.server.on("POST", "/wallet/topup", ScriptedAnswer::error(400, testsupport::hugeWord()));
    // Started before the page opens, so that the opening itself is measured.
    testsupport::StallWatch watch;
    QVERIFY(f.open());
    QTRY_VERIFY_WITH_TIMEOUT(f.row(2), kWaitMs);
    QCOMPARE_LT(watch.longestMsOnceShown(*f.layers), testsupport::StallWatch::kAnswerWithinMs);
    // The expected text goes through shownLine(), so the check is that the page shortens a text
    // the same way, without fixing a length here.
    QCOMPARE(f.row(0)->body()->title(), shownLine(huge));
    QCOMPARE(f.row(1)->body()->title(), shownLine(huge));
    QCOMPARE(f.row(2)->body()->subtitle(), shownLine(testsupport::hugeWord()));
    // The word without a break is cut; the page keeps its width.
    QCOMPARE(f.wallet->body()->horizontalScrollBar()->maximum(), 0);
    // The row fits the viewport, so the long word is cut inside its own row.
    QCOMPARE_LE(f.row(2)->width(), f.wallet->body()->viewport()->width());
    QVERIFY(testsupport::saveScreen(*f.layers, QStringLiteral("wallet-huge-texts")));

    f.type(QStringLiteral("50000"));
    f.pay();
    QTRY_VERIFY_WITH_TIMEOUT(f.wallet->formError(), kWaitMs);
    // Measured again, since the notice now has to lay out a message with no place to break.
    QCOMPARE_LT(watch.longestMsOnceShown(*f.layers), testsupport::StallWatch::kAnswerWithinMs);
    QCOMPARE(f.wallet->formNotice()->paragraph(), shownLine(testsupport::hugeWord()));
    QCOMPARE(f.wallet->body()->horizontalScrollBar()->maximum(), 0);

    // The same for a load that fails with one.
    f.server.on("GET", "/wallet", ScriptedAnswer::error(503, testsupport::hugeWord()));
    // The load without the silent flag, because a silent one would keep the wallet and not show
    // the error.
    startDetached(f.wallet->loadWallet(), lcTests, "loading the wallet");
    QTRY_VERIFY_WITH_TIMEOUT(f.wallet->loadError(), kWaitMs);
    QCOMPARE_LT(watch.longestMsOnceShown(*f.layers), testsupport::StallWatch::kAnswerWithinMs);
    QCOMPARE(f.wallet->errorState()->message(), shownLine(testsupport::hugeWord()));
    QCOMPARE(f.wallet->body()->horizontalScrollBar()->maximum(), 0);
    QVERIFY(testsupport::saveScreen(*f.layers, QStringLiteral("wallet-huge-texts-error")));
}

// Not a check: writes the page's looks to build-*/screens for a person to look at.
void TestWalletPage::renderScreens()
{
    QJsonObject full{{"balance", 1285000},
                     {"transactions", ledger(6)},
                     {"topup", QJsonObject{{"min", 50000}, {"max", 50000000}}},
                     {"club", QJsonObject{{"cashbackPercent", 5}, {"referralPercent", 2.5}}}};
    QJsonObject plain{{"balance", 0}, {"transactions", QJsonArray()}};
    // Sixty entries make a page long enough to need scrolling, for the pictures further down.
    QJsonObject longLedger{{"balance", 350000}, {"transactions", ledger(60)}};
    // The widest balance together with a percent of two decimals and a whole one of two digits.
    QJsonObject huge{{"balance", qint64(999999999999999999)}, {"transactions", ledger(2)},
                     {"club", QJsonObject{{"cashbackPercent", 0.25}, {"referralPercent", 10}}}};

    // Takes the states in two themes and at two widths, a phone's and a desktop's.
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        testsupport::applyTheme(brightness);
        const QString theme = brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const QSize size : {QSize(420, 900), QSize(1200, 900)}) {
            const QString tag = theme + QLatin1Char('-') + QString::number(size.width());
            // Opens a page of its own for one state, lets the script act on it and saves it from
            // top to bottom. A QVERIFY in here returns from the lambda alone, so the states after
            // a failed one are still drawn.
            auto shoot = [&](const QString &state, const QByteArray &wallet, auto script) {
                Fixture f(wallet);
                QVERIFY(f.open(0, size));
                script(f);
                QTest::qWait(250);
                QScrollBar *bar = f.wallet->body()->verticalScrollBar();
                int shot = 0;
                // A step is the height less 200 pixels, so neighbouring pictures overlap. At a
                // height of 900 the steps are 0, 700 and 1400, and the bar itself stops at its
                // maximum.
                for (int y = 0;; y += size.height() - 200) {
                    bar->setValue(y);
                    QTest::qWait(80);
                    QVERIFY(testsupport::saveScreen(*f.layers,
                                                    QStringLiteral("wallet-%1-%2-%3").arg(state, tag).arg(++shot)));
                    // Ends once the bottom has been shown or after three pictures, which keeps the
                    // long ledger from filling the folder.
                    if (y >= bar->maximum() || shot == 3)
                        break;
                }
            };
            shoot(QStringLiteral("full"), json(full), [](Fixture &f) { QTest::mouseClick(f.chip(500000), Qt::LeftButton); });
            shoot(QStringLiteral("plain"), json(plain), [](Fixture &) {});
            shoot(QStringLiteral("ledger"), json(longLedger), [](Fixture &) {});
            // This wallet has no limits, so 20 is accepted and the picture is taken after a top-up
            // has been started.
            shoot(QStringLiteral("huge"), json(huge), [](Fixture &f) {
                f.type(QStringLiteral("20"));
                f.pay();
            });
            // The amount is above this wallet's maximum of 50 000 000, so the picture has the
            // refusal in it.
            shoot(QStringLiteral("refused"), json(full), [](Fixture &f) {
                f.type(QStringLiteral("9999999999"));
                f.pay();
            });
            {
                // Does not use the lambda, because the error has to be scripted between building
                // the fixture and opening the page. The block ends the fixture before the next
                // size.
                Fixture f;
                f.server.on("GET", "/wallet", ScriptedAnswer::error(503, QStringLiteral("کیف پول موقتاً در دسترس نیست.")));
                QVERIFY(f.open(0, size));
                QTest::qWait(200);
                QVERIFY(testsupport::saveScreen(*f.layers, QStringLiteral("wallet-error-%1").arg(tag)));
            }
        }
    }
}

// The page is made of widgets, so this test needs the main function that creates a full
// QApplication.
QTEST_MAIN(TestWalletPage)
#include "tst_wallet_page.moc"
