/*
 * Turns a handler's outcome into reply bytes and sends them through the BinaryReply it owns. Every
 * outcome ends in answer(), which drops whatever comes after the first reply.
 */
#include "engine/method_result.h"

#include "engine/method_channel.h"
#include "engine/standard_codec.h"

namespace engine {

MethodResult::MethodResult(std::unique_ptr<BinaryReply> reply) : m_reply(std::move(reply)) {}

MethodResult::~MethodResult()
{
    if (!isAnswered())
        notImplemented();
}

void MethodResult::success(const QVariant &value)
{
    const CodecResult<QByteArray> encoded = StandardCodec::encodeSuccessEnvelope(value);
    if (!encoded) {
        error(kEncodeFailed, encoded.error());
        return;
    }
    answer(encoded.value());
}

void MethodResult::error(const QString &code, const QString &message, const QVariant &details)
{
    CodecResult<QByteArray> encoded = StandardCodec::encodeErrorEnvelope(code, message, details);
    // Usually the details are what could not be encoded, so the second try leaves them out and
    // reports the reason instead.
    if (!encoded)
        encoded = StandardCodec::encodeErrorEnvelope(kEncodeFailed, encoded.error(), QVariant());
    if (encoded)
        answer(encoded.value());
    else
        notImplemented();
}

void MethodResult::notImplemented()
{
    // Empty bytes are what the calling side reads as "not implemented".
    answer(QByteArray());
}

bool MethodResult::isAnswered() const
{
    // A missing reply counts as answered, which keeps answer() from dereferencing null.
    return !m_reply || m_reply->isAnswered();
}

void MethodResult::answer(const QByteArray &reply)
{
    if (isAnswered())
        return;
    m_reply->send(reply);
}

} // namespace engine
