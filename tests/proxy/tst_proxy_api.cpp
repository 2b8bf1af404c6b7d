// The proxy endpoints against the sample panel, with configurations opened by
// the host's real seal channel over an in-process messenger.

#include "client/core/api_client.h"
#include "client/core/api_error.h"
#include "client/core/device_public_key.h"
#include "client/core/settings_store.h"
#include "client/proxy/proxy_api.h"
#include "client/proxy/proxy_server.h"
#include "client/proxy/proxy_text_error.h"
#include "client/proxy/seal_channel_error.h"
#include "engine/binary_messenger.h"
#include "engine/channels.h"
#include "engine/local_messenger.h"
#include "engine/method_call.h"
#include "engine/method_channel.h"
#include "engine/standard_codec.h"
#include "host/platform/device_key_store.h"
#include "host/seal_channel_host.h"

#include "tests/support/await_task.h"
#include "tests/support/memory_key_store.h"
#include "tests/support/client_fixture.h"
#include "tests/support/sample_panel.h"
#include "tests/support/test_sealer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

using namespace tarovel;
using testsupport::RecordedRequest;
using testsupport::SamplePanel;
using testsupport::ScriptedAnswer;
using testsupport::TestSealer;

// Lets a data table hold a server list as a column, as readsServerList_data does.
Q_DECLARE_METATYPE(QList<tarovel::ProxyServer>)

using testsupport::MemoryKeyStore;

namespace {

const QString kPhone = QStringLiteral("09125550101");
// The two literals join to path=%2Fws. The name after # is not ASCII, so getting this link back
// unchanged also shows that its UTF-8 bytes survive sealing and opening.
const QString kLink = QStringLiteral("vless://5b3c0d1e-2f40-4a51-8b62-7c8d9e0f1a2b@edge.example:443?type=ws&path=%2F"
                                     "ws&security=tls#سرور آلمان");

// The client's end of the messenger, recording every call that goes out.
class RecordingMessenger : public engine::BinaryMessenger
{
public:
    // Keeps a reference, so the wrapped messenger must outlive this one.
    explicit RecordingMessenger(engine::BinaryMessenger &inner) : m_inner(inner) {}

    // In the order of sending, so the last entry is the latest call.
    QList<engine::MethodCall> calls;

    int callCount(const QString &method) const
    {
        int count = 0;
        for (const engine::MethodCall &call : calls)
            count += call.method == method ? 1 : 0;
        return count;
    }

    // Decoding serves the record alone; the original bytes go on unchanged. A call is recorded
    // before it is forwarded, so it counts even if nobody answers, and a message that cannot be
    // decoded is still forwarded but leaves no record.
    void send(const QString &channel, const QByteArray &message, ReplyCallback reply) override
    {
        const engine::CodecResult<engine::MethodCall> call = engine::StandardCodec::decodeMethodCall(message);
        if (call)
            calls.append(call.value());
        m_inner.send(channel, message, std::move(reply));
    }

    void setMessageHandler(const QString &channel, MessageHandler handler) override
    {
        m_inner.setMessageHandler(channel, std::move(handler));
    }

private:
    engine::BinaryMessenger &m_inner;
};

// The host's seal channel as the client sees it. Without a host, nobody
// answers the channel, as in a client started without one.
struct SealHost
{
    // A null store means no host. Otherwise the store is used by reference and must outlive this
    // object; the tests pass the one kept for the whole run.
    explicit SealHost(MemoryKeyStore *store)
        : recording(messenger.clientEnd())
        , host(store ? std::make_unique<host::SealChannelHost>(messenger.hostEnd(), *store) : nullptr)
        , channel(recording, engine::channels::kSeal)
    {
    }

    // The order of these members matters. They are built from top to bottom: the recorder and the
    // host take their ends from the messenger, and the channel sends through the recorder. They go
    // in reverse, so nothing is left holding an end of a messenger already gone.
    engine::LocalMessenger messenger;
    RecordingMessenger recording;
    std::unique_ptr<host::SealChannelHost> host;
    engine::MethodChannel channel;
};

// A client signed in to the sample panel as kPhone.
struct SignedInClient
{
    // Declared before the client, so the panel is up before the client is made and outlives it.
    SamplePanel panel;
    std::unique_ptr<testsupport::ClientFixture> client;

    SignedInClient()
    {
        // A constructor cannot fail a test, so a panel that does not listen leaves client null.
        // The tests check client before anything else, since api() dereferences it.
        if (!panel.listen())
            return;
        client = std::make_unique<testsupport::ClientFixture>(panel.server().baseUrl(), QList<QSslCertificate>{},
                                                              testsupport::ClientFixture::kTimeouts);
        // The session is made inside the panel and its token put straight into the settings, so no
        // sign-in request gets among those the tests count.
        client->memory->values.insert(SettingsKeys::accessToken, QString::fromLatin1(panel.createSession(kPhone)));
    }

    ApiClient &api() { return *client->api; }
    int requestCount(const QByteArray &method, const QString &path)
    {
        return panel.server().requestCount(method, path);
    }
    // Keeps the order of arrival and takes requests of any method. Callers read the first with
    // value(0), which gives an empty request when there was none, so the comparison fails instead
    // of reading past the end.
    QList<RecordedRequest> requestsTo(const QString &path)
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &r : panel.server().requests()) {
            if (r.path == path)
                out.append(r);
        }
        return out;
    }
};

// Runs the task to its end and gives back the exception if it is an E. Success and an exception of
// another type both give nullopt, so a test that verifies the result fails on either. E is named
// by the caller, while T follows from the task.
template <typename E, typename T>
std::optional<E> failureOf(QCoro::Task<T> task)
{
    try {
        testsupport::await(std::move(task));
    } catch (const E &e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

ProxyServer server(QString id, QString label, QString host, int port, std::optional<QString> country)
{
    return ProxyServer{std::move(id), std::move(label), std::move(host), port, std::move(country)};
}

} // namespace

class TestProxyApi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void readsServerList_data();
    void readsServerList();
    void listsTheSampleServers();

    void opensTheLinkSealedForTheRegisteredKey();
    void keyIsPostedOncePerSession();
    void failedRegistrationIsTriedAgain();
    void missingDeviceKey();
    void apiGoneBeforeTheAnswer_data();
    void apiGoneBeforeTheAnswer();
    void configWithoutSealedObject_data();
    void configWithoutSealedObject();
    void unknownSealedFormatIsRefusedBeforeTheHost_data();
    void unknownSealedFormatIsRefusedBeforeTheHost();
    void linkSealedForAnotherServerFailsInTheHost();
    void emptyOpenedTextFails();
    void requestFailuresPassThrough();

    void samplePanelProxyRoutes_data();
    void samplePanelProxyRoutes();

private:
    // One device key for the whole run: making an RSA key takes a while.
    MemoryKeyStore m_keyStore;
    // Read once in initTestCase; the tests compare it with what the panel stored and seal with it.
    QString m_publicKey;
};

// Runs once before the other tests. Reading the public key through a host puts the key pair into
// m_keyStore, and the hosts made later on the same store answer with the same key. The last check
// makes sure that TestSealer can work with it.
void TestProxyApi::initTestCase()
{
    SealHost seal(&m_keyStore);
    const std::optional<QString> key = testsupport::await(readDevicePublicKey(seal.channel));
    QVERIFY(key);
    m_publicKey = *key;
    QVERIFY(TestSealer(m_publicKey).isValid());
}

// Runs before each test and each data row. The registration flag is shared by all ProxyApi
// objects, so one left set would keep the next test from posting its key and upset its request
// counts. The channel is shared too, and opensTheLinkSealedForTheRegisteredKey points it at a
// local object that ends with that test.
void TestProxyApi::init()
{
    ProxyApi::resetDeviceKeyRegistration();
    setSealChannel(nullptr);
}

void TestProxyApi::readsServerList_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QList<ProxyServer>>("expected");
    QTest::addColumn<bool>("fails");

    const QList<ProxyServer> none;
    // A number is taken as text, so 7 becomes "7", and a missing host becomes an empty text.
    QTest::newRow("number id, no host, no country")
        << QByteArray(R"([{"id":7,"label":"A","port":443}])")
        << QList<ProxyServer>{server("7", "A", "", 443, std::nullopt)} << false;
    QTest::newRow("blank country is none")
        << QByteArray(R"([{"id":"a","country":"  "}])") << QList<ProxyServer>{server("a", "", "", 0, std::nullopt)}
        << false;
    QTest::newRow("country trimmed")
        << QByteArray(R"([{"id":"a","country":" DE "}])") << QList<ProxyServer>{server("a", "", "", 0, "DE")}
        << false;
    // Id, label and host accept other JSON types: null gives an empty text, true gives "true" and
    // 1.5 gives "1.5". The port loses its fraction, 8443.9 to 8443, without rounding up.
    QTest::newRow("text forms, fraction truncated, nulls absent")
        << QByteArray(R"([{"id":null,"label":true,"host":1.5,"port":8443.9,"country":null}])")
        << QList<ProxyServer>{server("", "true", "1.5", 8443, std::nullopt)} << false;
    // The answer is sorted neither by id, host nor port, so sorting by one of them would change
    // the expected order.
    QTest::newRow("order kept")
        << QByteArray(R"([{"id":"tr-1","host":"b.example","port":2},{"id":"de-1","host":"a.example","port":1}])")
        << QList<ProxyServer>{server("tr-1", "", "b.example", 2, std::nullopt),
                              server("de-1", "", "a.example", 1, std::nullopt)}
        << false;
    QTest::newRow("empty list") << QByteArray("[]") << none << false;
    // Port and country are strict where the text fields are not. One bad item fails the whole
    // list: the sound first server is not returned by itself.
    QTest::newRow("port as text fails the list")
        << QByteArray(R"([{"id":"a","port":1},{"id":"b","port":"443"}])") << none << true;
    QTest::newRow("country as number") << QByteArray(R"([{"id":"a","country":49}])") << none << true;
    QTest::newRow("item not an object") << QByteArray(R"([{"id":"a"},"b"])") << none << true;
    QTest::newRow("object instead of list") << QByteArray(R"({"items":[]})") << none << true;
}

// Every row goes through the real client and server: the reader sees the
// answer exactly as the API client decodes it.
void TestProxyApi::readsServerList()
{
    QFETCH(QByteArray, answer);
    QFETCH(QList<ProxyServer>, expected);
    QFETCH(bool, fails);

    testsupport::ClientFixture f;
    f.server.on("GET", "/proxies", ScriptedAnswer::json(200, answer));
    ProxyApi proxies(*f.api);

    if (fails) {
        // A shape failure, never an ApiError: the page shows its own text for it.
        QVERIFY_THROWS_EXCEPTION(FormatError, testsupport::await(proxies.fetchServers()));
        return;
    }
    const QList<ProxyServer> servers = testsupport::await(proxies.fetchServers());
    // A differing size ends the test here, so the loop below cannot read past the end of the
    // expected list.
    QCOMPARE(servers.size(), expected.size());
    for (qsizetype i = 0; i < servers.size(); ++i) {
        QCOMPARE(servers[i].id, expected[i].id);
        QCOMPARE(servers[i].label, expected[i].label);
        QCOMPARE(servers[i].host, expected[i].host);
        QCOMPARE(servers[i].port, expected[i].port);
        QCOMPARE(servers[i].country, expected[i].country);
    }
}

void TestProxyApi::listsTheSampleServers()
{
    SignedInClient c;
    QVERIFY(c.client);
    // The port appears both in the server list and in the links the panel makes, so it is set
    // before either is read.
    c.panel.setProxyCorePort(24001);
    ProxyApi proxies(c.api());

    const QList<ProxyServer> servers = testsupport::await(proxies.fetchServers());
    QCOMPARE(servers.size(), 3);
    QStringList ids;
    for (const ProxyServer &s : servers) {
        ids.append(s.id);
        QVERIFY(!s.label.isEmpty());
        // The labels begin with a letter of the Arabic script; UTF-8 read in a wrong encoding
        // would not.
        QVERIFY(s.label.front().script() == QChar::Script_Arabic);
        QCOMPARE(s.host, QStringLiteral("127.0.0.1"));
        QCOMPARE(s.port, 24001);
        QVERIFY(s.country && s.country->size() == 2);
    }
    QCOMPARE(ids, SamplePanel::sampleProxyIds());
    QCOMPARE(ids, (QStringList{QStringLiteral("de-1"), QStringLiteral("nl-1"), QStringLiteral("tr-1")}));
    // Without setProxyLink the panel makes this link itself, with the core's port and the id as
    // its name. Other tests compare fetched links with it.
    QCOMPARE(c.panel.proxyLink(QStringLiteral("nl-1")),
             QByteArray("vless://") + SamplePanel::kProxyCoreUserId + "@127.0.0.1:24001?type=tcp&security=none"
                 "&encryption=none#nl-1");
}

// Follows one fetch from end to end. With no key registered yet, fetchConfig reads the public key
// from the host, posts it to the panel, asks for the configuration and has the host open the
// sealed answer. The checks then go over each of these steps from the outside: the panel's stored
// key, the two request bodies and the call made to the host.
void TestProxyApi::opensTheLinkSealedForTheRegisteredKey()
{
    SignedInClient c;
    QVERIFY(c.client);
    c.panel.setProxyLink(QStringLiteral("de-1"), kLink.toUtf8());
    SealHost seal(&m_keyStore);
    // The client's own seal channel, as the entry point sets it.
    setSealChannel(&seal.channel);
    // No channel is passed, so this one has to use what setSealChannel was given.
    ProxyApi proxies(c.api());

    const QString link = testsupport::await(proxies.fetchConfig(QStringLiteral("de-1")));

    QCOMPARE(link, kLink);
    QVERIFY(ProxyApi::isDeviceKeyRegistered());
    QCOMPARE(c.panel.deviceKey(kPhone), m_publicKey);
    const QByteArray keyBody = "{\"devicePublicKey\":\"" + m_publicKey.toLatin1() + "\"}";
    QCOMPARE(c.requestsTo(QStringLiteral("/me/device-key")).value(0).body, keyBody);
    QCOMPARE(c.requestsTo(QStringLiteral("/proxies/config")).value(0).body, QByteArray("{\"proxyId\":\"de-1\"}"));

    // The host is asked with the sealed parts and the additional data built
    // from the id asked for.
    QCOMPARE(seal.recording.callCount(engine::channels::seal::kOpen), 1);
    // A reference into the recorded list: a further call through the messenger could move the
    // entries, so none may go out while it is in use.
    const engine::MethodCall &open = seal.recording.calls.last();
    QCOMPARE(open.method, QString(engine::channels::seal::kOpen));
    const QVariantMap arguments = open.arguments.toMap();
    // QVariantMap sorts its keys, so this order is alphabetical and says nothing about how they
    // were sent.
    QCOMPARE(arguments.keys(), (QStringList{QStringLiteral("aad"), QStringLiteral("data"), QStringLiteral("iv"),
                                            QStringLiteral("key")}));
    QCOMPARE(arguments.value(QStringLiteral("aad")).toString(), QStringLiteral("tarovel-proxy-v1|de-1"));
    // The sizes follow from the algorithm: GCM takes a nonce of 12 bytes and gives a ciphertext as
    // long as the text plus a tag of 16, and a key wrapped with 2048-bit RSA has 256 bytes. The
    // text is measured in UTF-8 bytes, not characters.
    QCOMPARE(QByteArray::fromBase64(arguments.value(QStringLiteral("iv")).toString().toLatin1()).size(), 12);
    QCOMPARE(QByteArray::fromBase64(arguments.value(QStringLiteral("data")).toString().toLatin1()).size(),
             kLink.toUtf8().size() + 16);
    QCOMPARE(QByteArray::fromBase64(arguments.value(QStringLiteral("key")).toString().toLatin1()).size(), 256);
}

void TestProxyApi::keyIsPostedOncePerSession()
{
    SignedInClient c;
    QVERIFY(c.client);
    SealHost seal(&m_keyStore);
    ProxyApi proxies(c.api(), &seal.channel);
    ProxyApi page(c.api(), &seal.channel);
    const QString deviceKeyPath = QStringLiteral("/me/device-key");

    QCOMPARE(testsupport::await(proxies.fetchConfig(QStringLiteral("de-1"))),
             QString::fromUtf8(c.panel.proxyLink(QStringLiteral("de-1"))));
    QCOMPARE(testsupport::await(proxies.fetchConfig(QStringLiteral("nl-1"))),
             QString::fromUtf8(c.panel.proxyLink(QStringLiteral("nl-1"))));
    // Another ProxyApi of the same run shares the flag.
    testsupport::await(page.fetchConfig(QStringLiteral("tr-1")));
    testsupport::await(page.ensureDeviceKeyRegistered());
    // Three fetches and an explicit registration, through two objects, lead to one post and one
    // question to the host for the key.
    QCOMPARE(c.requestCount("POST", deviceKeyPath), 1);
    QCOMPARE(seal.recording.callCount(engine::channels::seal::kPublicKey), 1);

    // What the end of a session does: the next fetch registers again.
    ProxyApi::resetDeviceKeyRegistration();
    QVERIFY(!ProxyApi::isDeviceKeyRegistered());
    testsupport::await(proxies.fetchConfig(QStringLiteral("de-1")));
    QCOMPARE(c.requestCount("POST", deviceKeyPath), 2);
    // Three fetches before the reset and one after it. The call that just ensures the registration
    // asks for no configuration.
    QCOMPARE(c.requestCount("POST", QStringLiteral("/proxies/config")), 4);
    QVERIFY(ProxyApi::isDeviceKeyRegistered());
}

void TestProxyApi::failedRegistrationIsTriedAgain()
{
    SignedInClient c;
    QVERIFY(c.client);
    SealHost seal(&m_keyStore);
    ProxyApi proxies(c.api(), &seal.channel);
    // The scripted answer takes the place of the panel's own route, so the key is refused although
    // it is good.
    c.panel.server().on("POST", "/me/device-key", ScriptedAnswer::error(500, QStringLiteral("خطای سرور")));

    const std::optional<ApiError> error = failureOf<ApiError>(proxies.fetchConfig(QStringLiteral("de-1")));
    QVERIFY(error);
    QCOMPARE(error->statusCode(), std::optional<int>(500));
    QCOMPARE(error->message(), QStringLiteral("خطای سرور"));
    // The flag is set by a successful post alone. If it were set earlier, the client would go on
    // to ask for configurations sealed to a key the panel does not have.
    QVERIFY(!ProxyApi::isDeviceKeyRegistered());
    // The failure ends the fetch before the configuration is asked for.
    QCOMPARE(c.requestCount("POST", QStringLiteral("/proxies/config")), 0);

    c.panel.server().on("POST", "/me/device-key", ScriptedAnswer::json(200, "{}"));
    testsupport::await(proxies.ensureDeviceKeyRegistered());
    QVERIFY(ProxyApi::isDeviceKeyRegistered());
    // The failed attempt and the repeated one both reached the panel.
    QCOMPARE(c.requestCount("POST", QStringLiteral("/me/device-key")), 2);
}

void TestProxyApi::missingDeviceKey()
{
    SignedInClient c;
    QVERIFY(c.client);
    // Neither a channel nobody answers nor no channel at all gives a key.
    SealHost unanswered(nullptr);
    ProxyApi withoutHost(c.api(), &unanswered.channel);
    // With no channel given and the shared one cleared by init, this object has none at all.
    ProxyApi withoutChannel(c.api());

    for (ProxyApi *proxies : {&withoutHost, &withoutChannel}) {
        const std::optional<ApiError> error = failureOf<ApiError>(proxies->fetchConfig(QStringLiteral("de-1")));
        QVERIFY(error);
        QCOMPARE(error->message(), QStringLiteral("کلید امنیتیِ دستگاه ساخته نشد"));
        // The error arises in the client before any request goes out, so there is no HTTP status
        // to report.
        QCOMPARE(error->statusCode(), std::nullopt);
        QVERIFY(!ProxyApi::isDeviceKeyRegistered());
    }
    // The one call comes from the object that has a channel, and it is recorded although nobody
    // answers it.
    QCOMPARE(unanswered.recording.callCount(engine::channels::seal::kPublicKey), 1);
    QCOMPARE(c.requestCount("POST", QStringLiteral("/me/device-key")), 0);
    QCOMPARE(c.requestCount("POST", QStringLiteral("/proxies/config")), 0);
}

void TestProxyApi::apiGoneBeforeTheAnswer_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("device key posted") << "/me/device-key";
    QTest::newRow("config asked") << "/proxies/config";
}

// Its owner takes the API away as the request reaches the panel: the step
// goes on with what it took at its start.
void TestProxyApi::apiGoneBeforeTheAnswer()
{
    QFETCH(QString, path);
    SignedInClient c;
    QVERIFY(c.client);
    c.panel.setProxyLink(QStringLiteral("de-1"), kLink.toUtf8());
    SealHost seal(&m_keyStore);
    // Held by a pointer so that the handler below can destroy it in the middle of a fetch. The
    // ApiClient belongs to the fixture and stays.
    auto proxies = std::make_unique<ProxyApi>(c.api(), &seal.channel);
    // Connected before the fetch starts, as the request to catch is sent during it. The lambda
    // refers to locals of this test; the connection ends with the panel's server, which belongs to
    // c.
    connect(&c.panel.server(), &testsupport::TestPanelServer::requestReceived, this,
            [&](const RecordedRequest &request) {
                if (request.path == path)
                    proxies.reset();
            });

    // In the first row the object is gone before the configuration has even been asked for, so
    // that request, the opening and the result all have to do without it.
    QCOMPARE(testsupport::await(proxies->fetchConfig(QStringLiteral("de-1"))), kLink);
    // Shows that the handler really ran; without this a path that never matched would let the test
    // pass for nothing.
    QVERIFY(!proxies);
    QCOMPARE(seal.recording.callCount(engine::channels::seal::kOpen), 1);
}

void TestProxyApi::configWithoutSealedObject_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("apiError");

    // In these rows the answer is an object but holds no object under "sealed", which gives an
    // ApiError with the client's own text. An answer that is no object at all, as in the last row,
    // fails earlier and as a FormatError.
    QTest::newRow("sealed is a text") << QByteArray(R"({"sealed":"eyJ2IjoxfQ=="})") << true;
    QTest::newRow("sealed missing") << QByteArray(R"({"ok":true})") << true;
    QTest::newRow("sealed null") << QByteArray(R"({"sealed":null})") << true;
    QTest::newRow("sealed a list") << QByteArray(R"({"sealed":[1]})") << true;
    QTest::newRow("answer not an object") << QByteArray(R"([{"sealed":{}}])") << false;
}

void TestProxyApi::configWithoutSealedObject()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, apiError);

    SignedInClient c;
    QVERIFY(c.client);
    SealHost seal(&m_keyStore);
    ProxyApi proxies(c.api(), &seal.channel);
    // Replaces the configuration route alone; the device key still goes to the panel's own route
    // and is accepted.
    c.panel.server().on("POST", "/proxies/config", ScriptedAnswer::json(200, answer));

    if (apiError) {
        const std::optional<ApiError> error = failureOf<ApiError>(proxies.fetchConfig(QStringLiteral("de-1")));
        QVERIFY(error);
        QCOMPARE(error->message(), QStringLiteral("کانفیگ این سرور دریافت نشد"));
        QCOMPARE(error->statusCode(), std::nullopt);
    } else {
        QVERIFY_THROWS_EXCEPTION(FormatError, testsupport::await(proxies.fetchConfig(QStringLiteral("de-1"))));
    }
    // Whatever the kind of failure, the host is not asked to open anything.
    QCOMPARE(seal.recording.callCount(engine::channels::seal::kOpen), 0);
}

void TestProxyApi::unknownSealedFormatIsRefusedBeforeTheHost_data()
{
    QTest::addColumn<QJsonValue>("version");
    QTest::addColumn<QJsonValue>("algorithm");

    // Undefined marks a field to leave out.
    const QJsonValue absent(QJsonValue::Undefined);
    // The name is compared exactly, so another case or a trailing space is refused, and the
    // version must be the number 1, not the text "1". Each row spoils one of the two fields and
    // leaves the other right, so a check on just one of them would let some rows through.
    const QJsonValue known(QStringLiteral("RSA-OAEP-SHA1+A256GCM"));
    QTest::newRow("v 2") << QJsonValue(2) << known;
    QTest::newRow("v as text") << QJsonValue(QStringLiteral("1")) << known;
    QTest::newRow("v missing") << absent << known;
    QTest::newRow("other hash") << QJsonValue(1) << QJsonValue(QStringLiteral("RSA-OAEP-SHA256+A256GCM"));
    QTest::newRow("lower case") << QJsonValue(1) << QJsonValue(QStringLiteral("rsa-oaep-sha1+a256gcm"));
    QTest::newRow("trailing space") << QJsonValue(1) << QJsonValue(QStringLiteral("RSA-OAEP-SHA1+A256GCM "));
    QTest::newRow("alg missing") << QJsonValue(1) << absent;
}

void TestProxyApi::unknownSealedFormatIsRefusedBeforeTheHost()
{
    QFETCH(QJsonValue, version);
    QFETCH(QJsonValue, algorithm);

    SignedInClient c;
    QVERIFY(c.client);
    SealHost seal(&m_keyStore);
    ProxyApi proxies(c.api(), &seal.channel);
    // Otherwise a good seal for this very key, so only the format can refuse it.
    QJsonObject sealed = TestSealer(m_publicKey).seal(QStringLiteral("de-1"), kLink.toUtf8());
    // Both fields are taken out first and put back from the row, so a row marked absent really
    // sends none.
    sealed.remove(QStringLiteral("v"));
    sealed.remove(QStringLiteral("alg"));
    if (!version.isUndefined())
        sealed.insert(QStringLiteral("v"), version);
    if (!algorithm.isUndefined())
        sealed.insert(QStringLiteral("alg"), algorithm);
    c.panel.server().on("POST", "/proxies/config",
                        ScriptedAnswer::json(200, compact(QJsonObject{{QStringLiteral("sealed"), sealed}})));

    const std::optional<ProxyTextError> error =
        failureOf<ProxyTextError>(proxies.fetchConfig(QStringLiteral("de-1")));
    QVERIFY(error);
    QCOMPARE(error->message(), QStringLiteral("قالبِ دادهٔ امن شناخته نشد؛ اپ را به\u200cروز کنید"));
    // The refusal comes from the client itself, before the host is asked to open the data.
    QCOMPARE(seal.recording.callCount(engine::channels::seal::kOpen), 0);
}

void TestProxyApi::linkSealedForAnotherServerFailsInTheHost()
{
    SignedInClient c;
    QVERIFY(c.client);
    SealHost seal(&m_keyStore);
    ProxyApi proxies(c.api(), &seal.channel);
    // Registered ahead of the fetch, because the panel has to hold the device key before the
    // sealer below can be given it.
    testsupport::await(proxies.ensureDeviceKeyRegistered());
    // The panel answers for de-1 with what it sealed for nl-1, its own "aad"
    // claiming de-1: the client goes by the id it asked for.
    QJsonObject sealed = TestSealer(c.panel.deviceKey(kPhone)).seal(QStringLiteral("nl-1"), kLink.toUtf8());
    sealed.insert(QStringLiteral("aad"), QStringLiteral("tarovel-proxy-v1|de-1"));
    c.panel.server().on("POST", "/proxies/config",
                        ScriptedAnswer::json(200, compact(QJsonObject{{QStringLiteral("sealed"), sealed}})));

    const std::optional<SealChannelError> error =
        failureOf<SealChannelError>(proxies.fetchConfig(QStringLiteral("de-1")));
    QVERIFY(error);
    // The host opens with additional data for de-1 while the seal was made with that for nl-1. GCM
    // authenticates this data along with the text, so the two do not match and opening fails,
    // although the device key is the right one.
    QCOMPARE(error->code(), QStringLiteral("seal"));
    // The format was accepted and the call did reach the host, unlike with an unknown version or
    // algorithm.
    QCOMPARE(seal.recording.callCount(engine::channels::seal::kOpen), 1);
}

void TestProxyApi::emptyOpenedTextFails()
{
    SignedInClient c;
    QVERIFY(c.client);
    SealHost seal(&m_keyStore);
    ProxyApi proxies(c.api(), &seal.channel);
    // An empty link is still sealed properly, so the host opens it without an error and it is the
    // client that has to turn down the empty text.
    c.panel.setProxyLink(QStringLiteral("tr-1"), QByteArray());

    const std::optional<ProxyTextError> error =
        failureOf<ProxyTextError>(proxies.fetchConfig(QStringLiteral("tr-1")));
    QVERIFY(error);
    QCOMPARE(error->message(), QStringLiteral("بازکردنِ دادهٔ امن ممکن نشد"));
    // It did open, to nothing.
    QCOMPARE(seal.recording.callCount(engine::channels::seal::kOpen), 1);
}

void TestProxyApi::requestFailuresPassThrough()
{
    SignedInClient c;
    QVERIFY(c.client);
    SealHost seal(&m_keyStore);
    ProxyApi proxies(c.api(), &seal.channel);
    c.panel.server().on("POST", "/proxies/config",
                        ScriptedAnswer::error(429, QStringLiteral("درخواست زیاد است.")));

    const std::optional<ApiError> error = failureOf<ApiError>(proxies.fetchConfig(QStringLiteral("de-1")));
    QVERIFY(error);
    // The status and the panel's own message arrive as they were sent; the client puts no text of
    // its own in their place.
    QCOMPARE(error->statusCode(), std::optional<int>(429));
    QCOMPARE(error->message(), QStringLiteral("درخواست زیاد است."));
    // The key went in before the configuration was asked for.
    QVERIFY(ProxyApi::isDeviceKeyRegistered());
}

void TestProxyApi::samplePanelProxyRoutes_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("keyRegistered");
    QTest::addColumn<int>("status");

    // The stream operator expects the exact type of each column, so the plain literals are
    // converted here once for all rows.
    const auto row = [](const char *name, const char *method, const char *path, const QByteArray &body,
                        bool signedIn, bool keyRegistered, int status) {
        QTest::newRow(name) << QByteArray(method) << QString::fromLatin1(path) << body << signedIn << keyRegistered
                            << status;
    };
    const QByteArray de = R"({"proxyId":"de-1"})";
    // The server exists and the session is good, so the missing key alone is the reason for 409.
    row("config before any key", "POST", "/proxies/config", de, true, false, 409);
    // Here the key is registered, so the answer can be 404 for the id and not 409 for the key.
    row("config of an unknown server", "POST", "/proxies/config", R"({"proxyId":"xx-9"})", true, true, 404);
    row("config with a number id", "POST", "/proxies/config", R"({"proxyId":1})", true, true, 400);
    row("config signed out", "POST", "/proxies/config", de, false, true, 401);
    row("config after the key", "POST", "/proxies/config", de, true, true, 200);
    row("key that is not one", "POST", "/me/device-key", R"({"devicePublicKey":"AAAA"})", true, false, 400);
    row("key missing", "POST", "/me/device-key", "{}", true, false, 400);
    // The same empty body gives 400 when signed in, so 401 shows that the session is checked
    // before the content.
    row("key signed out", "POST", "/me/device-key", "{}", false, false, 401);
    row("list signed out", "GET", "/proxies", {}, false, false, 401);
    // The one route here that answers without a session, which the latency measurement needs, as
    // it sends no authorization header.
    row("ping signed out", "GET", "/ping", {}, false, false, 200);
}

// The sample panel's own rules, seen on the wire.
void TestProxyApi::samplePanelProxyRoutes()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(bool, signedIn);
    QFETCH(bool, keyRegistered);
    QFETCH(int, status);

    SignedInClient c;
    QVERIFY(c.client);
    // Registering needs a session, so it comes before the token is removed. This order makes the
    // row possible in which the key is known but the client is signed out.
    if (keyRegistered) {
        SealHost seal(&m_keyStore);
        testsupport::await(ProxyApi(c.api(), &seal.channel).ensureDeviceKeyRegistered());
    }
    if (!signedIn)
        c.client->memory->values.remove(SettingsKeys::accessToken);

    std::optional<QJsonValue> answer;
    std::optional<int> answeredStatus;
    try {
        if (method == "GET") {
            answer = testsupport::await(c.api().get(path));
        } else {
            // The parsed object gives its fields sorted by key, not in the order written; the
            // bodies in the table have one field at most, so this changes nothing.
            const QJsonObject fields = QJsonDocument::fromJson(body).object();
            OrderedJsonObject ordered;
            for (auto it = fields.begin(); it != fields.end(); ++it)
                ordered.add(it.key(), it.value());
            answer = testsupport::await(c.api().post(path, ordered));
        }
        // A successful call gives the decoded body without a status, so returning without an
        // exception is counted as 200.
        answeredStatus = 200;
    } catch (const ApiError &e) {
        // Stays empty when the error carries no status, and the comparison below then fails.
        answeredStatus = e.statusCode();
        QVERIFY(!e.message().isEmpty());
    }
    QCOMPARE(answeredStatus, std::optional<int>(status));
    if (status == 200 && path == QLatin1String("/proxies/config")) {
        // The answer is set here: the comparison above has ended the test unless the status was
        // the expected 200.
        const QJsonObject sealed = answer->toObject().value(QStringLiteral("sealed")).toObject();
        QCOMPARE(sealed.value(QStringLiteral("v")), QJsonValue(1));
        QCOMPARE(sealed.value(QStringLiteral("alg")).toString(), ProxyApi::sealedAlgorithm);
        // The additional data names the server asked for, which is what ties a seal to one id.
        QCOMPARE(sealed.value(QStringLiteral("aad")).toString(), QStringLiteral("tarovel-proxy-v1|de-1"));
    }
    // The rows for this path are all refusals, so the panel must not have stored a key from any of
    // them.
    if (path == QLatin1String("/me/device-key"))
        QCOMPARE(c.panel.deviceKey(kPhone), QString());
}

QTEST_GUILESS_MAIN(TestProxyApi)
#include "tst_proxy_api.moc"
