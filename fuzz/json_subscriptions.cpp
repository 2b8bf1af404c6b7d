// The user's subscriptions, with the titles, prices, days and workspace rules
// the store and the workspace take from them.

#include "fuzz/json_answer.h"

#include "client/core/persian_format.h"
#include "client/store/subscription.h"

// Reads the answer as a subscription list and runs the title, price, day and workspace functions
// on each entry, dropping their results.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tarovel;
    return fuzzing::readJsonAnswer(data, size, [](const QJsonValue &answer) {
        const QString conversation = QStringLiteral("/c/0f8e2b1c-3d4a-4e5f-9a6b-7c8d9e0f1a2b");
        for (const Subscription &s : readSubscriptionList(answer)) {
            serviceTitle(s);
            s.isWaitingPreorder();
            formatToman(s.renewPrice);
            formatDaysLeft(s.daysRemaining);
            if (s.expiresAt)
                formatJalaliDate(*s.expiresAt);
            // The proxy rule is tried on the workspace as read, on its pinned copy when there is
            // one, and on the workspace with a conversation path laid over it.
            if (s.workspace) {
                isPinnedProxyUrl(*s.workspace);
                if (const std::optional<Workspace> copy = pinnedCopy(*s.workspace))
                    isPinnedProxyUrl(*copy);
                isPinnedProxyUrl(withConversationPath(*s.workspace, conversation));
            }
        }
    });
}
