/*
 * Checks a pair of connected message ends: what one end sends goes to the handler set at the
 * other, and the reply comes back to the sender's callback. Delivery goes through the event loop,
 * so the tests send first and then let the QTRY macros run the loop until the replies are in. The
 * rule behind the tests is that each message gets exactly one reply, which is empty when no
 * handler gave one, even if the pair is destroyed meanwhile.
 */
#include "engine/local_messenger.h"

#include <QTest>

#include <memory>
#include <optional>

using engine::BinaryMessenger;
using engine::BinaryReply;
using engine::LocalMessenger;

namespace {

const QString kChannel = QStringLiteral("test/channel");

// Records every reply a caller receives, so a second answer would show.
struct Replies
{
    QList<QByteArray> received;

    // The lambda holds the address of this object, so it has to stay in place until the last reply
    // has arrived.
    BinaryMessenger::ReplyCallback callback()
    {
        return [this](const QByteArray &reply) { received.append(reply); };
    }
};

} // namespace

class TestLocalMessenger : public QObject
{
    Q_OBJECT

private slots:
    void reachesTheOtherEndOnly();
    void deliveredQueuedInOrder();
    void noHandlerAnswersEmpty();
    void replyAnswersAtMostOnce();
    void unansweredReplyAnswersEmpty();
    void handlerRemovedBeforeDelivery();
    void handlerMayRemoveItself();
    void pairDestroyedWithCallsInFlight();
    void replyOutlivesThePair();
};

// Both ends use the same channel name, so a message handed to the sender's own handler would show
// up in the wrong list.
void TestLocalMessenger::reachesTheOtherEndOnly()
{
    LocalMessenger messenger;
    QList<QByteArray> atHost;
    QList<QByteArray> atClient;
    messenger.hostEnd().setMessageHandler(kChannel, [&](const QByteArray &m, std::unique_ptr<BinaryReply> r) {
        atHost.append(m);
        r->send("from host");
    });
    messenger.clientEnd().setMessageHandler(kChannel, [&](const QByteArray &m, std::unique_ptr<BinaryReply> r) {
        atClient.append(m);
        r->send("from client");
    });

    Replies clientReplies;
    Replies hostReplies;
    messenger.clientEnd().send(kChannel, "c2h", clientReplies.callback());
    messenger.hostEnd().send(kChannel, "h2c", hostReplies.callback());

    // Waits for the sum, as the two directions may finish in either order.
    QTRY_COMPARE(clientReplies.received.size() + hostReplies.received.size(), 2);
    QCOMPARE(atHost, QList<QByteArray>{"c2h"});
    QCOMPARE(atClient, QList<QByteArray>{"h2c"});
    QCOMPARE(clientReplies.received, QList<QByteArray>{"from host"});
    QCOMPARE(hostReplies.received, QList<QByteArray>{"from client"});
}

void TestLocalMessenger::deliveredQueuedInOrder()
{
    LocalMessenger messenger;
    QList<QByteArray> handled;
    messenger.hostEnd().setMessageHandler(kChannel, [&](const QByteArray &m, std::unique_ptr<BinaryReply> r) {
        handled.append(m);
        // Echoes the message, so the list of replies shows the order of the answers as well as
        // that of the deliveries.
        r->send(m);
    });

    Replies replies;
    for (const char *message : {"1", "2", "3"})
        messenger.clientEnd().send(kChannel, message, replies.callback());
    // Nothing runs inside send(): a caller may still be setting up its state.
    QVERIFY(handled.isEmpty());

    QTRY_COMPARE(replies.received.size(), 3);
    QCOMPARE(handled, (QList<QByteArray>{"1", "2", "3"}));
    QCOMPARE(replies.received, (QList<QByteArray>{"1", "2", "3"}));
}

void TestLocalMessenger::noHandlerAnswersEmpty()
{
    LocalMessenger messenger;
    Replies replies;
    messenger.clientEnd().send(QStringLiteral("nobody/here"), "x", replies.callback());
    QVERIFY(replies.received.isEmpty());
    // The short limit of 200 ms shows that the empty answer comes by itself and not after some
    // long timeout.
    QTRY_COMPARE_WITH_TIMEOUT(replies.received.size(), 1, 200);
    // A null and an empty QByteArray compare equal, so this accepts either.
    QCOMPARE(replies.received.first(), QByteArray());
}

void TestLocalMessenger::replyAnswersAtMostOnce()
{
    LocalMessenger messenger;
    messenger.hostEnd().setMessageHandler(kChannel, [](const QByteArray &, std::unique_ptr<BinaryReply> r) {
        r->send("first");
        // The reply counts as answered as soon as send() returns, before the caller has seen
        // anything.
        QVERIFY(r->isAnswered());
        r->send("second");
        r->send(QByteArray());
    });
    Replies replies;
    messenger.clientEnd().send(kChannel, "x", replies.callback());
    QTRY_COMPARE(replies.received.size(), 1);
    // The wait above ends at the first reply. One more turn of the loop gives a wrong second one
    // the chance to arrive before the list is compared.
    QCoreApplication::processEvents();
    QCOMPARE(replies.received, QList<QByteArray>{"first"});
}

void TestLocalMessenger::unansweredReplyAnswersEmpty()
{
    LocalMessenger messenger;
    // The handler takes ownership of the reply and lets it go unanswered; its destruction is what
    // sends the empty answer.
    messenger.hostEnd().setMessageHandler(kChannel, [](const QByteArray &, std::unique_ptr<BinaryReply>) {});
    Replies replies;
    messenger.clientEnd().send(kChannel, "x", replies.callback());
    QTRY_COMPARE(replies.received.size(), 1);
    QCOMPARE(replies.received.first(), QByteArray());
}

void TestLocalMessenger::handlerRemovedBeforeDelivery()
{
    LocalMessenger messenger;
    bool called = false;
    messenger.hostEnd().setMessageHandler(kChannel, [&](const QByteArray &, std::unique_ptr<BinaryReply> r) {
        called = true;
        r->send("late");
    });
    Replies replies;
    messenger.clientEnd().send(kChannel, "x", replies.callback());
    // An empty function removes the handler. The message was sent while the handler was still set,
    // so this shows that the handler is looked up at delivery, not at send().
    messenger.hostEnd().setMessageHandler(kChannel, {});
    QTRY_COMPARE(replies.received.size(), 1);
    QVERIFY(!called);
    QCOMPARE(replies.received.first(), QByteArray());
}

void TestLocalMessenger::handlerMayRemoveItself()
{
    LocalMessenger messenger;
    BinaryMessenger &host = messenger.hostEnd();
    int calls = 0;
    // The closure owns the marker. If removing the handler destroyed the running closure, reading
    // the marker afterwards would touch freed memory.
    host.setMessageHandler(kChannel, [&host, &calls, marker = std::make_shared<int>(7)](
                                         const QByteArray &, std::unique_ptr<BinaryReply> r) {
        host.setMessageHandler(kChannel, {});
        // The closure's captures must survive its own removal.
        r->send(QByteArray::number(*marker + calls++));
    });
    Replies replies;
    messenger.clientEnd().send(kChannel, "x", replies.callback());
    messenger.clientEnd().send(kChannel, "y", replies.callback());
    QTRY_COMPARE(replies.received.size(), 2);
    // The first call answers 7 + 0 = "7". The second was already sent, but finds no handler by the
    // time it is delivered and gets the empty answer.
    QCOMPARE(replies.received, (QList<QByteArray>{"7", QByteArray()}));
}

// The replies live outside the inner block because they must be able to receive answers after the
// pair is gone. One message is under way in each direction, so both ends have to settle their
// callers.
void TestLocalMessenger::pairDestroyedWithCallsInFlight()
{
    Replies replies;
    bool called = false;
    {
        LocalMessenger messenger;
        messenger.hostEnd().setMessageHandler(kChannel, [&](const QByteArray &, std::unique_ptr<BinaryReply>) {
            called = true;
        });
        messenger.clientEnd().send(kChannel, "x", replies.callback());
        messenger.hostEnd().send(kChannel, "y", replies.callback());
    }
    QTRY_COMPARE(replies.received.size(), 2);
    // Another turn of the loop would expose a delivery that still tried to reach a handler, or a
    // third reply.
    QCoreApplication::processEvents();
    QVERIFY(!called);
    QCOMPARE(replies.received, (QList<QByteArray>{QByteArray(), QByteArray()}));
}

void TestLocalMessenger::replyOutlivesThePair()
{
    std::unique_ptr<BinaryReply> kept;
    Replies replies;
    auto messenger = std::make_unique<LocalMessenger>();
    messenger->hostEnd().setMessageHandler(kChannel, [&](const QByteArray &, std::unique_ptr<BinaryReply> r) {
        kept = std::move(r);
    });
    messenger->clientEnd().send(kChannel, "x", replies.callback());
    // The pair may go only after the handler has run and handed over its reply; before that this
    // would be the case of the undelivered message.
    QTRY_VERIFY(kept);
    messenger.reset();

    kept->send("after");
    // Destroying an unanswered reply sends an empty answer. This one was answered, so "after" must
    // remain the only entry.
    kept.reset();
    QTRY_COMPARE(replies.received.size(), 1);
    QCOMPARE(replies.received.first(), QByteArray("after"));
}

QTEST_GUILESS_MAIN(TestLocalMessenger)
#include "tst_local_messenger.moc"
