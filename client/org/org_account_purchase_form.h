#pragma once

#include "org_view.h"

#include <QList>
#include <QWidget>

#include <functional>

class QLineEdit;

namespace tarovel {

class KitLabel;
class OptionTile;
class PanelButton;

// Picks a plan and a name for a new organisation account.
class OrgAccountPurchaseForm : public QWidget
{
    Q_OBJECT
public:
    using Done = std::function<void(OrgPlan plan, QString label)>;

    // plans: not empty; the first starts selected.
    OrgAccountPurchaseForm(QList<OrgPlan> plans, Done onDone, QWidget *parent = nullptr);

    void selectPlan(int index);
    const OrgPlan &selectedPlan() const;
    QLineEdit *labelField() const;
    PanelButton *continueButton() const;
    void done();
    OptionTile *planTile(int index) const;
    // The summary's values: the account's price, the price per member, the seats.
    QStringList summary() const;

private:
    void showSummary();

    QList<OrgPlan> m_plans;
    Done m_onDone;
    int m_selected = 0;
    QList<OptionTile *> m_tiles;
    QLineEdit *m_label;
    KitLabel *m_price;
    KitLabel *m_memberPrice;
    KitLabel *m_seats;
    PanelButton *m_continue;
};

} // namespace tarovel
