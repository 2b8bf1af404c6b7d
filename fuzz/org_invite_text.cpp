// The pasted invitation text, as UTF-8, and the "invite" body made from it.

#include "client/org/invite_text.h"
#include "client/org/org_actions.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tarovel;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<InvitePerson> people = parseInviteText(text);
    for (const InvitePerson &person : people) {
        // Nothing blank goes out, and a phone is never empty.
        if (person.phone.isEmpty())
            __builtin_trap();
    }
    orgaction::invite(people).toJson();
    return 0;
}
