// The profile answer, and what the account page makes of it.

#include "fuzz/json_answer.h"

#include "client/core/json_reader.h"
#include "client/core/persian_format.h"
#include "client/core/user_profile.h"

// Reads the answer as a profile, checks its join date and shown name, then formats its date and
// figures.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tarovel;
    return fuzzing::readJsonAnswer(data, size, [](const QJsonValue &answer) {
        // The reader takes its clock as an argument, and a constant one makes a profile without a
        // join date read the same on each run.
        const Clock now = [] { return QDateTime::fromSecsSinceEpoch(1'750'000'000); };
        const UserProfile profile = readUserProfile(requireObject(answer, QStringLiteral("profile answer")), now);
        fuzzing::expect(profile.createdAt.isValid(), "the join date falls back to now");
        fuzzing::expect(!profile.shownName().isEmpty(), "the shown name is never empty");
        formatJalaliDate(profile.createdAt);
        formatPersianNumber(profile.purchaseCount);
        formatToman(profile.totalSpent);
    });
}
