// The version answer. UpdateChecker reads it inside its coroutine
// (fetchLatestVersion): "latest" in its text form, checked against the
// version pattern and compared with the client's own; the notice then shows
// it. The same steps run here on the checker's public functions.

#include "fuzz/json_answer.h"

#include "client/core/api_client.h"
#include "client/core/json_reader.h"
#include "client/shell/update_checker.h"

#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tarovel;
    return fuzzing::readJsonAnswer(data, size, [](const QJsonValue &answer) {
        const QString text =
            answer.isObject() ? jsonTextForm(answer.toObject().value(QStringLiteral("latest"))) : QString();
        // Unchecked too: the comparison must take any text, and be an order.
        const bool newer = UpdateChecker::isNewerVersion(text, ApiClient::appVersion);
        fuzzing::expect(!(newer && UpdateChecker::isNewerVersion(ApiClient::appVersion, text)),
                        "two versions are never both newer than each other");
        fuzzing::expect(!UpdateChecker::isNewerVersion(text, text), "no version is newer than itself");
        if (UpdateChecker::matchesVersionPattern(text) && UpdateChecker::isNewerVersion(text, ApiClient::appVersion))
            UpdateChecker::promptMessage(text, ApiClient::appVersion);
    });
}
