/*
 * Drives a window channel host from the client's end, over an in-process messenger and with a real
 * widget as the window. Calls go out through a MethodChannel, the RecordingHost answers and acts
 * on the widget, and whatever the host sends back is collected in m_fromHost. The tests then look
 * at the reply, the widget's state or that list. init() builds a fresh set before a test or data
 * row and cleanup() takes it down in the reverse order of need, so counters and reports start from
 * nothing.
 */
#include "engine/binary_reply.h"
#include "engine/channels.h"
#include "engine/local_messenger.h"
#include "engine/method_channel.h"
#include "engine/method_result.h"
#include "host/window_channel_host.h"

#include "tests/support/await_task.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

// The host is a program, not a library: its channel handler is compiled into
// this test directly.

#include <memory>

using engine::MethodCall;
using engine::MethodChannel;
using engine::MethodResponse;
using engine::MethodResult;

namespace window = engine::channels::window;

namespace {

// The system move and resize loops do not exist on the offscreen platform, so
// the test records the attempts, and whether the answer had gone out first.
class RecordingHost : public host::WindowChannelHost
{
public:
    using WindowChannelHost::WindowChannelHost;

    // Attempts are counted before the base class is called, so they count even where the platform
    // refuses the move or resize.
    int moves = 0;
    int resizes = 0;
    // Borrowed from the test's stack and null in tests that don't ask about order;
    // answeredBeforeActing then stays false.
    const bool *answered = nullptr;
    bool answeredBeforeActing = false;

protected:
    bool startSystemMove() override
    {
        ++moves;
        // Has to be read before the base call: read afterwards, it could no longer tell an answer
        // sent before the loop from one sent during it.
        answeredBeforeActing = answered && *answered;
        return WindowChannelHost::startSystemMove();
    }
    bool startSystemResizeTop() override
    {
        ++resizes;
        answeredBeforeActing = answered && *answered;
        return WindowChannelHost::startSystemResizeTop();
    }
};

// Passes the moment of the answer to a flag outside itself. The handler takes ownership of the
// result and the reply in it, so the test can't ask the reply later; the flag must outlive both.
class FlagReply : public engine::BinaryReply
{
public:
    explicit FlagReply(bool &answered) : m_answered(answered) {}
    void send(const QByteArray &) override { m_answered = true; }
    bool isAnswered() const override { return m_answered; }

private:
    bool &m_answered;
};

} // namespace

class TestWindowChannelHost : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The messenger comes first because both channel ends are taken from it, and the window
        // before the host that gets a reference to it.
        m_messenger = std::make_unique<engine::LocalMessenger>();
        m_window = std::make_unique<QWidget>();
        m_window->setGeometry(60, 40, 500, 400);
        // Owned by the window as its child, so the raw pointer is good until cleanup() resets
        // m_window.
        m_field = new QLineEdit(m_window.get());
        auto *layout = new QVBoxLayout(m_window.get());
        layout->addWidget(m_field);
        m_host = std::make_unique<RecordingHost>(m_messenger->hostEnd(), *m_window);
        m_client = std::make_unique<MethodChannel>(m_messenger->clientEnd(), engine::channels::kWindow);
        m_fromHost.clear();
        // Acts as the client: it keeps the call for the tests and answers it, so the host isn't
        // left with an open request.
        m_client->setMethodCallHandler([this](const MethodCall &call, std::unique_ptr<MethodResult> result) {
            m_fromHost.append(call);
            result->success();
        });
        m_window->show();
        // A failure here makes Qt Test skip the test body, so no test runs on a window that isn't
        // up.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        // Both channel users go before the messenger they talk through, and the host before the
        // window it refers to.
        m_client.reset();
        m_host.reset();
        m_window.reset();
        m_messenger.reset();
    }

    // Every call is answered with success and no value, known or not; names
    // match exactly.
    void everyCallAnsweredWithSuccess_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("moves");
        QTest::addColumn<int>("resizes");

        QTest::newRow("drag") << QStringLiteral("drag") << 1 << 0;
        QTest::newRow("resizeTop") << QStringLiteral("resizeTop") << 0 << 1;
        QTest::newRow("minimize") << QStringLiteral("minimize") << 0 << 0;
        QTest::newRow("toggle") << QStringLiteral("toggle") << 0 << 0;
        QTest::newRow("focus") << QStringLiteral("focus") << 0 << 0;
        QTest::newRow("close") << QStringLiteral("close") << 0 << 0;
        // This row and the two after it would fail if names were trimmed or compared without
        // regard to case.
        QTest::newRow("Drag") << QStringLiteral("Drag") << 0 << 0;
        QTest::newRow("drag with a space") << QStringLiteral("drag ") << 0 << 0;
        QTest::newRow("resizetop") << QStringLiteral("resizetop") << 0 << 0;
        QTest::newRow("empty") << QString() << 0 << 0;
        QTest::newRow("unknown") << QStringLiteral("shake") << 0 << 0;
    }

    void everyCallAnsweredWithSuccess()
    {
        QFETCH(QString, method);
        QFETCH(int, moves);
        QFETCH(int, resizes);

        const MethodResponse response = testsupport::await(m_client->invokeMethod(method));
        QVERIFY(response.isSuccess());
        QVERIFY(response.value().isNull());
        // Exact counts work because init() made a new host for this row.
        QCOMPARE(m_host->moves, moves);
        QCOMPARE(m_host->resizes, resizes);
    }

    // The move and resize loops hold the pointer until release; the client
    // has its answer before they start.
    void answersBeforeTheMoveAndResizeLoops_data()
    {
        QTest::addColumn<QString>("method");
        QTest::newRow("drag") << QString(window::kDrag);
        QTest::newRow("resizeTop") << QString(window::kResizeTop);
    }

    void answersBeforeTheMoveAndResizeLoops()
    {
        QFETCH(QString, method);
        bool answered = false;
        m_host->answered = &answered;
        // Calls the handler directly, without the messenger, so that the reply is the test's own
        // and its flag flips at the very moment of answering.
        m_host->handleWindowCall({method, {}}, std::make_unique<MethodResult>(std::make_unique<FlagReply>(answered)));
        // The sum shows that one loop was tried and the other was not.
        QVERIFY(m_host->moves + m_host->resizes == 1);
        QVERIFY(m_host->answeredBeforeActing);
    }

    void minimizeMinimizes()
    {
        call(window::kMinimize);
        QTRY_VERIFY(m_window->isMinimized());
    }

    // Twice gives back the size the window had.
    void toggleMaximizesAndRestores()
    {
        // Taken before the first toggle, as the size the second one must bring back.
        const QRect before = m_window->geometry();
        call(window::kToggle);
        QTRY_VERIFY(m_window->isMaximized());
        call(window::kToggle);
        QTRY_VERIFY(!m_window->isMaximized());
        QTRY_COMPARE(m_window->geometry(), before);
    }

    void closeClosesTheWindow()
    {
        call(window::kClose);
        QTRY_VERIFY(!m_window->isVisible());
    }

    void focusActivatesAnInactiveWindow()
    {
        QWidget other;
        other.setGeometry(600, 40, 200, 200);
        other.show();
        other.activateWindow();
        // Without this wait the final check could pass on a window that had been active all along.
        QTRY_VERIFY(other.isActiveWindow());
        QVERIFY(!m_window->isActiveWindow());

        call(window::kFocus);
        QTRY_VERIFY(m_window->isActiveWindow());
    }

    // Sent on every press: the field the user just clicked keeps its focus.
    void focusLeavesTheFocusedFieldAlone()
    {
        m_window->activateWindow();
        QTRY_VERIFY(m_window->isActiveWindow());
        m_field->setFocus();
        QTRY_VERIFY(m_field->hasFocus());
        call(window::kFocus);
        // Lets a focus change queued by the call arrive before the field is checked.
        QCoreApplication::processEvents();
        QVERIFY(m_field->hasFocus());
    }

    // Once per change, whatever maximised the window; minimising says nothing.
    void maximizedSentOnChange()
    {
        m_window->showMaximized();
        QTRY_COMPARE(maximizedReports(), QList<bool>{true});
        // Already maximised, so this must add no report; a second true would break the next
        // comparison.
        m_window->showMaximized();
        call(window::kToggle); // restores
        QTRY_COMPARE(maximizedReports(), (QList<bool>{true, false}));
        call(window::kToggle);
        QTRY_COMPARE(maximizedReports(), (QList<bool>{true, false, true}));

        // Maximised, minimised, then maximised again: the last value reported was true and still
        // is, so the list keeps its three entries.
        m_window->showMinimized();
        QTRY_VERIFY(m_window->isMinimized());
        m_window->showMaximized();
        QTRY_VERIFY(m_window->isMaximized());
        // The absence of a report can't be polled for, so a late one gets 20 ms to arrive.
        QTest::qWait(20);
        QCOMPARE(maximizedReports(), (QList<bool>{true, false, true}));
    }

    void restoringFromMinimizedSendsNothing()
    {
        m_window->showMinimized();
        QTRY_VERIFY(m_window->isMinimized());
        m_window->showNormal();
        QTRY_VERIFY(!m_window->isMinimized());
        QTest::qWait(20);
        QVERIFY(maximizedReports().isEmpty());
    }

    void shortcutForwardedOnlyForItsCodesWhileActive_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("sent");

        // Codes 1 to 5 pass; 0, 6 and -1 lie just outside or below, and 3 is a good code stopped
        // by the inactive window.
        QTest::newRow("0") << 0 << true << false;
        QTest::newRow("1") << 1 << true << true;
        QTest::newRow("5") << 5 << true << true;
        QTest::newRow("6") << 6 << true << false;
        QTest::newRow("-1") << -1 << true << false;
        QTest::newRow("3 while another window is active") << 3 << false << false;
    }

    void shortcutForwardedOnlyForItsCodesWhileActive()
    {
        QFETCH(int, code);
        QFETCH(bool, active);
        QFETCH(bool, sent);

        QWidget other;
        other.setGeometry(600, 40, 200, 200);
        other.show();
        (active ? m_window->activateWindow() : other.activateWindow());
        // Activation may arrive later through events, and the host must see the settled state when
        // the code is forwarded.
        QTRY_COMPARE(m_window->isActiveWindow(), active);

        m_host->forwardShortcut(code);
        QTest::qWait(20);
        if (!sent) {
            QVERIFY(m_fromHost.isEmpty());
            return;
        }
        QCOMPARE(m_fromHost.size(), 1);
        QCOMPARE(m_fromHost[0].method, QString(window::kShortcut));
        QCOMPARE(m_fromHost[0].arguments, QVariant(code));
    }

private:
    // QVERIFY returns from this helper alone: a failure is recorded, but the calling test runs on.
    void call(const QString &method)
    {
        const MethodResponse response = testsupport::await(m_client->invokeMethod(method));
        QVERIFY(response.isSuccess());
    }

    QList<bool> maximizedReports() const
    {
        QList<bool> reports;
        for (const MethodCall &c : m_fromHost) {
            // The type is checked first because toBool() would also turn a number or a string into
            // a report.
            if (c.method == window::kMaximized && c.arguments.typeId() == QMetaType::Bool)
                reports.append(c.arguments.toBool());
        }
        return reports;
    }

    std::unique_ptr<engine::LocalMessenger> m_messenger;
    std::unique_ptr<QWidget> m_window;
    QLineEdit *m_field = nullptr;
    std::unique_ptr<RecordingHost> m_host;
    std::unique_ptr<MethodChannel> m_client;
    QList<MethodCall> m_fromHost;
};

QTEST_MAIN(TestWindowChannelHost)
#include "tst_window_channel_host.moc"
