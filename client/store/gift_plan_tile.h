#pragma once

#include "gift.h"

#include "client/ui/panel_card.h"

namespace tarovel {

class GiftProductRow;

// One plan of the give section: its service, length and price, and a mark
// that shows whether it is the chosen one. A tap chooses it (the page sets
// the action).
class GiftPlanTile : public PanelCard
{
    Q_OBJECT
public:
    explicit GiftPlanTile(QWidget *parent = nullptr);

    void setPlan(const GiftPlan &plan);
    const GiftPlan &plan() const { return m_plan; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    GiftProductRow *productRow() const { return m_row; }

private:
    class SelectionMark;

    GiftPlan m_plan;
    bool m_selected = false;
    GiftProductRow *m_row;
    SelectionMark *m_mark;
};

} // namespace tarovel
