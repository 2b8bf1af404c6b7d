#pragma once

// What every JSON reader's target shares: the input is the body of a panel
// answer, decoded the way ApiClient decodes one, and the reader may refuse it
// only with the errors it documents.

#include "client/core/api_error.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <typeinfo>

namespace fuzzing {

// As ApiClient reads a body marked as JSON: any JSON value, a bare text,
// number, boolean or null included; an empty body is null.
inline std::optional<QJsonValue> jsonAnswer(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    if (body.trimmed().isEmpty())
        return QJsonValue(QJsonValue::Null);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson("[" + body + "]", &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    return document.array().at(0);
}

// Any other exception is a finding. Named here, since std::terminate would
// only say that something was thrown.
[[noreturn]] inline void foreignException(const std::exception &e)
{
    std::fprintf(stderr, "uncaught %s: %s\n", typeid(e).name(), e.what());
    std::abort();
}

// A promise of the reader's header that the value it returned breaks.
inline void expect(bool kept, const char *promise)
{
    if (kept)
        return;
    std::fprintf(stderr, "broken promise: %s\n", promise);
    std::abort();
}

// Runs read on the decoded answer. FormatError and ApiError are how readers
// refuse an answer. Returns what LLVMFuzzerTestOneInput returns: -1 keeps
// input that is not JSON at all out of the corpus.
template <typename Read>
int readJsonAnswer(const uint8_t *data, size_t size, Read read)
{
    const std::optional<QJsonValue> answer = jsonAnswer(data, size);
    if (!answer)
        return -1;
    try {
        read(*answer);
    } catch (const tarovel::FormatError &) {
    } catch (const tarovel::ApiError &) {
    } catch (const std::exception &e) {
        foreignException(e);
    }
    return 0;
}

} // namespace fuzzing
