#include "client/core/start_detached.h"

#include "tests/support/gate.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace tarovel;
using testsupport::Gate;

Q_LOGGING_CATEGORY(lcDetachedTest, "tarovel.test.detached")

namespace {

const QString kSecret = QStringLiteral("token=s3cr3t-value");

enum class Failure { none, atOnce, afterAWait, notAnException };

// What a task reports back, kept alive by the task itself so the test can
// read it after the task's own starter is long gone.
struct Trace
{
    bool started = false;
    bool finished = false;
};

QCoro::Task<> work(std::shared_ptr<Trace> trace, Gate *gate, Failure failure)
{
    trace->started = true;
    if (failure == Failure::atOnce)
        throw std::runtime_error(kSecret.toStdString());
    if (gate)
        co_await gate->pass();
    if (failure == Failure::afterAWait)
        throw std::runtime_error(kSecret.toStdString());
    if (failure == Failure::notAnException)
        throw 42;
    trace->finished = true;
}

QCoro::Task<int> valuedWork(std::shared_ptr<Trace> trace, Gate *gate, Failure failure)
{
    co_await work(trace, gate, failure);
    co_return 7;
}

// Starts the work and is gone before the work ends, as a screen that closes
// while its request is on the way.
class Starter : public QObject
{
public:
    void start(std::shared_ptr<Trace> trace, Gate *gate, Failure failure)
    {
        startDetached(work(std::move(trace), gate, failure), lcDetachedTest, "the starter's work");
    }
};

// A coroutine that starts the work and ends first: its frame is freed while
// the work still waits.
QCoro::Task<> startingCoroutine(std::shared_ptr<Trace> trace, Gate *gate)
{
    startDetached(work(std::move(trace), gate, Failure::afterAWait), lcDetachedTest, "the coroutine's work");
    co_return;
}

} // namespace

Q_DECLARE_METATYPE(Failure)

class TestStartDetached : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Whatever the task threw, its text never reaches the log.
        QTest::failOnWarning(QRegularExpression(QRegularExpression::escape(kSecret)));
    }

    void failureIsCaughtAndLogged_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<bool>("waits");
        QTest::newRow("throws before its first wait") << Failure::atOnce << false;
        QTest::newRow("throws after a wait") << Failure::afterAWait << true;
        QTest::newRow("throws something that is no exception") << Failure::notAnException << true;
    }

    void failureIsCaughtAndLogged()
    {
        QFETCH(Failure, failure);
        QFETCH(bool, waits);
        auto trace = std::make_shared<Trace>();
        Gate gate;

        QTest::ignoreMessage(QtWarningMsg, "loading the list failed");
        startDetached(work(trace, waits ? &gate : nullptr, failure), lcDetachedTest, "loading the list");
        QVERIFY(trace->started);
        gate.open();
        QTRY_COMPARE(gate.waiting, 0);
        QVERIFY(!trace->finished);
    }

    void successRunsToItsEnd()
    {
        auto trace = std::make_shared<Trace>();
        Gate gate;
        QTest::failOnWarning(QRegularExpression(QStringLiteral("failed")));

        startDetached(work(trace, &gate, Failure::none), lcDetachedTest, "loading the list");
        // Running, not finished: the caller went on without waiting.
        QVERIFY(trace->started);
        QCOMPARE(gate.waiting, 1);
        QVERIFY(!trace->finished);

        gate.open();
        QTRY_VERIFY(trace->finished);
        QCOMPARE(gate.waiting, 0);
    }

    void taskWithAValue_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::newRow("succeeds") << Failure::none;
        QTest::newRow("fails") << Failure::afterAWait;
    }

    // Its value is dropped, its failure caught the same way.
    void taskWithAValue()
    {
        QFETCH(Failure, failure);
        auto trace = std::make_shared<Trace>();
        Gate gate;
        if (failure != Failure::none)
            QTest::ignoreMessage(QtWarningMsg, "reading the key failed");

        startDetached(valuedWork(trace, &gate, failure), lcDetachedTest, "reading the key");
        QCOMPARE(gate.waiting, 1);
        gate.open();
        QTRY_COMPARE(gate.waiting, 0);
        QCOMPARE(trace->finished, failure == Failure::none);
    }

    void taskOutlivesItsStarter()
    {
        auto trace = std::make_shared<Trace>();
        Gate gate;
        QPointer<Starter> starter = new Starter;
        starter->start(trace, &gate, Failure::none);
        delete starter;
        QVERIFY(!starter);

        gate.open();
        QTRY_VERIFY(trace->finished);
    }

    void failureAfterItsStarterEndedIsStillLogged()
    {
        auto trace = std::make_shared<Trace>();
        Gate gate;
        {
            QCoro::Task<> starter = startingCoroutine(trace, &gate);
            QVERIFY(starter.isReady());
        }
        QCOMPARE(gate.waiting, 1);

        QTest::ignoreMessage(QtWarningMsg, "the coroutine's work failed");
        gate.open();
        QTRY_COMPARE(gate.waiting, 0);
        QVERIFY(!trace->finished);
    }
};

QTEST_GUILESS_MAIN(TestStartDetached)
#include "tst_start_detached.moc"
