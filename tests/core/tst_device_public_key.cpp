/*
 * Checks that reading the device's public key over a method channel yields text when the host
 * answers with a text key, and an absent value when the answer is another type, an error or
 * missing. Each test gets a fresh in-process messenger with a host channel and a client channel
 * under the same name. The test installs a handler on the host side, then blocks on the client's
 * coroutine with QCoro::waitFor. The process-wide channel pointer is the one state that outlives a
 * test, so cleanup clears it.
 */
#include "client/core/device_public_key.h"

#include "engine/channels.h"
#include "engine/local_messenger.h"
#include "engine/method_channel.h"

#include <QTest>

#include <functional>
#include <memory>

using engine::MethodCall;
using engine::MethodChannel;
using engine::MethodResult;

namespace {
using HostAnswer = std::function<void(MethodResult &)>;
}
// Lets a callable be stored in and fetched from the data table. The macro specialises a Qt
// template, so it has to stand outside the namespace above.
Q_DECLARE_METATYPE(HostAnswer)

class TestDevicePublicKey : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void answer_data();
    void answer();
    void noHandlerGivesAbsent();
    void asksPublicKeyWithoutArguments();
    void asksAgainEachTime();
    void processWideChannel();

private:
    // Declared first so that it is destroyed last: both channels are built on its ends.
    std::unique_ptr<engine::LocalMessenger> m_messenger;
    std::unique_ptr<MethodChannel> m_hostSeal;
    std::unique_ptr<MethodChannel> m_clientSeal;
};

// Runs before every test and every data row, so a handler set by one row is gone in the next.
void TestDevicePublicKey::init()
{
    m_messenger = std::make_unique<engine::LocalMessenger>();
    m_hostSeal = std::make_unique<MethodChannel>(m_messenger->hostEnd(), engine::channels::kSeal);
    m_clientSeal = std::make_unique<MethodChannel>(m_messenger->clientEnd(), engine::channels::kSeal);
}

void TestDevicePublicKey::cleanup()
{
    // The process-wide pointer does not own the channel. It is cleared before m_clientSeal is
    // destroyed, or it would dangle into the next test.
    tarovel::setSealChannel(nullptr);
    m_clientSeal.reset();
    m_hostSeal.reset();
    m_messenger.reset();
}

void TestDevicePublicKey::answer_data()
{
    QTest::addColumn<HostAnswer>("hostAnswer");
    QTest::addColumn<QVariant>("expected"); // null when absent

    QTest::newRow("key") << HostAnswer([](MethodResult &r) { r.success(QStringLiteral("K")); })
                         << QVariant(QStringLiteral("K"));
    QTest::newRow("empty text") << HostAnswer([](MethodResult &r) { r.success(QLatin1String("")); }) << QVariant();
    // Values of other types are not converted: 42 does not become "42", and bytes are not decoded
    // as text.
    QTest::newRow("number") << HostAnswer([](MethodResult &r) { r.success(42); }) << QVariant();
    QTest::newRow("bytes") << HostAnswer([](MethodResult &r) { r.success(QByteArray("K")); }) << QVariant();
    QTest::newRow("null") << HostAnswer([](MethodResult &r) { r.success(); }) << QVariant();
    QTest::newRow("host error")
        << HostAnswer([](MethodResult &r) { r.error(QStringLiteral("key_unavailable"), QStringLiteral("no key")); })
        << QVariant();
    QTest::newRow("not implemented") << HostAnswer([](MethodResult &r) { r.notImplemented(); }) << QVariant();
    // The handler returns without answering and its result object is destroyed. The read must
    // still finish as absent, otherwise waitFor would block forever.
    QTest::newRow("left unanswered") << HostAnswer([](MethodResult &) {}) << QVariant();
}

void TestDevicePublicKey::answer()
{
    QFETCH(HostAnswer, hostAnswer);
    QFETCH(QVariant, expected);

    // hostAnswer is captured by copy because the handler stays in the channel until cleanup, after
    // this function's locals are gone.
    m_hostSeal->setMethodCallHandler([hostAnswer](const MethodCall &, std::unique_ptr<MethodResult> result) {
        hostAnswer(*result);
    });
    const std::optional<QString> key = QCoro::waitFor(tarovel::readDevicePublicKey(*m_clientSeal));
    if (expected.isNull()) {
        QVERIFY(!key.has_value());
    } else {
        QVERIFY(key.has_value());
        QCOMPARE(*key, expected.toString());
    }
}

void TestDevicePublicKey::noHandlerGivesAbsent()
{
    QVERIFY(!QCoro::waitFor(tarovel::readDevicePublicKey(*m_clientSeal)).has_value());
}

void TestDevicePublicKey::asksPublicKeyWithoutArguments()
{
    MethodCall received;
    m_hostSeal->setMethodCallHandler([&](const MethodCall &call, std::unique_ptr<MethodResult> result) {
        // The call is copied out, since the reference is only given for the handler's run and the
        // checks come later.
        received = call;
        result->success(QStringLiteral("K"));
    });
    QVERIFY(QCoro::waitFor(tarovel::readDevicePublicKey(*m_clientSeal)).has_value());
    QCOMPARE(received.method, QStringLiteral("publicKey"));
    QVERIFY(!received.arguments.isValid());
}

void TestDevicePublicKey::asksAgainEachTime()
{
    int calls = 0;
    m_hostSeal->setMethodCallHandler([&](const MethodCall &, std::unique_ptr<MethodResult> result) {
        ++calls;
        // The two answers differ so that a remembered key would show: a cached value would give
        // "first" on the second read.
        result->success(calls == 1 ? QStringLiteral("first") : QStringLiteral("second"));
    });
    QCOMPARE(QCoro::waitFor(tarovel::readDevicePublicKey(*m_clientSeal)), std::optional<QString>(u"first"_qs));
    QCOMPARE(QCoro::waitFor(tarovel::readDevicePublicKey(*m_clientSeal)), std::optional<QString>(u"second"_qs));

    // Removing the handler also shows that an earlier key is not reused once the host stops
    // answering.
    m_hostSeal->setMethodCallHandler({});
    QVERIFY(!QCoro::waitFor(tarovel::readDevicePublicKey(*m_clientSeal)).has_value());
}

void TestDevicePublicKey::processWideChannel()
{
    m_hostSeal->setMethodCallHandler([](const MethodCall &, std::unique_ptr<MethodResult> result) {
        result->success(QStringLiteral("K"));
    });

    // The host is already able to answer here, so the absent result below comes from the unset
    // process-wide channel.
    QVERIFY(!tarovel::sealChannel());
    QVERIFY(!QCoro::waitFor(tarovel::readDevicePublicKey()).has_value());

    tarovel::setSealChannel(m_clientSeal.get());
    QCOMPARE(tarovel::sealChannel(), m_clientSeal.get());
    QCOMPARE(QCoro::waitFor(tarovel::readDevicePublicKey()), std::optional<QString>(u"K"_qs));
}

QTEST_GUILESS_MAIN(TestDevicePublicKey)
#include "tst_device_public_key.moc"
