/*
 * Translates between QVariant values and the bytes of method calls and reply envelopes. A Writer
 * appends to one buffer and a Reader moves one position through the data, both recursing into
 * lists and maps. Their steps return false at the first failure and keep its text, and the callers
 * chain them so that nothing runs after it; a CodecResult then holds either the complete result or
 * that error. Reads must follow the exact order of the writes, since nothing but the tags and
 * sizes marks where a value ends.
 */
#include "engine/standard_codec.h"

#include <QStringDecoder>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>
#include <QtEndian>

#include <cstring>
#include <limits>

namespace engine {

namespace {

// These numbers are the wire format and cannot be changed without breaking the other side. The
// gaps (5 and 9 to 11) are refused by the Reader as unknown tags.
enum class Tag : quint8 {
    null = 0,
    trueValue = 1,
    falseValue = 2,
    int32 = 3,
    int64 = 4,
    float64 = 6,
    string = 7,
    bytes = 8,
    list = 12,
    map = 13,
};

constexpr quint8 kSuccessEnvelope = 0;
constexpr quint8 kErrorEnvelope = 1;
// The first byte of a size: up to 253 it is the size itself, 254 announces 16 bits that follow and
// 255 announces 32.
constexpr quint8 kSize16 = 254;
constexpr quint8 kSize32 = 255;
constexpr qsizetype kFloatAlignment = 8;
// Limits only the memory reserved up front, not the length of a list: a count of 5000 reserves
// 1024 items and the rest grow by appending.
constexpr quint32 kMaxReserve = 1024;

// Builds one message. After a failure the buffer still holds the part already written, so it is of
// use only when every write returned true.
class Writer
{
public:
    bool writeValue(const QVariant &value, int depth = 0)
    {
        // The outermost value has depth 0, so a value may sit inside 64 containers but not 65. The
        // limit also bounds the recursion.
        if (depth > StandardCodec::kMaxDepth)
            return fail(QStringLiteral("nesting deeper than %1").arg(StandardCodec::kMaxDepth));

        // The stored type decides, not isNull(): a QVariant holding a null QString goes out as
        // empty text, not as null.
        switch (value.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            writeTag(Tag::null);
            return true;
        case QMetaType::Bool:
            writeTag(value.toBool() ? Tag::trueValue : Tag::falseValue);
            return true;
        case QMetaType::Int:
            writeInt32(value.toInt());
            return true;
        // Stays 64 bits wide even when the number is small, so a qlonglong 5 comes back as a
        // qlonglong.
        case QMetaType::LongLong:
            writeInt64(value.toLongLong());
            return true;
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::UInt:
        case QMetaType::Long:
            // The width follows the number here: a uint of 5 is sent as int32, one of 3000000000
            // as int64.
            return writeInteger(value.toLongLong());
        case QMetaType::ULong:
        case QMetaType::ULongLong: {
            const qulonglong unsignedValue = value.toULongLong();
            // Compared while still unsigned, because the cast below would turn anything larger
            // into a negative number.
            if (unsignedValue > qulonglong(std::numeric_limits<qint64>::max()))
                return fail(QStringLiteral("integer too large for int64"));
            return writeInteger(qint64(unsignedValue));
        }
        case QMetaType::Double:
        case QMetaType::Float:
            // A float widens to double without loss, but it is read back as a double.
            writeFloat64(value.toDouble());
            return true;
        case QMetaType::QString:
            writeTag(Tag::string);
            return writeBlob(value.toString().toUtf8());
        case QMetaType::QByteArray:
            writeTag(Tag::bytes);
            return writeBlob(value.toByteArray());
        // Gives the same bytes as a QVariantList of the same texts, so it is read back as a
        // QVariantList.
        case QMetaType::QStringList: {
            const QStringList list = value.toStringList();
            writeTag(Tag::list);
            if (!writeSize(list.size()))
                return false;
            for (const QString &item : list) {
                writeTag(Tag::string);
                if (!writeBlob(item.toUtf8()))
                    return false;
            }
            return true;
        }
        case QMetaType::QVariantList: {
            const QVariantList list = value.toList();
            writeTag(Tag::list);
            if (!writeSize(list.size()))
                return false;
            for (const QVariant &item : list) {
                if (!writeValue(item, depth + 1))
                    return false;
            }
            return true;
        }
        case QMetaType::QVariantMap:
            return writeMap(value.toMap(), depth);
        // A hash is written in its own iteration order, so equal hashes may give different bytes;
        // a QVariantMap goes out sorted by key.
        case QMetaType::QVariantHash:
            return writeMap(value.toHash(), depth);
        default:
            return fail(QStringLiteral("unsupported value type %1").arg(QString::fromLatin1(value.typeName())));
        }
    }

    // Unlike writeValue, keeps null apart from empty: a null text is the single byte 0, an empty
    // one is the bytes 7 and 0.
    bool writeTextOrNull(const QString &text)
    {
        if (text.isNull()) {
            writeTag(Tag::null);
            return true;
        }
        writeTag(Tag::string);
        return writeBlob(text.toUtf8());
    }

    void writeByte(quint8 byte) { m_buffer.append(char(byte)); }

    const QByteArray &buffer() const { return m_buffer; }
    const QString &error() const { return m_error; }

private:
    template <typename Map>
    bool writeMap(const Map &map, int depth)
    {
        // The size counts pairs, and each pair is a key followed by its value. Keys carry a string
        // tag of their own, which the Reader insists on.
        writeTag(Tag::map);
        if (!writeSize(map.size()))
            return false;
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            writeTag(Tag::string);
            if (!writeBlob(it.key().toUtf8()) || !writeValue(it.value(), depth + 1))
                return false;
        }
        return true;
    }

    bool writeInteger(qint64 value)
    {
        // Both bounds are included: 2147483647 still fits int32, 2147483648 takes int64.
        if (value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max())
            writeInt32(qint32(value));
        else
            writeInt64(value);
        return true;
    }

    void writeTag(Tag tag) { writeByte(quint8(tag)); }

    void writeInt32(qint32 value)
    {
        writeTag(Tag::int32);
        appendLittleEndian(value);
    }

    void writeInt64(qint64 value)
    {
        writeTag(Tag::int64);
        appendLittleEndian(value);
    }

    void writeFloat64(double value)
    {
        writeTag(Tag::float64);
        // The padding comes after the tag and counts from the start of the buffer, so the whole
        // message must be built in one Writer. In a success envelope the tag is at offset 1, six
        // zeros follow and the number starts at offset 8.
        while (m_buffer.size() % kFloatAlignment != 0)
            writeByte(0);
        quint64 bits = 0;
        static_assert(sizeof(bits) == sizeof(value));
        // Copies the bit pattern into an integer, so that the byte order is handled as for any
        // other integer.
        std::memcpy(&bits, &value, sizeof(bits));
        appendLittleEndian(bits);
    }

    bool writeBlob(const QByteArray &data)
    {
        // The size is in bytes, not characters: "é" counts as 2 in UTF-8.
        if (!writeSize(data.size()))
            return false;
        m_buffer.append(data);
        return true;
    }

    bool writeSize(qsizetype size)
    {
        if (size < 0 || quint64(size) > std::numeric_limits<quint32>::max())
            return fail(QStringLiteral("size %1 does not fit the size field").arg(size));
        // Takes the shortest form that fits: 253 is one byte, 254 becomes 254, 254, 0, and 70000
        // becomes 255 and four more bytes.
        if (size < kSize16) {
            writeByte(quint8(size));
        } else if (size <= std::numeric_limits<quint16>::max()) {
            writeByte(kSize16);
            appendLittleEndian(quint16(size));
        } else {
            writeByte(kSize32);
            appendLittleEndian(quint32(size));
        }
        return true;
    }

    template <typename T>
    void appendLittleEndian(T value)
    {
        char bytes[sizeof(T)];
        qToLittleEndian(value, bytes);
        m_buffer.append(bytes, sizeof(T));
    }

    // Keeps the first error, the one nearest the cause, and returns false so that callers can fail
    // and return in one statement.
    bool fail(QString error)
    {
        if (m_error.isEmpty())
            m_error = std::move(error);
        return false;
    }

    QByteArray m_buffer;
    QString m_error;
};

// Takes one message apart from front to back. After a false the position may lie in the middle of
// a value, so nothing more should be read.
class Reader
{
public:
    explicit Reader(const QByteArray &data) : m_data(data) {}

    // Sets out only once the whole value has been read, so a failed list or map leaves no partial
    // result there.
    bool readValue(QVariant &out, int depth = 0)
    {
        // Nesting is cheap to send, two bytes for each list of one item, so without this limit a
        // short message could exhaust the stack.
        if (depth > StandardCodec::kMaxDepth)
            return fail(QStringLiteral("nesting deeper than %1").arg(StandardCodec::kMaxDepth));

        quint8 tag = 0;
        if (!readByte(tag))
            return false;
        switch (Tag(tag)) {
        case Tag::null:
            out = QVariant();
            return true;
        case Tag::trueValue:
            out = QVariant(true);
            return true;
        case Tag::falseValue:
            out = QVariant(false);
            return true;
        case Tag::int32: {
            qint32 value = 0;
            if (!readLittleEndian(value))
                return false;
            out = QVariant(int(value));
            return true;
        }
        case Tag::int64: {
            qint64 value = 0;
            if (!readLittleEndian(value))
                return false;
            out = QVariant(qlonglong(value));
            return true;
        }
        case Tag::float64: {
            // Skips the same padding the Writer adds, whatever the bytes contain. Positions count
            // from the start of the message, so the Reader must be given all of it, not a slice.
            while (m_pos % kFloatAlignment != 0) {
                quint8 padding = 0;
                if (!readByte(padding))
                    return false;
            }
            quint64 bits = 0;
            if (!readLittleEndian(bits))
                return false;
            double value = 0;
            std::memcpy(&value, &bits, sizeof(value));
            out = QVariant(value);
            return true;
        }
        case Tag::string: {
            QString text;
            if (!readText(text))
                return false;
            out = QVariant(text);
            return true;
        }
        case Tag::bytes: {
            QByteArray bytes;
            if (!readBlob(bytes))
                return false;
            out = QVariant(bytes);
            return true;
        }
        case Tag::list: {
            quint32 count = 0;
            // Each item takes at least one byte, so a larger count is a lie.
            if (!readSize(count) || !checkRemaining(count))
                return false;
            QVariantList list;
            // Items are far larger than their bytes: let a long list grow as it proves itself.
            list.reserve(qMin(count, kMaxReserve));
            for (quint32 i = 0; i < count; ++i) {
                QVariant item;
                if (!readValue(item, depth + 1))
                    return false;
                list.append(item);
            }
            out = QVariant(list);
            return true;
        }
        case Tag::map: {
            quint32 count = 0;
            // A pair takes more than two bytes, so this is a lower bound. The count is widened
            // before doubling, since 2147483648 times 2 would wrap to 0 in 32 bits.
            if (!readSize(count) || !checkRemaining(qsizetype(count) * 2))
                return false;
            QVariantMap map;
            for (quint32 i = 0; i < count; ++i) {
                quint8 keyTag = 0;
                if (!readByte(keyTag))
                    return false;
                if (Tag(keyTag) != Tag::string)
                    return fail(QStringLiteral("map key is not text"));
                QString key;
                if (!readText(key))
                    return false;
                // Inserting would silently replace the earlier value, so a repeated key is
                // refused, before its value is even read.
                if (map.contains(key))
                    return fail(QStringLiteral("duplicate map key"));
                QVariant item;
                if (!readValue(item, depth + 1))
                    return false;
                map.insert(key, item);
            }
            out = QVariant(map);
            return true;
        }
        }
        // Only unknown tags get here, as every case above returns. The tag has already been
        // consumed, hence the offset one back.
        return fail(QStringLiteral("unknown type tag %1 at offset %2").arg(tag).arg(m_pos - 1));
    }

    // A text value, or null when allowNull and the value is null.
    bool readTaggedText(QString &out, bool allowNull)
    {
        quint8 tag = 0;
        if (!readByte(tag))
            return false;
        // With allowNull false, a null falls through to the error below like any other tag that is
        // not text.
        if (allowNull && Tag(tag) == Tag::null) {
            out = QString();
            return true;
        }
        if (Tag(tag) != Tag::string)
            return fail(QStringLiteral("expected text at offset %1").arg(m_pos - 1));
        return readText(out);
    }

    bool readByte(quint8 &out)
    {
        if (!checkRemaining(1))
            return false;
        out = quint8(m_data.at(m_pos++));
        return true;
    }

    // Belongs at the end of a decode: readValue stops where its value ends and would not notice
    // bytes left over.
    bool finish()
    {
        if (m_pos != m_data.size())
            return fail(QStringLiteral("%1 trailing bytes").arg(m_data.size() - m_pos));
        return true;
    }

    const QString &error() const { return m_error; }

private:
    bool readText(QString &out)
    {
        QByteArray utf8;
        if (!readBlob(utf8))
            return false;
        // Keep a leading BOM as a character: the text must come back as sent.
        // Stateless, so a sequence cut off at the end counts as an error too.
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        // The conversion happens on assignment to a QString, so hasError() means something only
        // after this line; with auto the decoding would be put off.
        QString text = decoder.decode(utf8);
        if (decoder.hasError())
            return fail(QStringLiteral("text is not valid UTF-8"));
        // Empty text stays distinct from the null of an absent message.
        out = text.isNull() ? QString(QLatin1String("")) : std::move(text);
        return true;
    }

    bool readBlob(QByteArray &out)
    {
        quint32 size = 0;
        // Checked first because mid() silently returns fewer bytes when the range runs past the
        // end.
        if (!readSize(size) || !checkRemaining(size))
            return false;
        out = m_data.mid(m_pos, size);
        m_pos += size;
        return true;
    }

    bool readSize(quint32 &out)
    {
        quint8 first = 0;
        if (!readByte(first))
            return false;
        // The reverse of writeSize, though a longer form than needed is accepted too: 254, 5, 0
        // reads as 5.
        if (first < kSize16) {
            out = first;
            return true;
        }
        if (first == kSize16) {
            quint16 size = 0;
            if (!readLittleEndian(size))
                return false;
            out = size;
            return true;
        }
        // The only first byte left is 255, so a 32-bit size follows.
        return readLittleEndian(out);
    }

    template <typename T>
    bool readLittleEndian(T &out)
    {
        if (!checkRemaining(sizeof(T)))
            return false;
        // Reads from any position, aligned or not.
        out = qFromLittleEndian<T>(m_data.constData() + m_pos);
        m_pos += sizeof(T);
        return true;
    }

    bool checkRemaining(qsizetype needed)
    {
        // Written as a difference because m_pos never exceeds the size, while adding needed to
        // m_pos could overflow.
        if (needed > m_data.size() - m_pos)
            return fail(QStringLiteral("truncated: %1 bytes needed at offset %2, %3 left")
                            .arg(needed)
                            .arg(m_pos)
                            .arg(m_data.size() - m_pos));
        return true;
    }

    bool fail(QString error)
    {
        if (m_error.isEmpty())
            m_error = std::move(error);
        return false;
    }

    // A reference, not a copy: the data must outlive the Reader.
    const QByteArray &m_data;
    // Moves forward only after checkRemaining has agreed, so it stays between 0 and the size of
    // the data.
    qsizetype m_pos = 0;
    QString m_error;
};

// Drops the partly written buffer on failure, so callers never see half a message.
CodecResult<QByteArray> finished(const Writer &writer, bool ok)
{
    if (!ok)
        return CodecResult<QByteArray>::failure(writer.error());
    return CodecResult<QByteArray>::ok(writer.buffer());
}

} // namespace

CodecResult<QByteArray> StandardCodec::encodeValue(const QVariant &value)
{
    Writer writer;
    const bool ok = writer.writeValue(value);
    return finished(writer, ok);
}

CodecResult<QVariant> StandardCodec::decodeValue(const QByteArray &data)
{
    Reader reader(data);
    QVariant value;
    if (!reader.readValue(value) || !reader.finish())
        return CodecResult<QVariant>::failure(reader.error());
    return CodecResult<QVariant>::ok(value);
}

CodecResult<QByteArray> StandardCodec::encodeMethodCall(const MethodCall &call)
{
    Writer writer;
    // Both values go through one Writer, so the name shifts the padding of a double after it:
    // "add" takes 5 bytes and the tag a sixth, then two zeros bring the number to offset 8.
    const bool ok = writer.writeValue(QVariant(call.method)) && writer.writeValue(call.arguments);
    return finished(writer, ok);
}

CodecResult<MethodCall> StandardCodec::decodeMethodCall(const QByteArray &data)
{
    Reader reader(data);
    MethodCall call;
    // The chain stops at the first failure, so the error is that of the earliest bad part. A null
    // in place of the name is refused.
    if (!reader.readTaggedText(call.method, false) || !reader.readValue(call.arguments) || !reader.finish())
        return CodecResult<MethodCall>::failure(reader.error());
    return CodecResult<MethodCall>::ok(call);
}

CodecResult<QByteArray> StandardCodec::encodeSuccessEnvelope(const QVariant &value)
{
    Writer writer;
    // Even a null value gives two bytes, 0 and 0, so a success can never be mistaken for the empty
    // reply.
    writer.writeByte(kSuccessEnvelope);
    const bool ok = writer.writeValue(value);
    return finished(writer, ok);
}

CodecResult<QByteArray> StandardCodec::encodeErrorEnvelope(const QString &code, const QString &message,
                                                           const QVariant &details)
{
    Writer writer;
    writer.writeByte(kErrorEnvelope);
    // Only the message may travel as null. A null code is written as empty text, because
    // decodeEnvelope demands text there.
    const bool ok = writer.writeValue(QVariant(code)) && writer.writeTextOrNull(message)
                    && writer.writeValue(details);
    return finished(writer, ok);
}

CodecResult<MethodResponse> StandardCodec::decodeEnvelope(const QByteArray &data)
{
    Reader reader(data);
    quint8 kind = 0;
    // Empty data fails here as truncated, so callers have to handle an empty reply beforehand.
    if (!reader.readByte(kind))
        return CodecResult<MethodResponse>::failure(reader.error());
    if (kind == kSuccessEnvelope) {
        QVariant value;
        if (!reader.readValue(value) || !reader.finish())
            return CodecResult<MethodResponse>::failure(reader.error());
        return CodecResult<MethodResponse>::ok(MethodResponse::success(value));
    }
    if (kind == kErrorEnvelope) {
        QString code;
        QString message;
        QVariant details;
        // The message is the one text allowed to be null; the details may be any value, null
        // included.
        if (!reader.readTaggedText(code, false) || !reader.readTaggedText(message, true)
            || !reader.readValue(details) || !reader.finish())
            return CodecResult<MethodResponse>::failure(reader.error());
        return CodecResult<MethodResponse>::ok(MethodResponse::error(code, message, details));
    }
    // Any first byte other than 0 or 1 ends here, without looking at what follows it.
    return CodecResult<MethodResponse>::failure(QStringLiteral("unknown envelope kind %1").arg(kind));
}

} // namespace engine
