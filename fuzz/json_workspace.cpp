// A workspace record alone, with every rule derived from it; a text answer is
// tried as a path.

#include "fuzz/json_answer.h"

#include "client/store/workspace_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tarovel;
    return fuzzing::readJsonAnswer(data, size, [](const QJsonValue &answer) {
        if (answer.isString()) {
            isConversationPath(answer.toString());
            return;
        }
        const std::optional<Workspace> workspace = readWorkspace(answer.toObject());
        if (!workspace)
            return;
        workspace->panelHost();
        isPinnedProxyUrl(*workspace);
        if (const std::optional<Workspace> copy = pinnedCopy(*workspace))
            isPinnedProxyUrl(*copy);
        const Workspace opened =
            withConversationPath(*workspace, QStringLiteral("/c/0f8e2b1c-3d4a-4e5f-9a6b-7c8d9e0f1a2b"));
        isPinnedProxyUrl(opened);
    });
}
