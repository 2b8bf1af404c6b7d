/*
 * Turns JSON answers about gifts into plain value structs and counts the digits in typed phone
 * numbers. The overview reader runs the plan and gift readers over its three arrays, and they fill
 * their structs field by field through shared JSON helpers. Nothing is kept between calls, so the
 * functions can be called in any order.
 */
#include "gift.h"

#include "store_reading.h"

#include "client/core/json_reader.h"

#include <QJsonArray>

namespace tarovel {

namespace {

std::optional<QDateTime> readLocalDateTime(const QJsonObject &obj, const QString &key)
{
    // The gift's three dates pass through here, which is what keeps them all in local time; none
    // stays none.
    std::optional<QDateTime> read = readAnyDateTime(obj, key);
    if (read)
        read = read->toLocalTime();
    return read;
}

// Items that are not objects are skipped, not fatal.
template <typename Read>
auto readSkippingList(const QJsonObject &obj, const QString &key, Read read)
{
    // The element type is whatever the passed reader returns, so one template serves both plans
    // and gifts.
    QList<decltype(read(QJsonObject()))> records;
    for (const QJsonValue &item : readArray(obj, key)) {
        // Given an object, a null and a number, the list gets one record. An exception thrown
        // while reading an object is not caught, so it ends the whole list.
        if (item.isObject())
            records.append(read(item.toObject()));
    }
    return records;
}

} // namespace

const GiftPlan *GiftsOverview::plan(const QString &id) const
{
    // The result points into plans, so it must not be used after this overview is destroyed or its
    // list changes. With duplicate ids the first one wins.
    for (const GiftPlan &offered : plans) {
        if (offered.id == id)
            return &offered;
    }
    return nullptr;
}

GiftPlan readGiftPlan(const QJsonObject &obj)
{
    GiftPlan plan;
    plan.id = readTextForm(obj, QStringLiteral("id"));
    plan.productName = readTextForm(obj, QStringLiteral("productName"));
    plan.type = readTextForm(obj, QStringLiteral("type"));
    plan.icon = readOptionalText(obj, QStringLiteral("icon"));
    plan.price = readInt(obj, QStringLiteral("price"), 0);
    plan.durationDays = readInt(obj, QStringLiteral("durationDays"), 0);
    plan.preorder = isJsonTrue(obj.value(QStringLiteral("preorder")));
    return plan;
}

Gift readGift(const QJsonObject &obj)
{
    Gift gift;
    gift.id = readTextForm(obj, QStringLiteral("id"));
    gift.productName = readTextForm(obj, QStringLiteral("productName"));
    gift.type = readTextForm(obj, QStringLiteral("type"));
    gift.icon = readOptionalText(obj, QStringLiteral("icon"));
    gift.durationDays = readInt(obj, QStringLiteral("durationDays"), 0);
    gift.amount = readInt(obj, QStringLiteral("amount"), 0);
    gift.phone = readTextForm(obj, QStringLiteral("phone"));
    gift.fromName = readTextForm(obj, QStringLiteral("fromName"));
    // A message of only spaces becomes an empty string, not none, so having a value does not mean
    // there is text to show.
    if (const std::optional<QString> message = readOptionalText(obj, QStringLiteral("message")))
        gift.message = message->trimmed();
    // Kept as raw text: an unknown status is accepted, and both isWaiting and isClaimed are then
    // false.
    gift.status = readTextForm(obj, QStringLiteral("status"));
    gift.closeReason = readOptionalText(obj, QStringLiteral("closeReason"));
    gift.sentAt = readLocalDateTime(obj, QStringLiteral("sentAt"));
    gift.claimBy = readLocalDateTime(obj, QStringLiteral("claimBy"));
    gift.claimedAt = readLocalDateTime(obj, QStringLiteral("claimedAt"));
    gift.canExtend = isJsonTrue(obj.value(QStringLiteral("canExtend")));
    return gift;
}

GiftsOverview readGiftsOverview(const QJsonObject &obj)
{
    GiftsOverview overview;
    overview.wallet = readInt(obj, QStringLiteral("wallet"), 0);
    overview.myName = readTextForm(obj, QStringLiteral("myName"));
    overview.plans = readSkippingList(obj, QStringLiteral("plans"), readGiftPlan);
    overview.received = readSkippingList(obj, QStringLiteral("received"), readGift);
    overview.sent = readSkippingList(obj, QStringLiteral("sent"), readGift);
    return overview;
}

GiftPurchase readGiftPurchase(const QJsonObject &answer)
{
    GiftPurchase purchase;
    purchase.giftId = readTextForm(answer, QStringLiteral("giftId"));
    purchase.paymentUrl = readOptionalText(answer, QStringLiteral("paymentUrl"));
    return purchase;
}

QString readClaimState(const QJsonObject &answer)
{
    return readTextForm(answer, QStringLiteral("state"), QStringLiteral("active"));
}

bool isPhoneDigit(char16_t unit)
{
    return (unit >= u'0' && unit <= u'9') || (unit >= 0x06F0 && unit <= 0x06F9) || (unit >= 0x0660 && unit <= 0x0669);
}

qsizetype countPhoneDigits(const QString &text)
{
    qsizetype digits = 0;
    // "0912-345 6789" gives 11. A digit outside the basic plane arrives as two surrogates, and
    // neither is counted.
    for (const QChar unit : text) {
        if (isPhoneDigit(unit.unicode()))
            ++digits;
    }
    return digits;
}

} // namespace tarovel
