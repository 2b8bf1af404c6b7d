/*
 * Checks SettingsStore over three kinds of backend: the real system keyring, a memory store that
 * counts calls and can fail chosen keys, and a store that holds its answers at a gate. Between
 * them they cover stored values, the install identifier and its sharing between callers, the
 * deletion of the access token, and calls that outlive the store. The store's calls are
 * coroutines, which the tests drive to their end with testsupport::await. The keyring is probed
 * first, so an unusable one is reported once with its reason.
 */
#include "client/core/api_error.h"
#include "client/core/keychain_backend.h"
#include "client/core/secure_store_backend.h"
#include "client/core/settings_store.h"
#include "tests/support/await_task.h"
#include "tests/support/gate.h"
#include "tests/support/memory_secure_store.h"

#include <QCoroTask>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QTest>

using namespace tarovel;
using testsupport::MemorySecureStore;

namespace {
// Lets a data row name the store call to make; runStoreCall turns the value into the real call.
enum class StoreCall { readToken, saveToken, installId };
} // namespace

// This specialises a Qt template and so must stand at global scope, which is why the anonymous
// namespace closes before it and opens again after it.
Q_DECLARE_METATYPE(StoreCall)

namespace {

QString uniqueService()
{
    // The process id keeps test processes running at the same time from touching each other's
    // keyring entries.
    return QStringLiteral("TarovelPanelTest-%1").arg(QCoreApplication::applicationPid());
}

// The memory pointer does not own anything: the backend was handed to the store, so the pointer is
// good only while the store lives.
struct MemoryStore
{
    MemorySecureStore *memory;
    std::unique_ptr<SettingsStore> store;
};

MemoryStore makeMemoryStore()
{
    auto backend = std::make_unique<MemorySecureStore>();
    // Taken before the move, since the unique_ptr is null afterwards.
    auto *memory = backend.get();
    return {memory, std::make_unique<SettingsStore>(std::move(backend))};
}

// Holds every answer at the gate. Past the wait only the frame's own copies
// are used, so it may outlive the store that owns it.
class GatedSecureStore : public SecureStoreBackend
{
public:
    explicit GatedSecureStore(testsupport::Gate &gate) : m_gate(gate) {}

    QCoro::Task<std::optional<QString>> read(QString) override { return nothingAfter(m_gate); }
    QCoro::Task<> write(QString, QString) override { return m_gate.pass(); }
    QCoro::Task<> remove(QString) override { return m_gate.pass(); }

private:
    // Being static, it keeps no this pointer in its coroutine frame, only a reference to the gate.
    // The gate itself must therefore outlive every pending call.
    static QCoro::Task<std::optional<QString>> nothingAfter(testsupport::Gate &gate)
    {
        co_await gate.pass();
        co_return std::nullopt;
    }

    testsupport::Gate &m_gate;
};

// Awaits the call to its end; holds nothing of the store past its start.
QCoro::Task<> runStoreCall(SettingsStore &store, StoreCall call)
{
    // Results are dropped; callers only learn whether the call finished or threw.
    switch (call) {
    case StoreCall::readToken:
        co_await store.readAccessToken();
        break;
    case StoreCall::saveToken:
        co_await store.saveAccessToken(QStringLiteral("tok"));
        break;
    case StoreCall::installId:
        co_await store.installId();
        break;
    }
}

} // namespace

class TestSettingsStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        try {
            // A missing entry is no error, it reads as nullopt. An exception here means that the
            // keyring itself cannot be used.
            testsupport::await(KeychainBackend(uniqueService()).read(QStringLiteral("probe")));
        } catch (const LocalError &e) {
            QFAIL(qPrintable(QStringLiteral("no usable secure store (run the tests through scripts/test): ")
                             + e.reason()));
        }
    }

    // The real secure store: gnome-keyring in the test's own D-Bus session.
    void keyringRoundTrip()
    {
        KeychainBackend backend(uniqueService());
        // Clears the entry first, so that something left by an aborted run cannot upset the check
        // for an absent value.
        testsupport::await(backend.remove(QStringLiteral("theme_mode")));
        QCOMPARE(testsupport::await(backend.read(QStringLiteral("theme_mode"))), std::nullopt);

        testsupport::await(backend.write(QStringLiteral("theme_mode"), QStringLiteral("dark")));
        QCOMPARE(testsupport::await(backend.read(QStringLiteral("theme_mode"))), QStringLiteral("dark"));

        // Holds Persian letters and digits and a zero-width non-joiner (U+200C), which a wrong
        // text encoding or a clean-up of invisible characters would lose.
        const QString persian = QStringLiteral("تارول \u200c ۱۲۳");
        testsupport::await(backend.write(QStringLiteral("theme_mode"), persian));
        QCOMPARE(testsupport::await(backend.read(QStringLiteral("theme_mode"))), persian);

        testsupport::await(backend.remove(QStringLiteral("theme_mode")));
        QCOMPARE(testsupport::await(backend.read(QStringLiteral("theme_mode"))), std::nullopt);
        // Deleting what is not there is not a failure.
        testsupport::await(backend.remove(QStringLiteral("theme_mode")));
    }

    void keyringKeepsInstallIdAcrossRuns()
    {
        const QString service = uniqueService() + QStringLiteral("-id");
        QString first;
        {
            // The inner block destroys this store, and any identifier it cached, so the second
            // store can only get the same value from the keyring.
            SettingsStore store(std::make_unique<KeychainBackend>(service));
            first = testsupport::await(store.installId());
        }
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(first).hasMatch());
        SettingsStore again(std::make_unique<KeychainBackend>(service));
        QCOMPARE(testsupport::await(again.installId()), first);
        // Removes the entry, which would otherwise stay in the keyring after the test process
        // ends.
        testsupport::await(KeychainBackend(service).remove(SettingsKeys::installId));
    }

    void storedInstallId_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("kept");
        QTest::newRow("32 hex") << QStringLiteral("0123456789abcdef0123456789abcdef") << true;
        // Generated identifiers are lowercase hex, but a stored one need not be: this text has 32
        // printable ASCII characters and is kept.
        QTest::newRow("32 arbitrary printable") << QStringLiteral("ZZZZ-not-hex-but-32-characters!!") << true;
        QTest::newRow("31 characters") << QString(31, QLatin1Char('a')) << false;
        QTest::newRow("33 characters") << QString(33, QLatin1Char('a')) << false;
        // 31 letters and the line break make 32, so the length is right and only a check of the
        // characters can refuse it. The next row does the same with a non-ASCII letter.
        QTest::newRow("32 with a line break") << (QString(31, QLatin1Char('a')) + QLatin1Char('\n')) << false;
        QTest::newRow("32 with a non-ASCII letter") << (QString(31, QLatin1Char('a')) + QStringLiteral("ت")) << false;
        QTest::newRow("empty") << QString() << false;
    }

    void storedInstallId()
    {
        QFETCH(QString, stored);
        QFETCH(bool, kept);
        auto [memory, store] = makeMemoryStore();
        // Put straight into the map, not through the store, so the write counter still stands at
        // zero and any later write is the store's own.
        memory->values.insert(SettingsKeys::installId, stored);

        const QString id = testsupport::await(store->installId());
        if (kept) {
            QCOMPARE(id, stored);
            QCOMPARE(memory->writes.value(SettingsKeys::installId), 0);
        } else {
            QVERIFY(SettingsStore::isUsableInstallId(id));
            QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(id).hasMatch());
            // A replacement must also be saved, once, or the next run would make yet another
            // identifier.
            QCOMPARE(memory->values.value(SettingsKeys::installId), id);
            QCOMPARE(memory->writes.value(SettingsKeys::installId), 1);
        }
    }

    void concurrentCallersShareOneIdentifier()
    {
        auto [memory, store] = makeMemoryStore();
        // The delay keeps the first call waiting for its read when the second one starts, so the
        // two really overlap.
        memory->delayMs = 30;
        auto a = store->installId();
        auto b = store->installId();
        const QString first = testsupport::await(std::move(a));
        const QString second = testsupport::await(std::move(b));
        QCOMPARE(first, second);
        // One read and one write for two callers show that the second joined the computation
        // already running. Two separate ones could save different identifiers.
        QCOMPARE(memory->writes.value(SettingsKeys::installId), 1);
        QCOMPARE(memory->reads.value(SettingsKeys::installId), 1);
        // Cached for the life of the process.
        QCOMPARE(testsupport::await(store->installId()), first);
        QCOMPARE(memory->reads.value(SettingsKeys::installId), 1);
    }

    void failedComputationIsNotKept()
    {
        auto [memory, store] = makeMemoryStore();
        memory->delayMs = 10;
        memory->failRead.insert(SettingsKeys::installId);
        auto a = store->installId();
        auto b = store->installId();
        // The callers share the failure as well as the work: both must see the exception.
        QVERIFY_THROWS_EXCEPTION(LocalError, testsupport::await(std::move(a)));
        QVERIFY_THROWS_EXCEPTION(LocalError, testsupport::await(std::move(b)));
        // No identifier is made when the read failed.
        QCOMPARE(memory->writes.value(SettingsKeys::installId), 0);

        memory->failRead.clear();
        const QString id = testsupport::await(store->installId());
        QVERIFY(SettingsStore::isUsableInstallId(id));
        // One read shared by the two failed calls plus one for this call makes 2. A failure kept
        // in the cache would leave the count at 1.
        QCOMPARE(memory->reads.value(SettingsKeys::installId), 2);
    }

    void generatedIdentifiersDiffer()
    {
        const QString a = SettingsStore::generateInstallId();
        QCOMPARE(a.size(), 32);
        QVERIFY(a != SettingsStore::generateInstallId());
    }

    void refusedTokenDeleteStillDropsTheToken()
    {
        auto [memory, store] = makeMemoryStore();
        testsupport::await(store->saveAccessToken(QStringLiteral("secret-token")));
        // Only removal is refused at first, so the store can still write over the token. The
        // caller gets the error all the same.
        memory->failRemove.insert(SettingsKeys::accessToken);

        QVERIFY_THROWS_EXCEPTION(LocalError, testsupport::await(store->deleteAccessToken()));
        // Overwritten with the empty text, which reads as no token...
        QCOMPARE(memory->values.value(SettingsKeys::accessToken), QString());
        QCOMPARE(testsupport::await(store->readAccessToken()), std::nullopt);

        // ...and even a store that refuses both leaves this run without one.
        memory->values.insert(SettingsKeys::accessToken, QStringLiteral("secret-token"));
        // With the token put back and writing refused too, the secret stays in the backend. The
        // read below must still find none, so the store has to remember the deletion itself.
        memory->failWrite.insert(SettingsKeys::accessToken);
        QVERIFY_THROWS_EXCEPTION(LocalError, testsupport::await(store->deleteAccessToken()));
        QCOMPARE(testsupport::await(store->readAccessToken()), std::nullopt);

        // A new sign-in brings a token back.
        memory->failWrite.clear();
        // A successful save ends that state, and reads return the stored token again.
        testsupport::await(store->saveAccessToken(QStringLiteral("next")));
        QCOMPARE(testsupport::await(store->readAccessToken()), QStringLiteral("next"));
    }

    void storeGoneBeforeTheAnswer_data()
    {
        QTest::addColumn<StoreCall>("call");
        QTest::addColumn<bool>("fails");
        QTest::newRow("token read") << StoreCall::readToken << false;
        QTest::newRow("token save") << StoreCall::saveToken << false;
        // Nothing stored yet: a new identifier would need the store that went.
        QTest::newRow("install id") << StoreCall::installId << true;
    }

    // The store goes while its backend holds the answer, which then arrives.
    void storeGoneBeforeTheAnswer()
    {
        QFETCH(StoreCall, call);
        QFETCH(bool, fails);
        // Declared before the store and the task, so it is destroyed after both; each may still
        // refer to it.
        testsupport::Gate gate;
        auto store = std::make_unique<SettingsStore>(std::make_unique<GatedSecureStore>(gate));
        // A QCoro task starts running when it is called, so it is already waiting at the gate
        // before anything awaits it. The count of 1 confirms that the answer is pending when the
        // store goes.
        QCoro::Task<> running = runStoreCall(*store, call);
        QCOMPARE(gate.waiting, 1);
        store.reset();
        gate.open();
        // Reading or saving a token can finish without the store. The identifier call finds
        // nothing stored and must report a LocalError, not touch the destroyed object.
        if (fails)
            QVERIFY_THROWS_EXCEPTION(LocalError, testsupport::await(std::move(running)));
        else
            testsupport::await(std::move(running));
        QCOMPARE(gate.waiting, 0);
    }

    void storeFailuresReachTheCaller()
    {
        auto [memory, store] = makeMemoryStore();
        // Reads and writes fail independently, by key, so each check below meets exactly one
        // refused operation.
        memory->failRead.insert(SettingsKeys::themeMode);
        memory->failWrite.insert(SettingsKeys::proxyOn);
        QVERIFY_THROWS_EXCEPTION(LocalError, testsupport::await(store->read(SettingsKeys::themeMode)));
        QVERIFY_THROWS_EXCEPTION(LocalError, testsupport::await(store->write(SettingsKeys::proxyOn, QStringLiteral("1"))));
    }
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settings_store.moc"
