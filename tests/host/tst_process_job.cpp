/*
 * Checks that a child process set up with prepareChildProcess() dies when its parent is killed,
 * and that adoptIntoProcessJob() accepts just a running, direct child of this process. For the
 * first, the program starts itself again in a parent role, reads the id of the child that this
 * copy started, kills the copy and watches the child. The second is tried directly with many kinds
 * of process id, then through the seal channel, where the argument's type matters as well. Results
 * are stored and the helper processes stopped before the final comparison, because a failed check
 * leaves the slot at once.
 */
#include "client/core/child_process.h"
#include "engine/channels.h"
#include "engine/local_messenger.h"
#include "engine/method_channel.h"
#include "host/platform/device_key_store.h"
#include "host/platform/process_job.h"
#include "host/seal_channel_host.h"

#include "tests/support/await_task.h"
#include "tests/support/processes.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::isProcessRunning;

namespace {

// The test program runs itself with this argument to act as a parent that
// starts a child and is then killed.
constexpr char kParentMode[] = "--act-as-parent";
constexpr char kPrepared[] = "prepared";

// Also the time that the ordinary-child row waits in full. It must stay well below the child's 30
// second sleep, or that child would end by itself.
constexpr int kGoneWithinMs = 1000;

// Starts "sleep" as its child, prints the child's id and waits to be killed.
int actAsParent(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool prepared = argc > 2 && qstrcmp(argv[2], kPrepared) == 0;
    QProcess child;
    if (prepared)
        tarovel::prepareChildProcess(child);
    child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    // Ends without printing a line, so startParent() reports child id 0 and its callers fail on
    // that.
    if (!child.waitForStarted(5000))
        return 2;
    std::printf("%lld\n", static_cast<long long>(child.processId()));
    // Standard output is a pipe here and buffered. This process doesn't end by itself, so without
    // the flush the id would never reach the reader.
    std::fflush(stdout);
    return app.exec();
}

bool waitUntilNotRunning(qint64 pid, int limitMs)
{
    QDeadlineTimer deadline(limitMs);
    // The process is looked at before the clock, so one that ended during the last sleep still
    // counts as ended.
    while (isProcessRunning(pid)) {
        if (deadline.hasExpired())
            return false;
        QTest::qSleep(10);
    }
    return true;
}

// A child of ours that has ended and is not yet collected.
pid_t startZombie()
{
    const pid_t pid = fork();
    // _exit() skips exit handlers and the flushing of buffers copied by fork(), which belong to
    // the test process.
    if (pid == 0)
        _exit(0);
    // Returns early only if isProcessRunning() counts an ended, uncollected child as not running.
    // The caller must collect it with waitpid().
    if (pid > 0)
        waitUntilNotRunning(pid, 5000);
    return pid;
}

// A parent started from this program, and the id of the child it started.
struct Parent
{
    // Held by pointer because a QProcess can't be moved, while a Parent is returned and assigned.
    // It exists from the start, so its state can be asked even if nothing was started.
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    qint64 child = 0;
};

Parent startParent(bool prepared)
{
    Parent parent;
    parent.process->start(QCoreApplication::applicationFilePath(),
                          {QString::fromLatin1(kParentMode), prepared ? QString::fromLatin1(kPrepared) : QString()});
    QDeadlineTimer deadline(10000);
    // Ends on a full line, after ten seconds, or when the process has stopped without reporting.
    while (!parent.process->canReadLine() && !deadline.hasExpired()
           && parent.process->state() != QProcess::NotRunning)
        parent.process->waitForReadyRead(100);
    // Without a line the conversion gives 0, which is no child's id; "4242" and a newline give
    // 4242.
    parent.child = parent.process->readLine().trimmed().toLongLong();
    return parent;
}

// The seal channel wants a key store; adopting never asks it anything.
class UnusedKeyStore : public host::DeviceKeyStore
{
public:
    // The callback is dropped unanswered, so a caller that waited for a key would wait for good.
    void read(ReadDone) override {}
    void write(QByteArray, WriteDone) override {}
};

} // namespace

class TestProcessJob : public QObject
{
    Q_OBJECT

private slots:
    void childEndsWithItsParent_data()
    {
        QTest::addColumn<bool>("prepared");
        QTest::newRow("prepared child") << true;
        // Shows the test can tell: an ordinary child outlives its parent.
        QTest::newRow("ordinary child") << false;
    }

    void childEndsWithItsParent()
    {
        QFETCH(bool, prepared);
        Parent parent = startParent(prepared);
        QVERIFY2(parent.child > 0, "the parent did not report its child");
        QVERIFY(isProcessRunning(parent.child));

        // On Unix this is SIGKILL: the parent gets no chance to stop its child, so whatever ends
        // the child must work without the parent's help.
        parent.process->kill();
        QVERIFY(parent.process->waitForFinished(5000));

        const bool ended = waitUntilNotRunning(parent.child, kGoneWithinMs);
        // The ordinary child is expected to be alive still and would sleep on as an orphan.
        if (!ended)
            ::kill(pid_t(parent.child), SIGKILL);
        // The row's flag is also the expected result: prepared means gone in time, ordinary means
        // still there.
        QCOMPARE(ended, prepared);
    }

    void adoptTakesOnlyOurOwnRunningChildren_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<bool>("adopted");
        QTest::newRow("our running child") << QStringLiteral("child") << true;
        QTest::newRow("our child that has ended") << QStringLiteral("zombie") << false;
        QTest::newRow("our child, collected") << QStringLiteral("collected") << false;
        QTest::newRow("a child of our child") << QStringLiteral("grandchild") << false;
        QTest::newRow("this process") << QStringLiteral("self") << false;
        QTest::newRow("our parent") << QStringLiteral("parent") << false;
        QTest::newRow("init") << QStringLiteral("init") << false;
        QTest::newRow("zero") << QStringLiteral("zero") << false;
        QTest::newRow("negative") << QStringLiteral("negative") << false;
    }

    void adoptTakesOnlyOurOwnRunningChildren()
    {
        QFETCH(QString, who);
        QFETCH(bool, adopted);

        QProcess child;
        Parent parent;
        pid_t zombie = 0;
        // The "zero" row matches no branch below and keeps this value.
        qint64 pid = 0;
        if (who == QLatin1String("child") || who == QLatin1String("collected")) {
            tarovel::prepareChildProcess(child);
            child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
            QVERIFY(child.waitForStarted());
            // Read while the child runs, because processId() returns 0 once it has finished. The
            // "collected" row needs the old id.
            pid = child.processId();
            if (who == QLatin1String("collected")) {
                child.kill();
                QVERIFY(child.waitForFinished());
            }
        } else if (who == QLatin1String("zombie")) {
            // Unlike "collected", this child still holds its id and is still ours, so the refusal
            // has to come from its having ended.
            zombie = startZombie();
            QVERIFY(zombie > 0);
            pid = zombie;
        } else if (who == QLatin1String("grandchild")) {
            // Prepared, so the grandchild goes away with its parent in the clean-up below.
            parent = startParent(true);
            QVERIFY(parent.child > 0);
            pid = parent.child;
        } else if (who == QLatin1String("self")) {
            pid = getpid();
        } else if (who == QLatin1String("parent")) {
            pid = getppid();
        } else if (who == QLatin1String("init")) {
            pid = 1;
        } else if (who == QLatin1String("negative")) {
            pid = -1;
        }

        const bool result = host::adoptIntoProcessJob(qint32(pid));

        if (zombie > 0)
            waitpid(zombie, nullptr, 0);
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished();
        }
        if (parent.process->state() != QProcess::NotRunning) {
            parent.process->kill();
            parent.process->waitForFinished();
        }
        QCOMPARE(result, adopted);
    }

    // Over the channel: only a 32-bit integer is a process id.
    void adoptCall_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("adopted");
        QTest::newRow("int32 of our child") << QStringLiteral("int32") << true;
        QTest::newRow("int64 of our child") << QStringLiteral("int64") << false;
        QTest::newRow("text of our child") << QStringLiteral("text") << false;
        QTest::newRow("double of our child") << QStringLiteral("double") << false;
        QTest::newRow("none") << QStringLiteral("none") << false;
        QTest::newRow("int32 of init") << QStringLiteral("init") << false;
    }

    void adoptCall()
    {
        QFETCH(QString, form);
        QFETCH(bool, adopted);

        QProcess child;
        tarovel::prepareChildProcess(child);
        child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(child.waitForStarted());
        const qint64 pid = child.processId();

        // The "none" row leaves this invalid, which the channel carries as null. The other forms
        // of our child hold the same id, so the type alone decides.
        QVariant argument;
        if (form == QLatin1String("int32"))
            argument = qint32(pid);
        else if (form == QLatin1String("int64"))
            argument = qlonglong(pid);
        else if (form == QLatin1String("text"))
            argument = QString::number(pid);
        else if (form == QLatin1String("double"))
            argument = double(pid);
        else if (form == QLatin1String("init"))
            argument = qint32(1);

        // Order matters: the host and the client use the messenger's two ends, and the host uses
        // the store, so both are declared after them and destroyed before them.
        UnusedKeyStore store;
        engine::LocalMessenger messenger;
        host::SealChannelHost seal(messenger.hostEnd(), store);
        engine::MethodChannel client(messenger.clientEnd(), engine::channels::kSeal);
        const engine::MethodResponse response =
            testsupport::await(client.invokeMethod(engine::channels::seal::kAdopt, argument));

        child.kill();
        child.waitForFinished();
        // A refused id or a wrong type is answered with false in a success response, not with an
        // error.
        QVERIFY(response.isSuccess());
        // toBool() would also convert a number or a text, so the type is checked first.
        QCOMPARE(response.value().typeId(), int(QMetaType::Bool));
        QCOMPARE(response.value().toBool(), adopted);
    }
};

int main(int argc, char **argv)
{
    // Has to come before Qt Test sees the arguments, which would reject this one as an unknown
    // option.
    if (argc > 1 && qstrcmp(argv[1], kParentMode) == 0)
        return actAsParent(argc, argv);
    QCoreApplication app(argc, argv);
    TestProcessJob test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_process_job.moc"
