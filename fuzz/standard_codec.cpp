// The standard codec's decoders on any bytes: a value, a method call and an
// envelope, as either end of a channel receives them. A decoded value must
// also encode, and encoding what decoding gave must be a fixed point (the
// first encoding may differ from the input: a long size form, padding bytes,
// map keys in another order).

#include "engine/standard_codec.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void finding(const char *what, const QString &detail = {})
{
    std::fprintf(stderr, "standard codec: %s %s\n", what, qPrintable(detail));
    std::abort();
}

void checkRoundTrip(const QVariant &value)
{
    const auto encoded = engine::StandardCodec::encodeValue(value);
    if (!encoded)
        finding("a decoded value does not encode:", encoded.error());
    const auto again = engine::StandardCodec::decodeValue(encoded.value());
    if (!again)
        finding("an encoded value does not decode:", again.error());
    const auto reencoded = engine::StandardCodec::encodeValue(again.value());
    if (!reencoded || reencoded.value() != encoded.value())
        finding("encoding is not a fixed point");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const auto value = engine::StandardCodec::decodeValue(bytes);
    if (value) {
        checkRoundTrip(value.value());
    } else if (value.error().isEmpty()) {
        finding("a refusal without a reason");
    }

    const auto call = engine::StandardCodec::decodeMethodCall(bytes);
    if (call) {
        const auto encoded = engine::StandardCodec::encodeMethodCall(call.value());
        if (!encoded)
            finding("a decoded call does not encode:", encoded.error());
        checkRoundTrip(call.value().arguments);
    }

    const auto envelope = engine::StandardCodec::decodeEnvelope(bytes);
    if (envelope) {
        const engine::MethodResponse &response = envelope.value();
        const auto encoded = response.isSuccess()
            ? engine::StandardCodec::encodeSuccessEnvelope(response.value())
            : engine::StandardCodec::encodeErrorEnvelope(response.errorCode(), response.errorMessage(),
                                                        response.errorDetails());
        if (!encoded)
            finding("a decoded envelope does not encode:", encoded.error());
        const auto again = engine::StandardCodec::decodeEnvelope(encoded.value());
        if (!again || again.value().kind() != response.kind()
            || again.value().errorMessage().isNull() != response.errorMessage().isNull())
            finding("an envelope does not come back as it was");
    }
    return 0;
}
