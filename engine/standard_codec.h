#pragma once

#include "engine/codec_result.h"
#include "engine/method_call.h"
#include "engine/method_response.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace engine {

// The standard method codec, little-endian, one type byte per value:
//   null, true, false, int32, int64, float64 (aligned to 8 from the start of
//   the message), UTF-8 text, bytes, list, map with text keys.
// As QVariant: QVariant(), bool, int, qlonglong, double, QString, QByteArray,
// QVariantList, QVariantMap. Encoding also takes the other integer types (by
// value), float, QStringList and QVariantHash; anything else is an error.
//
// Decoding checks every length against the bytes that remain before it
// allocates, limits nesting, and rejects trailing bytes.
class StandardCodec
{
public:
    static constexpr int kMaxDepth = 64;

    static CodecResult<QByteArray> encodeValue(const QVariant &value);
    static CodecResult<QVariant> decodeValue(const QByteArray &data);

    // The method name as text, then the argument value.
    static CodecResult<QByteArray> encodeMethodCall(const MethodCall &call);
    static CodecResult<MethodCall> decodeMethodCall(const QByteArray &data);

    // Byte 0 then the value; or byte 1 then code, message (text, or null when
    // the message is a null QString) and details.
    static CodecResult<QByteArray> encodeSuccessEnvelope(const QVariant &value);
    static CodecResult<QByteArray> encodeErrorEnvelope(const QString &code, const QString &message,
                                                       const QVariant &details);
    // Never yields "not implemented": an empty reply means that, and it is no envelope.
    static CodecResult<MethodResponse> decodeEnvelope(const QByteArray &data);
};

} // namespace engine
