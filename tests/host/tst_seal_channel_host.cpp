/*
 * Drives a seal channel host from the client's side over an in-process messenger: the client asks
 * for a public key, a test sealer encrypts a link to it, and the host is asked to open the result.
 * SealFixture joins messenger, host and client over a key store, which is usually an in-memory one
 * whose delays, failures and counters steer and record the run. The table of open cases and the
 * test of two opens at once share one fixture, built in initTestCase and dropped in
 * cleanupTestCase. One test goes to the platform's secure store instead and clears its entry
 * before and after.
 */
#include "engine/binary_reply.h"
#include "engine/channels.h"
#include "engine/local_messenger.h"
#include "engine/method_call.h"
#include "engine/method_channel.h"
#include "engine/method_result.h"
#include "engine/standard_codec.h"
#include "host/platform/device_key_in_store.h"
#include "host/platform/device_key_store.h"
#include "host/seal_channel_host.h"

#include "tests/support/await_task.h"
#include "tests/support/memory_key_store.h"
#include "tests/support/test_sealer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <qt6keychain/keychain.h>

#include <memory>
#include <optional>

using engine::MethodChannel;
using engine::MethodResponse;
using host::DeviceKeyStore;
using host::SealChannelHost;
using testsupport::TestSealer;

namespace seal = engine::channels::seal;

using testsupport::MemoryKeyStore;

namespace {

// Records the one answer a handler gives, and whether it came at once.
class RecordingReply : public engine::BinaryReply
{
public:
    // Holds a reference to the caller's optional, which must therefore outlive the reply. In
    // return the answer can still be read once the MethodResult that owned this object is gone.
    explicit RecordingReply(std::optional<QByteArray> &sent) : m_sent(sent) {}
    void send(const QByteArray &reply) override
    {
        // Only the first answer is kept, so a later one cannot replace what the test looks at.
        if (!m_sent)
            m_sent = reply;
    }
    // Asks whether something was recorded, not what: an empty byte array counts as an answer too.
    bool isAnswered() const override { return m_sent.has_value(); }

private:
    std::optional<QByteArray> &m_sent;
};

// The client's end of the seal channel against one host over a store.
struct SealFixture
{
    // The store stays with the caller. Tests declare it before the fixture, so it is still there
    // while the host is torn down.
    explicit SealFixture(DeviceKeyStore &store)
        : host(std::make_unique<SealChannelHost>(messenger.hostEnd(), store)),
          client(messenger.clientEnd(), engine::channels::kSeal)
    {
    }

    // Takes a key that the fixture does not own, so a test can drop the host and give the same key
    // to the next one.
    explicit SealFixture(host::DeviceKey &key)
        : host(std::make_unique<SealChannelHost>(messenger.hostEnd(), key)),
          client(messenger.clientEnd(), engine::channels::kSeal)
    {
    }

    MethodResponse call(const QString &method, const QVariant &arguments = {})
    {
        // Waits for the answer before returning, so calls made this way never overlap. Tests that
        // need several calls in flight use client.invokeMethod directly.
        return testsupport::await(client.invokeMethod(method, arguments));
    }

    QString publicKey()
    {
        const MethodResponse response = call(seal::kPublicKey);
        // An error and a value of another type both come back as an empty string, so callers have
        // one thing to check.
        if (!response.isSuccess() || response.value().typeId() != QMetaType::QString)
            return {};
        return response.value().toString();
    }

    // Must stay the first member: host and client are built from its two ends, and members are
    // destroyed in reverse order, so it also outlives them.
    engine::LocalMessenger messenger;
    // Held by pointer so a test can destroy the host while the client and messenger live on, and
    // put another in its place.
    std::unique_ptr<SealChannelHost> host;
    MethodChannel client;
};

// The call's map as the client builds it: the sealed entries, and the
// additional data from the id it asked for.
QVariantMap openArguments(const QJsonObject &sealed, const QString &proxyId)
{
    // An entry absent from the sealed object turns into an empty string here, not into a missing
    // key. Cases that need an entry to be missing remove it from the returned map.
    return {
        {QStringLiteral("key"), sealed.value(QStringLiteral("key")).toString()},
        {QStringLiteral("iv"), sealed.value(QStringLiteral("iv")).toString()},
        {QStringLiteral("data"), sealed.value(QStringLiteral("data")).toString()},
        {QStringLiteral("aad"), TestSealer::additionalData(proxyId)},
    };
}

// Flips the lowest bit of one decoded byte and encodes again. The text stays valid base64 of the
// same length, so the host has to notice the changed content and not a broken encoding. The index
// must fall inside the decoded bytes.
QString flipByte(const QString &base64, qsizetype index)
{
    QByteArray bytes = QByteArray::fromBase64(base64.toLatin1());
    // Negative indexes count from the end: with 40 bytes, -1 becomes 39, the last byte.
    if (index < 0)
        index += bytes.size();
    bytes[index] = char(bytes[index] ^ 0x01);
    return QString::fromLatin1(bytes.toBase64());
}

// Gives the public half of a fresh key in the same base64 DER form the host uses. The private half
// is freed here, so nothing can open what is sealed to the result.
QString otherDevicePublicKey()
{
    EVP_PKEY *key = EVP_RSA_gen(2048);
    unsigned char *der = nullptr;
    // As der starts out null, i2d_PUBKEY allocates the buffer itself, which is why OPENSSL_free
    // releases it below. A negative size on failure is raised to 0, so the function then returns
    // an empty string.
    const int size = key ? i2d_PUBKEY(key, &der) : 0;
    const QByteArray bytes(reinterpret_cast<const char *>(der), qMax(size, 0));
    // The QByteArray has its own copy by now. Both frees accept null, so the failure path needs no
    // branch.
    OPENSSL_free(der);
    EVP_PKEY_free(key);
    return QString::fromLatin1(bytes.toBase64());
}

// Every refused open or key request must look the same: the code, an empty message and null
// details, with no hint of the cause. A failed check returns from this helper only, so the test is
// marked as failed but its next lines still run.
void expectSeal(const MethodResponse &response)
{
    QVERIFY(response.isError());
    QCOMPARE(response.errorCode(), QStringLiteral("seal"));
    QVERIFY(response.errorMessage().isEmpty());
    QVERIFY(response.errorDetails().isNull());
}

QString uniqueService()
{
    // The process id keeps test runs going on at the same time off each other's entries. Process
    // 4711 uses TarovelPanelTest-Seal-4711 throughout, so the clean-up finds what the test stored.
    return QStringLiteral("TarovelPanelTest-Seal-%1").arg(QCoreApplication::applicationPid());
}

// Removes what a keyring test stored, whatever became of the test.
void deleteKeyringEntry(const QString &service)
{
    // Lives on the heap because it deletes itself once it has finished.
    auto *job = new QKeychain::DeletePasswordJob(service);
    job->setAutoDelete(true);
    // Without a usable keyring the job then fails, rather than turning to unencrypted storage.
    job->setInsecureFallback(false);
    job->setKey(DeviceKeyStore::kKeyName);
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    // Ends the wait after ten seconds if the keyring does not answer. The outcome is not looked
    // at, because having no entry to delete is normal when this runs at the start of a test.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    job->start();
    loop.exec();
}

// The part after # is not ASCII, so comparing the opened text also shows that UTF-8 survives
// sealing, opening and the channel.
const QByteArray kLink = QStringLiteral("vless://5b3c@edge.example:443?security=tls#سرور ۱").toUtf8();

} // namespace

// Qt Test runs the private slots in the order of declaration. A slot ending in _data fills the
// table for its namesake, while initTestCase and cleanupTestCase run once around all the others,
// wherever they stand.
class TestSealChannelHost : public QObject
{
    Q_OBJECT

private slots:
    void publicKeyIsTheDerSubjectPublicKeyInfoOfAnRsa2048Key()
    {
        MemoryKeyStore store;
        SealFixture seal(store);
        const QString publicKey = seal.publicKey();

        // This form of a 2048-bit RSA key takes 294 bytes of DER: 98 groups of three bytes, so 98
        // * 4 = 392 base64 characters and no padding.
        QCOMPARE(publicKey.size(), 392);
        QVERIFY(publicKey.startsWith(QStringLiteral("MIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEA")));
        QVERIFY(publicKey.endsWith(QStringLiteral("IDAQAB")));
        const QByteArray der = QByteArray::fromBase64(publicKey.toLatin1());
        // The d2i functions move the pointer they are given past what they read, so they get a
        // pointer of their own.
        const auto *in = reinterpret_cast<const unsigned char *>(der.constData());
        EVP_PKEY *key = d2i_PUBKEY(nullptr, &in, long(der.size()));
        QVERIFY(key);
        // The result is kept in a bool so the key can be freed first: a failing QVERIFY returns
        // from the test and would skip the free.
        const bool rsa2048 = EVP_PKEY_is_a(key, "RSA") && EVP_PKEY_get_bits(key) == 2048;
        EVP_PKEY_free(key);
        QVERIFY(rsa2048);

        // Kept as PKCS#8, and asked for again rather than made again.
        QVERIFY(store.key);
        const auto *stored = reinterpret_cast<const unsigned char *>(store.key->constData());
        PKCS8_PRIV_KEY_INFO *info = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &stored, long(store.key->size()));
        QVERIFY(info);
        PKCS8_PRIV_KEY_INFO_free(info);
        QCOMPARE(seal.publicKey(), publicKey);
        QCOMPARE(store.writes, 1);
    }

    void concurrentFirstCallsShareOneNewKey()
    {
        MemoryKeyStore store;
        // Holds the store's answer back, so no key exists yet when the second and third calls
        // arrive.
        store.delayMs = 20;
        SealFixture seal(store);
        // Tasks start at once, so all three calls are out before any answer.
        auto first = seal.client.invokeMethod(seal::kPublicKey);
        auto second = seal.client.invokeMethod(seal::kPublicKey);
        auto third = seal.client.invokeMethod(seal::kPublicKey);
        const MethodResponse a = testsupport::await(std::move(first));
        const MethodResponse b = testsupport::await(std::move(second));
        const MethodResponse c = testsupport::await(std::move(third));

        QVERIFY(a.isSuccess());
        QVERIFY(!a.value().toString().isEmpty());
        QCOMPARE(b.value(), a.value());
        QCOMPARE(c.value(), a.value());
        // Equal answers and a single write together rule out that a second key was made and stored
        // over the first.
        QCOMPARE(store.writes, 1);
    }

    void secondHostOverTheSameStoreFindsTheSameKey()
    {
        MemoryKeyStore store;
        QString publicKey;
        {
            // This host is gone at the end of the block, so the second one can get the key only
            // from the store.
            SealFixture first(store);
            publicKey = first.publicKey();
        }
        QVERIFY(!publicKey.isEmpty());
        // Uses the text the first host gave out. Opening the result through the second host shows
        // that the private half was kept as well, not just the same public text.
        const TestSealer sealer(publicKey);
        const QJsonObject sealed = sealer.seal(QStringLiteral("7"), kLink);

        SealFixture second(store);
        QCOMPARE(second.publicKey(), publicKey);
        const MethodResponse opened = second.call(seal::kOpen, openArguments(sealed, QStringLiteral("7")));
        QCOMPARE(opened.value().toString(), QString::fromUtf8(kLink));
        QCOMPARE(store.writes, 1);
    }

    void failedReadNeverMakesAKey()
    {
        MemoryKeyStore store;
        // A failed read does not say that there is no key. Storing a new one at this point could
        // replace a key to which links have already been sealed.
        store.failRead = true;
        SealFixture seal(store);
        expectSeal(seal.call(seal::kPublicKey));
        QCOMPARE(store.writes, 0);

        // Once the store answers again, the key is made.
        store.failRead = false;
        QVERIFY(!seal.publicKey().isEmpty());
        QCOMPARE(store.writes, 1);
    }

    void keyThatCannotBeStoredIsNotHandedOut()
    {
        MemoryKeyStore store;
        // A key handed out without being stored would be lost with the host, and whatever was
        // sealed to it could not be opened again.
        store.failWrite = true;
        SealFixture seal(store);
        expectSeal(seal.call(seal::kPublicKey));
        QVERIFY(!store.key);

        store.failWrite = false;
        // The failed write must not block the next try, and asking twice shows that the new key
        // then stays the same.
        const QString publicKey = seal.publicKey();
        QVERIFY(!publicKey.isEmpty());
        QCOMPARE(seal.publicKey(), publicKey);
    }

    void openNeverMakesAKey()
    {
        MemoryKeyStore store;
        SealFixture seal(store);
        const TestSealer sealer(otherDevicePublicKey());
        expectSeal(seal.call(seal::kOpen, openArguments(sealer.seal(QStringLiteral("7"), kLink), QStringLiteral("7"))));
        // The host did look for a key. On finding none it answers with the error, since a key made
        // now could not open something sealed earlier.
        QCOMPARE(store.reads, 1);
        QCOMPARE(store.writes, 0);
    }

    void open_data()
    {
        // Names the alteration that open() makes, and must match a text compared there: one that
        // matches nothing leaves the call as sealed.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("opens");

        QTest::newRow("as sealed") << QString() << true;
        // Sealing nothing is valid, so the answer has to be a success with an empty string, not an
        // error.
        QTest::newRow("empty link") << QStringLiteral("empty link") << true;
        QTest::newRow("one ciphertext byte changed") << QStringLiteral("data byte") << false;
        QTest::newRow("one tag byte changed") << QStringLiteral("tag byte") << false;
        QTest::newRow("one wrapped-key byte changed") << QStringLiteral("key byte") << false;
        QTest::newRow("aad of another server") << QStringLiteral("other aad") << false;
        QTest::newRow("aad missing") << QStringLiteral("aad missing") << false;
        QTest::newRow("16-byte nonce") << QStringLiteral("nonce 16") << false;
        QTest::newRow("31-byte content key") << QStringLiteral("content key 31") << false;
        QTest::newRow("sealed for another device") << QStringLiteral("other device") << false;
        // Sends fifteen bytes, too few to hold even the tag, so there is no ciphertext to split
        // off.
        QTest::newRow("data shorter than a tag") << QStringLiteral("short data") << false;
        QTest::newRow("data not base64") << QStringLiteral("bad base64") << false;
        QTest::newRow("key entry missing") << QStringLiteral("key missing") << false;
        QTest::newRow("data entry not a text") << QStringLiteral("data number") << false;
    }

    void open()
    {
        QFETCH(QString, change);
        QFETCH(bool, opens);

        // Asked for by the first row to run and kept for the rest, so the rows seal to one key.
        if (m_publicKey.isEmpty())
            m_publicKey = m_sharedSeal->publicKey();
        QVERIFY(!m_publicKey.isEmpty());
        const TestSealer sealer(m_publicKey);
        QVERIFY(sealer.isValid());

        const QString id = QStringLiteral("proxy-42");
        const QByteArray link = change == QLatin1String("empty link") ? QByteArray() : kLink;
        // The longer nonce goes in before sealing, not afterwards. Data and nonce then belong
        // together, and the length is all the host can object to.
        const int nonceSize = change == QLatin1String("nonce 16") ? 16 : TestSealer::kNonceSize;
        QJsonObject sealed = sealer.seal(id, link, nonceSize);
        QVERIFY(!sealed.isEmpty());
        // Well formed in every entry, with the right id and link, but wrapped for a key this host
        // does not have.
        if (change == QLatin1String("other device"))
            sealed = TestSealer(otherDevicePublicKey()).seal(id, link);
        QVariantMap arguments = openArguments(sealed, id);

        const QString data = arguments.value(QStringLiteral("data")).toString();
        // Each branch alters one entry of a call that would otherwise open, so a refusal can be
        // put down to that entry. The rows without a branch were settled while sealing. Index 100
        // is inside the wrapped key, which is 256 bytes long for RSA-2048.
        if (change == QLatin1String("data byte"))
            arguments[QStringLiteral("data")] = flipByte(data, 0);
        else if (change == QLatin1String("tag byte"))
            arguments[QStringLiteral("data")] = flipByte(data, -1);
        else if (change == QLatin1String("key byte"))
            arguments[QStringLiteral("key")] = flipByte(arguments.value(QStringLiteral("key")).toString(), 100);
        else if (change == QLatin1String("other aad"))
            arguments[QStringLiteral("aad")] = TestSealer::additionalData(QStringLiteral("proxy-43"));
        else if (change == QLatin1String("aad missing"))
            arguments.remove(QStringLiteral("aad"));
        else if (change == QLatin1String("content key 31"))
            arguments[QStringLiteral("key")] = sealer.wrap(QByteArray(31, 'k'));
        else if (change == QLatin1String("short data"))
            arguments[QStringLiteral("data")] = QString::fromLatin1(QByteArray(15, 'd').toBase64());
        else if (change == QLatin1String("bad base64"))
            arguments[QStringLiteral("data")] = QStringLiteral("not*base64!");
        else if (change == QLatin1String("key missing"))
            arguments.remove(QStringLiteral("key"));
        else if (change == QLatin1String("data number"))
            arguments[QStringLiteral("data")] = 42;

        const MethodResponse response = m_sharedSeal->call(seal::kOpen, arguments);
        if (opens) {
            QVERIFY(response.isSuccess());
            // Checked apart from the text, because toString() would also convert a byte array and
            // hide the wrong type.
            QCOMPARE(response.value().typeId(), int(QMetaType::QString));
            QCOMPARE(response.value().toString(), QString::fromUtf8(link));
        } else {
            expectSeal(response);
        }
    }

    void twoOpensAtOnceBothAnswer()
    {
        const QString publicKey = m_sharedSeal->publicKey();
        const TestSealer sealer(publicKey);
        // Different ids and different links make it visible if the two answers are swapped.
        const QByteArray otherLink = QByteArrayLiteral("vmess://eyJ2IjoiMiJ9");
        // Both calls go out before either is awaited, so the second does not wait for the first to
        // be answered.
        auto first = m_sharedSeal->client.invokeMethod(
            seal::kOpen, openArguments(sealer.seal(QStringLiteral("1"), kLink), QStringLiteral("1")));
        auto second = m_sharedSeal->client.invokeMethod(
            seal::kOpen, openArguments(sealer.seal(QStringLiteral("2"), otherLink), QStringLiteral("2")));
        QCOMPARE(testsupport::await(std::move(first)).value().toString(), QString::fromUtf8(kLink));
        QCOMPARE(testsupport::await(std::move(second)).value().toString(), QString::fromUtf8(otherLink));
    }

    void openWithoutAMapAnswersArgsAtOnce_data()
    {
        // A QVariant column lets each row carry another type, or no value at all.
        QTest::addColumn<QVariant>("argument");
        QTest::newRow("none") << QVariant();
        QTest::newRow("text") << QVariant(QStringLiteral("key"));
        QTest::newRow("list") << QVariant(QVariantList{QStringLiteral("key"), QStringLiteral("iv")});
        QTest::newRow("int") << QVariant(7);
    }

    void openWithoutAMapAnswersArgsAtOnce()
    {
        QFETCH(QVariant, argument);
        MemoryKeyStore store;
        engine::LocalMessenger messenger;
        SealChannelHost host(messenger.hostEnd(), store);

        std::optional<QByteArray> sent;
        // Calls the handler directly and looks at sent with no event loop run in between, so the
        // answer must have been given within the call itself.
        host.handleSealCall({QString(seal::kOpen), argument},
                            std::make_unique<engine::MethodResult>(std::make_unique<RecordingReply>(sent)));
        QVERIFY(sent);
        const auto decoded = engine::StandardCodec::decodeEnvelope(*sent);
        QVERIFY(decoded);
        QVERIFY(decoded.value().isError());
        QCOMPARE(decoded.value().errorCode(), QStringLiteral("args"));
        QVERIFY(decoded.value().errorMessage().isEmpty());
        QVERIFY(decoded.value().errorDetails().isNull());
        // The argument is refused before the host turns to the key.
        QCOMPARE(store.reads, 0);
    }

    void unknownMethodIsNotImplemented()
    {
        MemoryKeyStore store;
        SealFixture seal(store);
        QVERIFY(seal.call(QStringLiteral("PublicKey")).isNotImplemented());
        QVERIFY(seal.call(QStringLiteral("close")).isNotImplemented());
    }

    // The caller is still answered, by the channel layer, and nothing that
    // was in flight finds the host afterwards.
    void hostGoneBeforeTheAnswer_data()
    {
        QTest::addColumn<bool>("whileMakingTheKey");
        QTest::newRow("waiting for the store") << false;
        QTest::newRow("waiting for the key to be made") << true;
    }

    void hostGoneBeforeTheAnswer()
    {
        QFETCH(bool, whileMakingTheKey);
        MemoryKeyStore store;
        // The rows drop the host at different points. With 100 ms of delay, reads reaches 1 while
        // the store still owes its answer. With no delay, the test waits until the read has been
        // answered, so the host goes while the key is being made.
        store.delayMs = whileMakingTheKey ? 0 : 100;
        SealFixture seal(store);
        std::optional<MethodResponse> response;
        // Uses a callback instead of await, so the test can go on and destroy the host while the
        // call is open.
        seal.client.invokeMethod(seal::kPublicKey, {}, [&](const MethodResponse &r) { response = r; });
        if (whileMakingTheKey)
            QTRY_COMPARE(store.answeredReads, 1);
        else
            QTRY_COMPARE(store.reads, 1);
        seal.host.reset();

        QTRY_VERIFY(response.has_value());
        QVERIFY(response->isNotImplemented());
        // Twice the longest store delay, which gives work still in flight time to show itself as a
        // write.
        QTest::qWait(200);
        QCOMPARE(store.writes, 0);
    }

    // A key the host does not own may answer after the host is gone: the
    // answer reaches no one, and the key still serves the next host.
    void keyOutlivingTheHostAnswersNoOne()
    {
        MemoryKeyStore store;
        store.delayMs = 20;
        // Declared before the fixture, so it outlives the whole fixture and not just the host that
        // is reset.
        host::DeviceKeyInStore key(store);
        SealFixture seal(key);
        std::optional<MethodResponse> response;
        seal.client.invokeMethod(seal::kPublicKey, {}, [&](const MethodResponse &r) { response = r; });
        // Makes sure the call has reached the key before the host goes.
        QTRY_COMPARE(store.reads, 1);
        seal.host.reset();

        QTRY_VERIFY(response.has_value());
        QVERIFY(response->isNotImplemented());
        // The key went on being made, kept and exported for the gone call.
        QTRY_COMPARE(store.writes, 1);
        QTRY_VERIFY(store.key.has_value());
        QTest::qWait(200);

        // The new host takes the same end of the messenger, so the existing client reaches it
        // without being rebuilt.
        seal.host = std::make_unique<SealChannelHost>(seal.messenger.hostEnd(), key);
        const QString publicKey = seal.publicKey();
        QCOMPARE(publicKey.size(), 392);
        const QJsonObject sealed = TestSealer(publicKey).seal(QStringLiteral("5"), kLink);
        QCOMPARE(seal.call(seal::kOpen, openArguments(sealed, QStringLiteral("5"))).value().toString(),
                 QString::fromUtf8(kLink));
        // Still one write, so the new host was served with the key made for the call that got no
        // answer from it.
        QCOMPARE(store.writes, 1);
    }

    // The real secure store: gnome-keyring in the test's own D-Bus session.
    void keyringKeepsTheKeyForTheNextRun()
    {
        const QString service = uniqueService();
        // Process ids come round again, so an entry left under this name by an earlier run is
        // removed first.
        deleteKeyringEntry(service);
        QString publicKey;
        {
            // Store and host both end with this block. The second round then starts with nothing
            // but the keyring, as the next run of a program would.
            const std::unique_ptr<DeviceKeyStore> store = DeviceKeyStore::createPlatformStore(service);
            SealFixture first(*store);
            publicKey = first.publicKey();
        }
        if (publicKey.isEmpty())
            QFAIL("no usable secure store (run the tests through scripts/test)");
        QCOMPARE(publicKey.size(), 392);

        const std::unique_ptr<DeviceKeyStore> store = DeviceKeyStore::createPlatformStore(service);
        SealFixture second(*store);
        const QString again = second.publicKey();
        const QJsonObject sealed = TestSealer(publicKey).seal(QStringLiteral("9"), kLink);
        const MethodResponse opened = second.call(seal::kOpen, openArguments(sealed, QStringLiteral("9")));
        // Comes before the comparisons, because a failing one returns from the test and would
        // leave the entry behind.
        deleteKeyringEntry(service);

        QCOMPARE(again, publicKey);
        QCOMPARE(opened.value().toString(), QString::fromUtf8(kLink));
    }

    void initTestCase()
    {
        m_sharedStore = std::make_unique<MemoryKeyStore>();
        m_sharedSeal = std::make_unique<SealFixture>(*m_sharedStore);
    }

    void cleanupTestCase()
    {
        // The fixture's host refers to the store, so the fixture has to go first.
        m_sharedSeal.reset();
        m_sharedStore.reset();
    }

private:
    // One device key for the table of open cases, so each row does not make its own.
    std::unique_ptr<MemoryKeyStore> m_sharedStore;
    // Declared after the store for the same reason: should no clean-up run, it is still destroyed
    // before it.
    std::unique_ptr<SealFixture> m_sharedSeal;
    QString m_publicKey;
};

// The tests need an event loop for timers and tasks but no windows, so they run without a display.
QTEST_GUILESS_MAIN(TestSealChannelHost)
#include "tst_seal_channel_host.moc"
