/*
 * Checks method calls with arguments and results on top of the message pair. A MethodChannel at
 * one end encodes the call, the handler at the other end answers through a MethodResult, and the
 * caller gets a MethodResponse that is a success, an error or "not implemented". init() builds a
 * fresh pair with one channel of the same name at each end. Most tests wait for the returned task
 * with QCoro::waitFor(), which runs the event loop, while others pass a callback. Data that cannot
 * be encoded or decoded must reach the caller as an error response, never as silence.
 */
#include "engine/local_messenger.h"
#include "engine/method_channel.h"
#include "engine/standard_codec.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <memory>

using engine::LocalMessenger;
using engine::MethodCall;
using engine::MethodChannel;
using engine::MethodResponse;
using engine::MethodResult;

namespace {
const QString kChannel = QStringLiteral("test/methods");
}

class TestMethodChannel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void answered_data();
    void answered();
    void noHandlerAnsweredAtOnce();
    void resultDestroyedUnanswered();
    void answeredOnce();
    void hostToClient();
    void answerGivenLater();
    void callbackForm();
    void undecodableCallAnsweredWithError();
    void undecodableReplyGivesError();
    void unencodableArgumentsGiveError();
    void unencodableResultGivesError();
    void channelDestroyedRemovesItsHandler();
    void callerChannelMayGoAwayWhileWaiting();

private:
    // Declared before the channels, so it is destroyed after them: they work on its two ends.
    std::unique_ptr<LocalMessenger> m_messenger;
    std::unique_ptr<MethodChannel> m_host;
    std::unique_ptr<MethodChannel> m_client;
};

void TestMethodChannel::init()
{
    m_messenger = std::make_unique<LocalMessenger>();
    m_host = std::make_unique<MethodChannel>(m_messenger->hostEnd(), kChannel);
    m_client = std::make_unique<MethodChannel>(m_messenger->clientEnd(), kChannel);
}

void TestMethodChannel::cleanup()
{
    // The channels go before the messenger, because a channel takes its handler off the
    // messenger's end when it is destroyed. A test may have reset one already, and a second
    // reset() does nothing.
    m_client.reset();
    m_host.reset();
    m_messenger.reset();
}

// The answer text doubles as the method name, and the handler picks its reply by it. The kind
// travels as int, which a test column can hold without a metatype declaration for the enum.
void TestMethodChannel::answered_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("kind");

    QTest::newRow("success") << QStringLiteral("success") << int(MethodResponse::Kind::success);
    QTest::newRow("error") << QStringLiteral("error") << int(MethodResponse::Kind::error);
    QTest::newRow("not implemented") << QStringLiteral("notImplemented") << int(MethodResponse::Kind::notImplemented);
}

void TestMethodChannel::answered()
{
    QFETCH(QString, answer);
    QFETCH(int, kind);

    const QVariant arguments = QVariantMap{{QStringLiteral("x"), 3}, {QStringLiteral("y"), 2.5}};
    MethodCall received;
    m_host->setMethodCallHandler([&](const MethodCall &call, std::unique_ptr<MethodResult> result) {
        received = call;
        // The number 1 << 40 is 1099511627776 and does not fit into 32 bits, so a codec that cut
        // integers short would be caught. The error branch does the same for text outside ASCII.
        if (call.method == QLatin1String("success"))
            result->success(QVariantList{QStringLiteral("ok"), qlonglong(1) << 40});
        else if (call.method == QLatin1String("error"))
            result->error(QStringLiteral("bad_thing"), QStringLiteral("پیام"), QVariantMap{{QStringLiteral("n"), 1}});
        else
            result->notImplemented();
    });

    const MethodResponse response = QCoro::waitFor(m_client->invokeMethod(answer, arguments));
    // The handler has run by the time the response is there, so the captured call can be read
    // without a further wait.
    QCOMPARE(received.method, answer);
    QCOMPARE(received.arguments, arguments);
    QCOMPARE(int(response.kind()), kind);
    // The kind has already been compared with the data row, so this only selects which contents to
    // check.
    switch (response.kind()) {
    case MethodResponse::Kind::success:
        QCOMPARE(response.value(), QVariant(QVariantList{QStringLiteral("ok"), qlonglong(1) << 40}));
        break;
    case MethodResponse::Kind::error:
        QCOMPARE(response.errorCode(), QStringLiteral("bad_thing"));
        QCOMPARE(response.errorMessage(), QStringLiteral("پیام"));
        QCOMPARE(response.errorDetails(), QVariant(QVariantMap{{QStringLiteral("n"), 1}}));
        break;
    case MethodResponse::Kind::notImplemented:
        QVERIFY(!response.value().isValid());
        break;
    }
}

void TestMethodChannel::noHandlerAnsweredAtOnce()
{
    QElapsedTimer timer;
    timer.start();
    const MethodResponse response = QCoro::waitFor(m_client->invokeMethod(QStringLiteral("anything")));
    QVERIFY(response.isNotImplemented());
    // The limit tells an immediate answer from one that comes only when some timeout ends.
    QVERIFY2(timer.elapsed() < 500, "a call without handler must not wait");

    m_host->setMethodCallHandler([](const MethodCall &, std::unique_ptr<MethodResult> r) { r->success(1); });
    // Setting a handler and removing it again must leave the channel as if none had ever been set.
    m_host->setMethodCallHandler({});
    QVERIFY(QCoro::waitFor(m_client->invokeMethod(QStringLiteral("anything"))).isNotImplemented());
}

void TestMethodChannel::resultDestroyedUnanswered()
{
    // The result is destroyed unanswered when the handler returns. The caller must still get a
    // response, the same one as without a handler, or its task would wait forever.
    m_host->setMethodCallHandler([](const MethodCall &, std::unique_ptr<MethodResult>) {});
    QVERIFY(QCoro::waitFor(m_client->invokeMethod(QStringLiteral("dropped"))).isNotImplemented());
}

void TestMethodChannel::answeredOnce()
{
    m_host->setMethodCallHandler([](const MethodCall &, std::unique_ptr<MethodResult> result) {
        result->success(QStringLiteral("first"));
        QVERIFY(result->isAnswered());
        // Both late answers are of another kind than the first, so either of them getting through
        // would change what the caller sees.
        result->error(QStringLiteral("second"));
        result->notImplemented();
    });
    int responses = 0;
    MethodResponse last;
    m_client->invokeMethod(QStringLiteral("m"), {}, [&](const MethodResponse &r) {
        ++responses;
        last = r;
    });
    QTRY_COMPARE(responses, 1);
    // Lets a wrong second response arrive before the count is checked again.
    QCoreApplication::processEvents();
    QCOMPARE(responses, 1);
    QVERIFY(last.isSuccess());
    QCOMPARE(last.value(), QVariant(QStringLiteral("first")));
}

// The same call in the other direction. success() without a value is still a success, and its
// value arrives as an invalid QVariant.
void TestMethodChannel::hostToClient()
{
    bool maximized = false;
    m_client->setMethodCallHandler([&](const MethodCall &call, std::unique_ptr<MethodResult> result) {
        maximized = call.arguments.toBool();
        result->success();
    });
    const MethodResponse response = QCoro::waitFor(m_host->invokeMethod(QStringLiteral("maximized"), true));
    QVERIFY(response.isSuccess());
    QVERIFY(!response.value().isValid());
    QVERIFY(maximized);
}

void TestMethodChannel::answerGivenLater()
{
    m_host->setMethodCallHandler([](const MethodCall &, std::unique_ptr<MethodResult> result) {
        // Shared ownership lets the timer's lambda be copied and keeps the result alive after the
        // handler returns. If it died here, the caller would get "not implemented" at once.
        std::shared_ptr<MethodResult> held = std::move(result);
        QTimer::singleShot(50, [held] { held->success(QStringLiteral("late")); });
    });
    QElapsedTimer timer;
    timer.start();
    const MethodResponse response = QCoro::waitFor(m_client->invokeMethod(QStringLiteral("slow")));
    // Leaves 10 ms of slack below the timer's 50, yet still proves that the response waited for
    // the timer.
    QVERIFY(timer.elapsed() >= 40);
    QVERIFY(response.isSuccess());
    QCOMPARE(response.value(), QVariant(QStringLiteral("late")));
}

void TestMethodChannel::callbackForm()
{
    m_host->setMethodCallHandler([](const MethodCall &call, std::unique_ptr<MethodResult> result) {
        result->success(call.arguments.toInt() * 2);
    });
    QVariant value;
    m_client->invokeMethod(QStringLiteral("double"), 21, [&](const MethodResponse &r) { value = r.value(); });
    // The callback must not run inside invokeMethod(). The value arrives only once the loop turns:
    // 21 * 2 = 42.
    QVERIFY(!value.isValid());
    QTRY_COMPARE(value, QVariant(42));

    // No callback: the answer is simply dropped.
    m_client->invokeMethod(QStringLiteral("double"), 1, {});
    QCoreApplication::processEvents();
}

void TestMethodChannel::undecodableCallAnsweredWithError()
{
    bool called = false;
    m_host->setMethodCallHandler([&](const MethodCall &, std::unique_ptr<MethodResult> result) {
        called = true;
        result->success();
    });
    QByteArray reply;
    bool replied = false;
    // Goes straight to the messenger, since a channel would encode the call properly and these
    // bytes could never be sent through it.
    m_messenger->clientEnd().send(kChannel, QByteArray::fromHex("0701"), [&](const QByteArray &r) {
        reply = r;
        replied = true;
    });
    QTRY_VERIFY(replied);
    // A call that cannot be decoded is answered by the channel itself and does not reach the
    // handler.
    QVERIFY(!called);
    const auto decoded = engine::StandardCodec::decodeEnvelope(reply);
    // Has to hold before value() is read: the reply itself must be well formed, though it carries
    // an error.
    QVERIFY(decoded.isOk());
    QVERIFY(decoded.value().isError());
    QCOMPARE(decoded.value().errorCode(), QString(engine::kDecodeFailed));
}

void TestMethodChannel::undecodableReplyGivesError()
{
    // Takes the place of a channel's handler at this end, so that the reply can be bytes the
    // client cannot decode. As they are not empty, the caller must get an error and not "not
    // implemented".
    m_messenger->hostEnd().setMessageHandler(kChannel, [](const QByteArray &, std::unique_ptr<engine::BinaryReply> r) {
        r->send(QByteArray::fromHex("0703"));
    });
    const MethodResponse response = QCoro::waitFor(m_client->invokeMethod(QStringLiteral("m")));
    QVERIFY(response.isError());
    QCOMPARE(response.errorCode(), QString(engine::kDecodeFailed));
}

// QSize stands for a type the codec cannot encode. Both forms of invokeMethod() must report it,
// and the call must not reach the host.
void TestMethodChannel::unencodableArgumentsGiveError()
{
    bool called = false;
    m_host->setMethodCallHandler([&](const MethodCall &, std::unique_ptr<MethodResult> result) {
        called = true;
        result->success();
    });
    const MethodResponse response = QCoro::waitFor(m_client->invokeMethod(QStringLiteral("m"), QVariant(QSize(1, 2))));
    QVERIFY(response.isError());
    QCOMPARE(response.errorCode(), QString(engine::kEncodeFailed));

    bool answered = false;
    m_client->invokeMethod(QStringLiteral("m"), QVariant(QSize(1, 2)), [&](const MethodResponse &r) {
        answered = r.isError();
    });
    // Even a failure found before sending is reported through the event loop, so a caller never
    // has its callback run while still inside invokeMethod().
    QVERIFY(!answered);
    QTRY_VERIFY(answered);
    QVERIFY(!called);
}

void TestMethodChannel::unencodableResultGivesError()
{
    m_host->setMethodCallHandler([](const MethodCall &, std::unique_ptr<MethodResult> result) {
        // The bad value sits inside a list, so the failure shows up only while the list's items
        // are encoded. The handler believes it has succeeded; the caller is the one who learns of
        // the error.
        result->success(QVariantList{QSize(1, 2)});
    });
    const MethodResponse response = QCoro::waitFor(m_client->invokeMethod(QStringLiteral("m")));
    QVERIFY(response.isError());
    QCOMPARE(response.errorCode(), QString(engine::kEncodeFailed));
}

void TestMethodChannel::channelDestroyedRemovesItsHandler()
{
    m_host->setMethodCallHandler([](const MethodCall &, std::unique_ptr<MethodResult> r) { r->success(1); });
    {
        // A second channel of the same name that set no handler leaves it alone.
        MethodChannel other(m_messenger->hostEnd(), kChannel);
    }
    // The handler of m_host is still in place, although another channel of the same name has just
    // been destroyed.
    QVERIFY(QCoro::waitFor(m_client->invokeMethod(QStringLiteral("m"))).isSuccess());
    m_host.reset();
    // Without the removal, the messenger would still hold the handler of a channel that no longer
    // exists.
    QVERIFY(QCoro::waitFor(m_client->invokeMethod(QStringLiteral("m"))).isNotImplemented());
}

void TestMethodChannel::callerChannelMayGoAwayWhileWaiting()
{
    m_host->setMethodCallHandler([](const MethodCall &, std::unique_ptr<MethodResult> r) { r->success(7); });
    auto task = m_client->invokeMethod(QStringLiteral("m"));
    // The call is under way and the task is held by the test, so the response has to arrive
    // without the channel that made the call.
    m_client.reset();
    const MethodResponse response = QCoro::waitFor(task);
    QCOMPARE(response.value(), QVariant(7));
}

QTEST_GUILESS_MAIN(TestMethodChannel)
#include "tst_method_channel.moc"
