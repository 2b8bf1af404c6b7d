/*
 * Checks how several starts of one program settle which of them runs: the start that gets a lock
 * file becomes the first instance and listens on a socket, and a later start uses that socket to
 * ask for the window and then ends. Separate SingleInstance objects over one temporary folder play
 * the separate starts. ForeignLock and makeStaleSocket set up the awkward moments, a lock held by
 * someone who is not listening and a socket left by a crash. The last two tests start the built
 * program itself, with its folders moved into a temporary one, and the second of them watches its
 * window under a window manager of its own.
 */
#include "host/platform/single_instance.h"
#include "tests/support/skip_or_fail.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <optional>

using host::SingleInstance;

namespace {

// An upper limit, not a pause: the waits that use it end as soon as their condition holds. The
// test of the real program also takes it as the time within which a second start must be over.
constexpr int kWaitMs = 5000;
// Must equal the program's window title exactly, because the window search is anchored at both
// ends.
const QString kWindowTitle = QStringLiteral("پنل اشتراکی تارول");

// Returns the permission bits alone, and 0 if the path cannot be examined. That 0 fails a
// comparison with 0700 or 0600, but it would pass a test for absent bits, so such a test must
// first check that the file exists.
mode_t modeOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 0777;
}

// Tells whether a file was removed and made again under the same name, which its path cannot show.
// It uses lstat, so a link would be looked at itself and not its target; 0 means that nothing is
// there.
ino_t inodeOf(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_ino;
}

// What a crash leaves behind: a socket file nobody listens on.
bool makeStaleSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Zeroed first, and the copy below keeps one byte back, so the name ends in a zero byte. With
    // the 108 bytes of sun_path on Linux, at most 107 are copied.
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), qMin<size_t>(name.size(), sizeof(address.sun_path) - 1));
    // Binding creates the file and closing the descriptor does not remove it. As listen() is never
    // called, connecting to it is refused.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    // Also false if the name was taken already, since bind() does not replace an existing file.
    return bound;
}

// A first instance that has taken the lock but is not listening yet.
class ForeignLock
{
public:
    // A flock lock belongs to the opened file and not to the process. Held here, it therefore
    // shuts out a SingleInstance in this same process just as another program would.
    explicit ForeignLock(const QString &path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        // LOCK_NB makes the attempt return at once instead of waiting for another holder, so tests
        // check isHeld() before they rely on the lock.
        m_held = m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
    }
    ~ForeignLock() { release(); }

    bool isHeld() const { return m_held; }
    void release()
    {
        // Closing the descriptor is what gives up the lock. Setting it to -1 afterwards makes a
        // second call, such as the one from the destructor, do nothing.
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_held = false;
    }

private:
    int m_fd = -1;
    bool m_held = false;
};

// A program this test started, ended with the test whatever happens.
class Program
{
public:
    // Merges errors into the output, so that readAll() in a failed check shows both.
    Program() { m_process.setProcessChannelMode(QProcess::MergedChannels); }
    ~Program() { stop(); }

    QProcess &process() { return m_process; }
    void start(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.start(program, arguments);
    }
    void stop()
    {
        // Nothing to do for a program that has ended by itself, as the second starts do.
        if (m_process.state() == QProcess::NotRunning)
            return;
        // Asks politely first and kills only after five seconds, so stopping takes about ten
        // seconds at the most.
        m_process.terminate();
        if (!m_process.waitForFinished(kWaitMs)) {
            m_process.kill();
            m_process.waitForFinished(kWaitMs);
        }
    }

private:
    QProcess m_process;
};

QString panelProgram()
{
    // Found relative to the test program: a test in /build/tests looks for /build/out/TarovelPanel
    // once cleanPath has resolved the dots.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../out/TarovelPanel"));
}

// Every per-user folder of the program inside one temporary folder, and no
// session bus, so the secure store fails at once instead of starting one.
QProcessEnvironment panelEnvironment(const QString &base)
{
    // Starts from the real environment, so that the search path and similar settings stay, and
    // then overrides only what must not reach the user's own folders.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"runtime", "data", "config", "cache", "state"})
        QDir(base).mkpath(QLatin1String(name));
    // The XDG rules want the runtime folder open to its owner alone, while a folder from mkpath
    // gets whatever the umask leaves.
    QFile::setPermissions(base + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                  | QFileDevice::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), base + QStringLiteral("/runtime"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), base + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), base + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), base + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), base + QStringLiteral("/state"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
    // Chromium, on which Qt WebEngine is built, refuses to start as root with its sandbox on.
    // Other users keep the sandbox.
    if (::geteuid() == 0)
        environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    return environment;
}

} // namespace

// The tests share no members, and those that need a folder make their own, so any of them can be
// run alone.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void laterStartActivatesTheFirst();
    void laterStartWaitsForAFirstStillStarting();
    void laterStartGivesUpWhenNobodyListens();
    void staleSocketIsReplacedByTheLockHolder();
    void staleSocketIsKeptWhileTheLockIsHeld();
    void childrenDoNotInheritTheLock();
    void runtimeFolderAndLockArePrivate_data();
    void runtimeFolderAndLockArePrivate();
    void noLockRunsAsTheFirst_data();
    void noLockRunsAsTheFirst();
    void bringToFrontKeepsMaximised_data();
    void bringToFrontKeepsMaximised();
    void realProgramSecondStartExits();
    void realProgramUnderWindowManager();
};

void TestSingleInstance::laterStartActivatesTheFirst()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    SingleInstance first(folder.path());
    SingleInstance later(folder.path());
    // Both objects are watched, to show that the request reaches the first instance and does not
    // also come out at the sender.
    QSignalSpy firstAsked(&first, &SingleInstance::activationRequested);
    QSignalSpy laterAsked(&later, &SingleInstance::activationRequested);

    QVERIFY(first.acquire());
    QVERIFY(first.isFirstInstance());
    QVERIFY(!later.acquire());
    QVERIFY(!later.isFirstInstance());

    QVERIFY(later.notifyFirstInstance());
    // wait() looks only for signals that come after it starts. The test therefore also relies on
    // notifyFirstInstance returning before this thread's event loop has let the first instance
    // handle the request.
    QVERIFY(firstAsked.wait(kWaitMs));
    // Every later start brings the window forward again.
    QVERIFY(later.notifyFirstInstance());
    QTRY_COMPARE(firstAsked.count(), 2);
    QCOMPARE(laterAsked.count(), 0);

    // A connection that sends something else is dropped without effect.
    {
        QLocalSocket stranger;
        stranger.connectToServer(first.serverPath());
        QVERIFY(stranger.waitForConnected(kWaitMs));
        stranger.write("activatX and more");
        QVERIFY(stranger.waitForBytesWritten(kWaitMs));
        // The test never disconnects, so this state can only come from the first instance closing
        // its end.
        QTRY_COMPARE(stranger.state(), QLocalSocket::UnconnectedState);
    }
    QCOMPARE(firstAsked.count(), 2);
}

void TestSingleInstance::laterStartWaitsForAFirstStillStarting()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    SingleInstance first(folder.path());
    ForeignLock starting(first.lockFilePath());
    QVERIFY(starting.isHeld());

    // The later start gets a thread of its own, because notifyFirstInstance blocks while it
    // retries and the first instance needs this thread's event loop to answer. The semaphore
    // reports the moment when the lock was refused.
    QSemaphore refused;
    // Empty means that the thread never got that far, which a plain false could not tell. Both
    // values are compared only after the thread has been waited for, so they need no lock.
    std::optional<bool> laterAcquired;
    std::optional<bool> told;
    std::unique_ptr<QThread> laterStart(QThread::create([&] {
        SingleInstance later(folder.path());
        laterAcquired = later.acquire();
        refused.release();
        told = later.notifyFirstInstance();
    }));
    laterStart->start();
    // The lock must not be released before this point, or the later start could take it and become
    // the first instance itself.
    QVERIFY(refused.tryAcquire(1, kWaitMs));

    // The first instance gets to listening only after a few of the tries.
    QTest::qWait(500);
    // With 150 ms between tries, about three of the twenty have failed in those 500 ms, so most of
    // them are still left for the first instance to be found.
    starting.release();
    // In place before acquire(), because the later start is already trying and its request may
    // come in as soon as the socket listens.
    QSignalSpy asked(&first, &SingleInstance::activationRequested);
    QVERIFY(first.acquire());
    QVERIFY(asked.wait(kWaitMs));
    // Joins the thread, so what it wrote can be read below.
    QVERIFY(laterStart->wait(kWaitMs));
    QCOMPARE(laterAcquired, std::optional<bool>(false));
    QCOMPARE(told, std::optional<bool>(true));
}

void TestSingleInstance::laterStartGivesUpWhenNobodyListens()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    SingleInstance later(folder.path());
    ForeignLock hung(later.lockFilePath());
    QVERIFY(hung.isHeld());
    QVERIFY(!later.acquire());

    // Twenty tries 150 ms apart, then the later start ends anyway.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!later.notifyFirstInstance());
    // Twenty tries have 19 or 20 pauses, which is 2850 or 3000 ms. The lower limit sits a little
    // below that to catch giving up early, and the upper one leaves room for a busy machine.
    QVERIFY2(clock.elapsed() >= 2500 && clock.elapsed() < 6000, qPrintable(QString::number(clock.elapsed())));
}

void TestSingleInstance::staleSocketIsReplacedByTheLockHolder()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    SingleInstance first(folder.path());
    // Put there before the first start, as after a crash: the file exists but the lock is free.
    QVERIFY(makeStaleSocket(first.serverPath()));

    QSignalSpy asked(&first, &SingleInstance::activationRequested);
    // Getting the lock is what entitles this start to clear the old file. It has to do so, because
    // a name that is taken cannot be bound again.
    QVERIFY(first.acquire());
    SingleInstance later(folder.path());
    QVERIFY(!later.acquire());
    // A delivered request shows that a live socket now stands at that path, which the mere
    // existence of the file would not.
    QVERIFY(later.notifyFirstInstance());
    QVERIFY(asked.wait(kWaitMs));
}

void TestSingleInstance::staleSocketIsKeptWhileTheLockIsHeld()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    SingleInstance later(folder.path());
    ForeignLock starting(later.lockFilePath());
    QVERIFY(starting.isHeld());
    // The holder may be about to put its own socket here; only it may clear
    // the name.
    QVERIFY(makeStaleSocket(later.serverPath()));
    // The path looks the same after a replacement, so the inode number is kept for comparison.
    const ino_t before = inodeOf(later.serverPath());
    QVERIFY(before != 0);

    QVERIFY(!later.acquire());
    QCOMPARE(inodeOf(later.serverPath()), before);
}

void TestSingleInstance::childrenDoNotInheritTheLock()
{
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    if (sleep.isEmpty())
        TAROVEL_SKIP_OR_FAIL("no sleep program");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());

    // A child outlives the instance that started it, as a proxy core or a
    // web engine process can after a crash.
    Program child;
    {
        SingleInstance first(folder.path());
        QVERIFY(first.acquire());
        // Thirty seconds is longer than the test needs, and Program ends the child when the test
        // is over.
        child.start(sleep, {QStringLiteral("30")}, QProcessEnvironment::systemEnvironment());
        QVERIFY(child.process().waitForStarted(kWaitMs));
    }
    // The child must still be alive here. If it had already ended, a free lock would say nothing
    // about inheritance.
    QCOMPARE(child.process().state(), QProcess::Running);

    SingleInstance next(folder.path());
    // An inherited descriptor would refer to the same opened file and keep the flock lock after
    // the first instance had closed its own, so this start would be refused.
    QVERIFY(next.acquire());
}

void TestSingleInstance::runtimeFolderAndLockArePrivate_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("lockMode");

    // -1: does not exist before the start.
    QTest::newRow("folder made, parents too") << QStringLiteral("run/user/1000") << -1 << -1;
    // The first instance has to tighten what it finds: 0755 on the folder must end as 0700, and in
    // the next row 0666 on the lock file must end as 0600.
    QTest::newRow("open folder closed") << QStringLiteral("run") << 0755 << -1;
    QTest::newRow("open lock file closed") << QStringLiteral("run") << 0700 << 0666;
}

void TestSingleInstance::runtimeFolderAndLockArePrivate()
{
    QFETCH(QString, folder);
    QFETCH(int, folderMode);
    QFETCH(int, lockMode);

    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QString path = base.filePath(folder);
    // Made before the folder exists, since the object only has to name its paths until acquire()
    // is called.
    SingleInstance first(path);
    if (folderMode >= 0) {
        QVERIFY(QDir().mkpath(path));
        // Set explicitly, because the mode that mkpath gives depends on the umask of whoever runs
        // the tests.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(folderMode)), 0);
    }
    if (lockMode >= 0) {
        QFile lock(first.lockFilePath());
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.close();
        // The umask would usually strip the write bits for others from a new file, so the open
        // mode is forced here as well.
        QCOMPARE(::chmod(QFile::encodeName(first.lockFilePath()).constData(), mode_t(lockMode)), 0);
    }

    QVERIFY(first.acquire());
    QCOMPARE(modeOf(path), mode_t(0700));
    QCOMPARE(modeOf(first.lockFilePath()), mode_t(0600));
    const QFileInfo server(first.serverPath());
    QVERIFY(server.exists());
    // Only the bits for group and others matter for the socket. The check above that it exists is
    // needed, because modeOf also gives 0 for a file that is not there.
    QCOMPARE(modeOf(first.serverPath()) & 0077, mode_t(0));
}

void TestSingleInstance::noLockRunsAsTheFirst_data()
{
    QTest::addColumn<QString>("kind");

    QTest::newRow("runtime folder is a file") << QStringLiteral("file");
    QTest::newRow("runtime folder of another user") << QStringLiteral("foreign");
    QTest::newRow("lock file is a link") << QStringLiteral("link");
}

void TestSingleInstance::noLockRunsAsTheFirst()
{
    QFETCH(QString, kind);

    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QString path = base.filePath(QStringLiteral("run"));
    const QString target = base.filePath(QStringLiteral("elsewhere"));
    if (kind == QLatin1String("file")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (kind == QLatin1String("foreign")) {
        // Only root may give a folder away, so other users cannot set this case up.
        if (::geteuid() != 0)
            TAROVEL_SKIP_OR_FAIL("needs root to give a folder to another user");
        QVERIFY(QDir().mkpath(path));
        // Root could still write in this folder, so turning it down has to come from looking at
        // the owner and not from a failed open.
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    } else {
        QVERIFY(QDir().mkpath(path));
        // The target does not exist, so opening the lock through this link with O_CREAT would
        // create it. The last check of the test looks for exactly that.
        QVERIFY(QFile::link(target, path + QStringLiteral("/TarovelPanel.lock")));
    }

    // Both starts say why they run without the lock, twice each.
    for (int i = 0; i < 4; ++i)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^(runtime folder|lock file|no single)")));

    // Neither start can tell the other apart, so both run.
    SingleInstance first(path);
    SingleInstance second(path);
    // Having no usable lock does not keep the program from starting: acquire() answers true, as it
    // does for a first instance.
    QVERIFY(first.acquire());
    QVERIFY(second.acquire());
    // Without the lock neither start may claim the socket's name, so no file appears there.
    QVERIFY(!QFileInfo::exists(first.serverPath()));
    QVERIFY(!QFileInfo::exists(target));
}

void TestSingleInstance::bringToFrontKeepsMaximised_data()
{
    QTest::addColumn<bool>("shown");
    QTest::addColumn<Qt::WindowStates>("before");
    QTest::addColumn<Qt::WindowStates>("after");

    // Only the minimised flag may go. Maximised and minimised together become maximised alone, so
    // the window does not come back at its normal size.
    QTest::newRow("minimised from maximised")
        << true << Qt::WindowStates(Qt::WindowMaximized | Qt::WindowMinimized) << Qt::WindowStates(Qt::WindowMaximized);
    QTest::newRow("minimised") << true << Qt::WindowStates(Qt::WindowMinimized) << Qt::WindowStates(Qt::WindowNoState);
    QTest::newRow("maximised") << true << Qt::WindowStates(Qt::WindowMaximized) << Qt::WindowStates(Qt::WindowMaximized);
    QTest::newRow("normal") << true << Qt::WindowStates(Qt::WindowNoState) << Qt::WindowStates(Qt::WindowNoState);
    // Here bringToFront must leave the window hidden, not show it early.
    QTest::newRow("not shown yet") << false << Qt::WindowStates(Qt::WindowNoState) << Qt::WindowStates(Qt::WindowNoState);
}

void TestSingleInstance::bringToFrontKeepsMaximised()
{
    QFETCH(bool, shown);
    QFETCH(Qt::WindowStates, before);
    QFETCH(Qt::WindowStates, after);

    QWidget window;
    window.resize(400, 300);
    if (shown) {
        window.show();
        // The state is set only once the window is really on screen, so the change applies to a
        // live window.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    window.setWindowState(before);

    // The offscreen platform prints this warning when a window is raised. It is announced only
    // where it will come, because Qt Test fails a test whose announced message never appears.
    if (shown && QGuiApplication::platformName() == QLatin1String("offscreen"))
        QTest::ignoreMessage(QtWarningMsg, "This plugin does not support raise()");
    SingleInstance::bringToFront(window);
    QCOMPARE(window.windowState(), after);
    QCOMPARE(window.isVisible(), shown);
}

void TestSingleInstance::realProgramSecondStartExits()
{
    const QString program = panelProgram();
    if (!QFileInfo::exists(program))
        TAROVEL_SKIP_OR_FAIL("TarovelPanel is not built");
    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QProcessEnvironment environment = panelEnvironment(base.path());
    // This object never calls acquire() and serves only to work out the path. The folder name must
    // stay the one that panelEnvironment puts in XDG_RUNTIME_DIR.
    const QString serverPath = SingleInstance(base.filePath(QStringLiteral("runtime"))).serverPath();

    Program first;
    first.start(program, {}, environment);
    QVERIFY(first.process().waitForStarted(kWaitMs));
    // The socket file is the sign that the first start has got as far as its server. The wait also
    // ends if the program stops, so a crash shows at once and with its output, not after twenty
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(serverPath) || first.process().state() != QProcess::Running, 20000);
    QVERIFY2(first.process().state() == QProcess::Running, first.process().readAll().constData());

    Program second;
    QElapsedTimer clock;
    clock.start();
    second.start(program, {}, environment);
    // Both starts get the same environment and so the same runtime folder, which is what makes
    // this one a later start.
    QVERIFY(second.process().waitForFinished(kWaitMs));
    QVERIFY2(second.process().exitStatus() == QProcess::NormalExit && second.process().exitCode() == 0,
             second.process().readAll().constData());
    QVERIFY(clock.elapsed() < kWaitMs);

    // The later start left the first one and its socket alone.
    QTest::qWait(300);
    // Checked after a pause, so that harm done by the second start on its way out has time to
    // show.
    QCOMPARE(first.process().state(), QProcess::Running);
    QVERIFY(QFileInfo::exists(serverPath));
}

void TestSingleInstance::realProgramUnderWindowManager()
{
    const QString program = panelProgram();
    if (!QFileInfo::exists(program))
        TAROVEL_SKIP_OR_FAIL("TarovelPanel is not built");
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
    if (xvfb.isEmpty() || openbox.isEmpty() || xdotool.isEmpty() || xprop.isEmpty())
        TAROVEL_SKIP_OR_FAIL("needs Xvfb, openbox, xdotool and xprop");

    QTemporaryDir base;
    QVERIFY(base.isValid());

    // Xvfb picks a free display and writes its number once it accepts clients.
    Program server;
    // The display number is read from standard output, so error messages must not be mixed into
    // it. This program is declared before those that draw on its display and is therefore stopped
    // last.
    server.process().setProcessChannelMode(QProcess::SeparateChannels);
    server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("1600x1000x24")},
                 QProcessEnvironment::systemEnvironment());
    QVERIFY(server.process().waitForStarted(kWaitMs));
    // Also stops waiting when the server has ended. The line read below is then empty and the
    // check prints the server's errors.
    QTRY_VERIFY_WITH_TIMEOUT(server.process().canReadLine() || server.process().state() != QProcess::Running, 10000);
    const QByteArray number = server.process().readLine().trimmed();
    QVERIFY2(!number.isEmpty(), server.process().readAllStandardError().constData());
    const QString display = QStringLiteral(":") + QString::fromLatin1(number);

    QProcessEnvironment environment = panelEnvironment(base.path());
    // Points the programs at the new display: an answer of 99 becomes :99. The platform is set to
    // xcb in case the tests themselves run offscreen, and XAUTHORITY goes because it belongs to
    // the outer session.
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("XAUTHORITY"));

    // Returns what the tool printed and ignores its exit code. A tool that fails or is killed
    // after the time limit usually gives an empty text, which the callers take as not ready or not
    // found.
    auto run = [&](const QString &tool, const QStringList &arguments) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(tool, arguments);
        if (!process.waitForFinished(kWaitMs)) {
            process.kill();
            process.waitForFinished();
        }
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    };
    // Lists the ids of the windows on screen whose whole title matches. The search takes a regular
    // expression, hence the ^ and $ around the title, and it prints one id to a line.
    auto visibleWindows = [&] {
        const QString found = run(xdotool, {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                            QStringLiteral("--name"), QLatin1Char('^') + kWindowTitle + u'$'});
        // Skipping empty parts gives an empty list when nothing is found, instead of a list with
        // one empty id.
        return found.split(u'\n', Qt::SkipEmptyParts);
    };

    Program manager;
    manager.start(openbox, {QStringLiteral("--sm-disable")}, environment);
    QVERIFY(manager.process().waitForStarted(kWaitMs));
    // A window manager that follows the EWMH standard sets this property on the root window once
    // it is running. Minimising and activating windows need it, so the program starts only
    // afterwards.
    QTRY_VERIFY_WITH_TIMEOUT(run(xprop, {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                                 .contains(QLatin1String("window id")),
                             10000);

    Program first;
    first.start(program, {}, environment);
    QVERIFY(first.process().waitForStarted(kWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(visibleWindows().size() == 1 || first.process().state() != QProcess::Running, 30000);
    QVERIFY2(first.process().state() == QProcess::Running, first.process().readAll().constData());
    // The search runs a second time here, and value(0) gives an empty text rather than failing if
    // the window has gone in between.
    const QString window = visibleWindows().value(0);
    QVERIFY(!window.isEmpty());

    run(xdotool, {QStringLiteral("windowminimize"), window});
    // The window manager takes a minimised window off the screen, so it drops out of the search
    // for visible ones.
    QTRY_VERIFY_WITH_TIMEOUT(visibleWindows().isEmpty(), kWaitMs);

    Program second;
    second.start(program, {}, environment);
    QVERIFY(second.process().waitForFinished(kWaitMs));
    QVERIFY2(second.process().exitStatus() == QProcess::NormalExit && second.process().exitCode() == 0,
             second.process().readAll().constData());

    // Back on screen, in front and active, and still the only such window.
    QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(), QStringList{window}, kWaitMs);
    // The id was noted before minimising, so this is the first program's own window and not a new
    // one with the same title.
    QTRY_COMPARE_WITH_TIMEOUT(run(xdotool, {QStringLiteral("getactivewindow")}), window, kWaitMs);
    QCOMPARE(first.process().state(), QProcess::Running);
}

// Builds a full GUI application, which the QWidget in bringToFrontKeepsMaximised needs, so even
// the tests without windows require a Qt platform to run on.
QTEST_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
