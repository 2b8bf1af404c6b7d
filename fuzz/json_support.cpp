// The support contacts. The answer's two lists are walked the way
// SupportService does (its loop sits inside a coroutine); each contact is
// read, and its kind and glyph found as the support page finds them.

#include "fuzz/json_answer.h"

#include "client/core/json_reader.h"
#include "client/shell/support_contact.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tarovel;
    return fuzzing::readJsonAnswer(data, size, [](const QJsonValue &answer) {
        const QJsonObject root = requireObject(answer, QStringLiteral("support"));
        for (const char *list : {"contacts", "social"}) {
            for (const QJsonObject &entry : readObjectList(root, QLatin1String(list))) {
                const SupportContact contact = SupportContact::fromJson(entry);
                fuzzing::expect(!contact.url || !contact.url->isEmpty(), "a contact's url is never an empty text");
                if (contact.url)
                    contactKindFromUrl(*contact.url);
                contactIcon(contact.kind);
            }
        }
    });
}
