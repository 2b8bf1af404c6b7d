#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace tarovel {

// A plan the user may buy as a gift. Amounts are whole toman.
struct GiftPlan
{
    QString id;
    QString productName;
    QString type;                  // service key for the logo
    std::optional<QString> icon;   // inline SVG
    qint64 price = 0;
    qint64 durationDays = 0;
    bool preorder = false;
};

// A gift the user sent or received.
struct Gift
{
    QString id;
    QString productName;
    QString type;
    std::optional<QString> icon;
    qint64 durationDays = 0;
    qint64 amount = 0;   // the price paid
    QString phone;       // the receiver's number
    QString fromName;    // the giver's name, as the giver wrote it
    std::optional<QString> message;   // trimmed; may be empty
    // "sent" waits to be claimed, "claimed" is done, anything else is closed.
    QString status;
    std::optional<QString> closeReason;
    std::optional<QDateTime> sentAt;      // local time, as every date here
    std::optional<QDateTime> claimBy;
    std::optional<QDateTime> claimedAt;
    bool canExtend = false;

    bool isWaiting() const { return status == u"sent"; }
    bool isClaimed() const { return status == u"claimed"; }
};

struct GiftsOverview
{
    qint64 wallet = 0;   // the giver's balance
    QString myName;
    QList<GiftPlan> plans;    // server order, as the lists below
    QList<Gift> received;
    QList<Gift> sent;

    // None when no offered plan has the id.
    const GiftPlan *plan(const QString &id) const;
};

// The answer to a purchase: the gift's id (empty when the panel gave none)
// and the gateway address when it is paid there.
struct GiftPurchase
{
    QString giftId;
    std::optional<QString> paymentUrl;
};

// All throw FormatError for data of the wrong shape. List items that are not
// objects are skipped.
GiftPlan readGiftPlan(const QJsonObject &obj);
Gift readGift(const QJsonObject &obj);
GiftsOverview readGiftsOverview(const QJsonObject &obj);
GiftPurchase readGiftPurchase(const QJsonObject &answer);
// The claimed gift's state, "active" when the answer names none.
QString readClaimState(const QJsonObject &answer);

// A code unit of a phone number that counts as a digit: ASCII, Persian
// (U+06F0..U+06F9) or Arabic-Indic (U+0660..U+0669).
bool isPhoneDigit(char16_t unit);
// The digits among the text's UTF-16 code units, whatever stands between them.
qsizetype countPhoneDigits(const QString &text);

} // namespace tarovel
