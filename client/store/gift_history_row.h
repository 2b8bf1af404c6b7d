#pragma once

#include "gift.h"

#include "client/ui/panel_card.h"
#include "client/ui/tone.h"

#include <QString>

#include <functional>

namespace tarovel {

class GiftProductRow;
class PanelButton;
class StatusBadge;

struct GiftBadge
{
    QString label;
    Tone tone = Tone::neutral;
    bool dot = false;

    friend bool operator==(const GiftBadge &, const GiftBadge &) = default;
};

// Where a gift the user sent stands: waiting (until its deadline), claimed,
// or closed with the money back.
GiftBadge sentGiftBadge(const Gift &gift);
// A received gift the history shows, which is always a claimed one.
GiftBadge receivedGiftBadge();

// One line of the history: a gift the user sent, or one they claimed. A sent
// gift still waiting offers "لغو"; the page gives its action.
class GiftHistoryRow : public PanelCard
{
    Q_OBJECT
public:
    explicit GiftHistoryRow(QWidget *parent = nullptr);

    // sent: the user gave it, else the user received and claimed it.
    void setGift(const Gift &gift, bool sent);
    const Gift &gift() const { return m_gift; }
    bool isSent() const { return m_sent; }
    bool offersCancel() const;
    // An empty action disables the button (while a request runs).
    void setCancelAction(std::function<void()> action);

    GiftProductRow *productRow() const { return m_row; }
    StatusBadge *badge() const { return m_badge; }
    PanelButton *cancelButton() const { return m_cancel; }

private:
    Gift m_gift;
    bool m_sent = false;
    GiftProductRow *m_row;
    StatusBadge *m_badge;
    PanelButton *m_cancel;
};

} // namespace tarovel
