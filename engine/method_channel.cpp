/*
 * Carries method calls over a binary messenger in both directions. An outgoing call is encoded,
 * sent under the channel's name, and its reply bytes are turned into a MethodResponse, delivered
 * either by a coroutine or through a callback. An incoming message is decoded and passed to the
 * handler together with a MethodResult that sends the answer. Codec failures end up as error
 * responses in either direction.
 */
#include "engine/method_channel.h"

#include "engine/gui_thread.h"
#include "engine/standard_codec.h"

#include <coroutine>

namespace engine {

namespace {

MethodResponse responseFromReply(const QByteArray &reply)
{
    // Tested before decoding, because decodeEnvelope would report an empty reply as truncated.
    if (reply.isEmpty())
        return MethodResponse::notImplemented();
    CodecResult<MethodResponse> decoded = StandardCodec::decodeEnvelope(reply);
    if (!decoded)
        return MethodResponse::error(kDecodeFailed, decoded.error());
    return decoded.value();
}

// Suspends until the messenger's reply callback fires. The state is shared with
// the callback, so nothing in it points back at the channel.
class ReplyAwaiter
{
public:
    ReplyAwaiter(BinaryMessenger &messenger, const QString &channel, const QByteArray &message)
        : m_messenger(messenger), m_channel(channel), m_message(message), m_state(std::make_shared<State>())
    {
    }

    bool await_ready() const noexcept { return false; }

    bool await_suspend(std::coroutine_handle<> awaiting)
    {
        // While send() is still running the handle is null, so a reply given inside it only stores
        // its bytes. Clearing the handle before resuming keeps a repeated callback from resuming
        // the coroutine twice.
        m_messenger.send(m_channel, m_message, [state = m_state](const QByteArray &reply) {
            state->reply = reply;
            state->arrived = true;
            if (state->awaiting)
                std::exchange(state->awaiting, nullptr).resume();
        });
        // A messenger that answers inside send() must not leave us suspended.
        if (m_state->arrived)
            return false;
        // From here on the callback finds the handle and does the resuming.
        m_state->awaiting = awaiting;
        return true;
    }

    QByteArray await_resume() const { return m_state->reply; }

private:
    struct State
    {
        std::coroutine_handle<> awaiting;
        QByteArray reply;
        bool arrived = false;
    };

    BinaryMessenger &m_messenger;
    QString m_channel;
    QByteArray m_message;
    std::shared_ptr<State> m_state;
};

} // namespace

MethodChannel::MethodChannel(BinaryMessenger &messenger, QString name)
    : m_messenger(messenger), m_name(std::move(name))
{
}

MethodChannel::~MethodChannel()
{
    // A channel without a handler leaves the name alone, so it cannot remove one that another
    // channel set under it.
    if (m_hasHandler)
        m_messenger.setMessageHandler(m_name, {});
}

// The arguments are taken by value so that the coroutine frame owns them across the suspension.
QCoro::Task<MethodResponse> MethodChannel::invokeMethod(QString method, QVariant arguments)
{
    const CodecResult<QByteArray> encoded = StandardCodec::encodeMethodCall({method, arguments});
    if (!encoded)
        co_return MethodResponse::error(kEncodeFailed, encoded.error());
    const QByteArray reply = co_await ReplyAwaiter(m_messenger, m_name, encoded.value());
    co_return responseFromReply(reply);
}

void MethodChannel::invokeMethod(const QString &method, const QVariant &arguments, ResponseCallback onResponse)
{
    const CodecResult<QByteArray> encoded = StandardCodec::encodeMethodCall({method, arguments});
    if (!encoded) {
        if (onResponse) {
            // Posted, so that an encoding failure does not call back from inside this function.
            postToGuiThread([onResponse, error = encoded.error()] {
                onResponse(MethodResponse::error(kEncodeFailed, error));
            });
        }
        return;
    }
    BinaryMessenger::ReplyCallback callback;
    if (onResponse)
        callback = [onResponse](const QByteArray &reply) { onResponse(responseFromReply(reply)); };
    m_messenger.send(m_name, encoded.value(), std::move(callback));
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler)
{
    // Read before the handler is moved into the lambda below, which leaves it in an unspecified
    // state.
    m_hasHandler = bool(handler);
    if (!handler) {
        m_messenger.setMessageHandler(m_name, {});
        return;
    }
    m_messenger.setMessageHandler(
        m_name, [handler = std::move(handler)](const QByteArray &message, std::unique_ptr<BinaryReply> reply) {
            // Built before decoding, so that a message that fails to decode can still be answered
            // through it.
            auto result = std::make_unique<MethodResult>(std::move(reply));
            const CodecResult<MethodCall> call = StandardCodec::decodeMethodCall(message);
            if (!call) {
                result->error(kDecodeFailed, call.error());
                return;
            }
            handler(call.value(), std::move(result));
        });
}

} // namespace engine
