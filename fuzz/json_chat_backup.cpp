// The three chat-backup answers: the entitlement, a subscription's list of
// saved conversations with the counts its page shows, and one conversation's
// messages, each tried on the same input.

#include "fuzz/json_answer.h"

#include "client/core/persian_format.h"
#include "client/workspace/chat_backup_service.h"

namespace {

template <typename Read>
void refusedOnlyAsDocumented(Read read)
{
    try {
        read();
    } catch (const tarovel::FormatError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tarovel;
    return fuzzing::readJsonAnswer(data, size, [](const QJsonValue &answer) {
        refusedOnlyAsDocumented([&] { readChatBackupEntitled(answer); });
        refusedOnlyAsDocumented([&] {
            for (const ChatBackupEntry &entry : readChatBackupList(answer)) {
                formatPersianNumber(entry.messageCount);
                fuzzing::expect(!entry.title.isNull(), "an entry always has a title to show");
                if (entry.conversationId != QLatin1String(".") && entry.conversationId != QLatin1String(".."))
                    fuzzing::expect(!chatBackupPath(entry.conversationId).mid(13).contains(QLatin1Char('/')),
                                    "a conversation id stays one path segment");
            }
        });
        refusedOnlyAsDocumented([&] { readChatBackupMessages(answer); });
    });
}
