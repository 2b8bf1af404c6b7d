// The strict readers every model reader is made of (client/core/json_reader.h)
// and the date parsing of client/core/persian_format.h, on every member of the
// answer. The inbox counts are read only this way, inside the coroutine
// refreshInboxCounts: requireObject, then readInt of "gifts" and "invites".

#include "fuzz/json_answer.h"

#include "client/core/json_reader.h"
#include "client/core/persian_format.h"

#include <QJsonObject>

namespace {

using namespace tarovel;

// Runs the value readers on the answer, on the items of an array answer and on the members of each
// object among them. Calls that may refuse a value go through refusedOnlyByFormatError, which
// swallows the FormatError so that the next reader still gets the same member; other exceptions
// pass on to readJsonAnswer. Dates that parse go to showDate, which checks their Jalali day.
template <typename Read>
void refusedOnlyByFormatError(Read read)
{
    try {
        read();
    } catch (const FormatError &) {
    }
}

// A date as the screens show it, whose Jalali day must exist.
void showDate(const QDateTime &date)
{
    // An invalid date has no calendar day to convert, so the check below would mean nothing for
    // it.
    if (!date.isValid())
        return;
    formatJalaliDateTime(date);
    // The day is taken in local time, as a moment late in the UTC evening can already belong to
    // the next day locally.
    const QDate local = date.toLocalTime().date();
    const JalaliDate j = gregorianToJalali(local.year(), local.month(), local.day());
    // Day 31 passes in month 6 and aborts in month 7. Day 30 of month 12 passes whatever the year.
    fuzzing::expect(j.month >= 1 && j.month <= 12 && j.day >= 1 && j.day <= (j.month <= 6 ? 31 : 30),
                    "a Jalali date has a month of 1 to 12 and a day within it");
}

void readAsScalar(const QJsonValue &value)
{
    jsonTextForm(value);
    isAbsent(value);
    isJsonTrue(value);
    isJsonFalse(value);
    if (value.isDouble())
        jsonToInt(value);
    if (const auto local = parseLocalDateTime(value))
        showDate(*local);
    if (value.isString()) {
        if (const auto parsed = parseIsoDateTime(value.toString()))
            showDate(*parsed);
        toPersianDigits(value.toString());
    }
}

void readMembers(const QJsonObject &object)
{
    // Every reader gets every member whatever its type, so a text also reaches readBool and
    // readArray.
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        readAsScalar(it.value());
        refusedOnlyByFormatError([&] { readTextForm(object, key); });
        refusedOnlyByFormatError([&] { readRequiredText(object, key); });
        refusedOnlyByFormatError([&] { readOptionalText(object, key); });
        refusedOnlyByFormatError([&] { readBool(object, key); });
        refusedOnlyByFormatError([&] { formatPersianNumber(readInt(object, key, 0)); });
        refusedOnlyByFormatError([&] { readOptionalInt(object, key); });
        refusedOnlyByFormatError([&] { readArray(object, key); });
        refusedOnlyByFormatError([&] { readObjectList(object, key); });
        refusedOnlyByFormatError([&] { readOptionalObject(object, key); });
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzing::readJsonAnswer(data, size, [](const QJsonValue &answer) {
        readAsScalar(answer);
        refusedOnlyByFormatError([&] { requireArray(answer, QStringLiteral("answer")); });
        if (answer.isArray()) {
            for (const QJsonValue &item : answer.toArray()) {
                readAsScalar(item);
                if (item.isObject())
                    readMembers(item.toObject());
            }
        }
        // This call has no guard: an answer that is no object leaves here by FormatError, which
        // readJsonAnswer takes as a refusal. Array items therefore have to be read before it.
        const QJsonObject object = requireObject(answer, QStringLiteral("answer"));
        readMembers(object);
        readInt(object, QStringLiteral("gifts"), 0);
        readInt(object, QStringLiteral("invites"), 0);
    });
}
