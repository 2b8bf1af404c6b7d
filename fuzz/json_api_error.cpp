// The body of a failed request, turned into the error a screen shows, for
// each kind of failure it can come with.

#include "fuzz/json_answer.h"

#include "client/core/api_client.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tarovel;
    return fuzzing::readJsonAnswer(data, size, [](const QJsonValue &answer) {
        const RequestFailure failures[] = {
            {QStringLiteral("/me"), HttpFailure::other, 400, answer},
            {QStringLiteral("/me"), HttpFailure::other, 401, answer},
            {QStringLiteral("/auth/verify-code"), HttpFailure::other, 500, answer},
            {QStringLiteral("/me"), HttpFailure::connection, std::nullopt, answer},
        };
        for (const RequestFailure &failure : failures) {
            const ApiError error = ApiClient::toApiError(failure);
            fuzzing::expect(!error.message().trimmed().isEmpty(), "a failure always has a text to show");
        }
    });
}
