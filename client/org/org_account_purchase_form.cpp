/*
 * Lets the user pick one plan tile and type a name, with a summary of the chosen plan's prices and
 * seats below. The selection lives in m_selected: selectPlan changes it, marks the tiles and has
 * showSummary rewrite the three value labels. The continue button runs done(), which passes a copy
 * of the selected plan and the trimmed name to the callback. Tiles and plans share their index,
 * and the plan list does not change after the constructor.
 */
#include "org_account_purchase_form.h"

#include "client/core/persian_format.h"
#include "client/ui/field_label.h"
#include "client/ui/info_panel.h"
#include "client/ui/kit_label.h"
#include "client/ui/make_kit_label.h"
#include "client/ui/option_tile.h"
#include "client/ui/panel_button.h"
#include "client/ui/shown_text.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tarovel {

namespace {

namespace st = tokens::orgForms::purchase;

const QString kPlanPriceEnd = QStringLiteral(" تومان") + QStringLiteral(" برای ۳۰ روز");
const QString kLabel = QStringLiteral("نام دلخواه");
const QString kLabelHint = QStringLiteral("برای نمونه: واحد فروش");
const QString kPriceRow = QStringLiteral("هزینهٔ اکانت، ۳۰ روز");
const QString kMemberPriceRow = QStringLiteral("هزینهٔ هر کاربر، ۳۰ روز");
const QString kSeatsRow = QStringLiteral("ظرفیت");
const QString kFree = QStringLiteral("رایگان");
const QString kSeatsEnd = QStringLiteral(" کاربر");
const QString kContinue = QStringLiteral("ادامه");

} // namespace

OrgAccountPurchaseForm::OrgAccountPurchaseForm(QList<OrgPlan> plans, Done onDone, QWidget *parent)
    : QWidget(parent)
    , m_plans(std::move(plans))
    , m_onDone(std::move(onDone))
    , m_label(new QLineEdit)
    , m_price(makeKitLabel({}, st::summaryValue, nullptr))
    , m_memberPrice(makeKitLabel({}, st::summaryValue, nullptr))
    , m_seats(makeKitLabel({}, st::summaryValue, nullptr))
    , m_continue(new PanelButton(kContinue, PanelButtonVariant::primary, PanelButtonSize::md))
{
    // The page offers the form only with plans; an empty list still gives a
    // form that cannot continue rather than a crash.
    if (m_plans.isEmpty())
        m_plans << OrgPlan{};

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    for (int i = 0; i < m_plans.size(); ++i) {
        const OrgPlan &plan = m_plans.at(i);
        auto *tile = new OptionTile(shownLine(plan.productName), formatPersianNumber(plan.price) + kPlanPriceEnd);
        tile->setObjectName(QStringLiteral("planTile"));
        tile->setProperty("focusKey", QStringLiteral("plan:%1").arg(plan.id));
        // The index stays right because tiles are appended in the order of m_plans and neither
        // list changes later.
        tile->setAction([this, i] { selectPlan(i); });
        column->addWidget(tile);
        m_tiles << tile;
    }

    column->addSpacing(st::labelGap);
    column->addWidget(new FieldLabel(kLabel));
    m_label->setObjectName(QStringLiteral("accountLabel"));
    m_label->setFont(KitLabel::kitFont(tokens::orgForms::field));
    m_label->setPlaceholderText(kLabelHint);
    m_label->setMaxLength(st::labelMaxLength);
    m_label->setAccessibleName(kLabel);
    column->addWidget(m_label);

    auto *summary = new InfoPanel;
    summary->setObjectName(QStringLiteral("purchaseSummary"));
    auto *summaryRows = new QWidget;
    summary->addChild(summaryRows);
    auto *rows = new QGridLayout(summaryRows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setHorizontalSpacing(st::summaryRowGap);
    rows->setVerticalSpacing(st::summaryRowGap);
    rows->setColumnStretch(0, 1);
    int row = 0;
    // The rows stand in the order in which summary() returns their values: account price, member
    // price, seats. Change both together.
    for (const auto &[label, value] : {std::pair{kPriceRow, m_price}, std::pair{kMemberPriceRow, m_memberPrice},
                                       std::pair{kSeatsRow, m_seats}}) {
        rows->addWidget(makeKitLabel(label, st::summaryLabel, nullptr, &AppPalette::textMuted), row, 0);
        // Trailing follows the layout direction, so in a right-to-left layout the values line up
        // at the left edge.
        value->setAlignment(Qt::AlignTrailing | Qt::AlignTop);
        rows->addWidget(value, row, 1);
        ++row;
    }
    column->addSpacing(st::summaryGap);
    column->addWidget(summary);

    m_continue->setObjectName(QStringLiteral("purchaseContinue"));
    m_continue->setExpand(true);
    m_continue->setAction([this] { done(); });
    column->addSpacing(st::continueGap);
    column->addWidget(m_continue);

    // Comes last because it needs the tiles and the value labels. The list holds at least one plan
    // by now, so index 0 is in range and the summary is filled before the form is shown.
    selectPlan(0);
}

void OrgAccountPurchaseForm::selectPlan(int index)
{
    // An index out of range leaves the old selection and summary in place, which keeps m_selected
    // usable as an index elsewhere.
    if (index < 0 || index >= m_plans.size())
        return;
    m_selected = index;
    const QString &id = m_plans.at(index).id;
    // Tiles are compared by plan id and not by position: with ids p1, p2, p1, selecting index 0
    // marks the first and third tiles, while m_selected stays 0.
    for (int i = 0; i < m_tiles.size(); ++i)
        m_tiles.at(i)->setSelected(m_plans.at(i).id == id);
    showSummary();
}

void OrgAccountPurchaseForm::showSummary()
{
    const OrgPlan &plan = selectedPlan();
    m_price->setText(formatToman(plan.price));
    // A member price of 0 shows the word for free instead of an amount; 1 and above are formatted
    // as toman.
    m_memberPrice->setText(plan.memberPrice < 1 ? kFree : formatToman(plan.memberPrice));
    m_seats->setText(formatPersianNumber(plan.seats) + kSeatsEnd);
}

// The reference points into m_plans and lasts as long as the form. The lookup needs no test of its
// own, since m_selected starts at 0 and selectPlan checks the range before it writes.
const OrgPlan &OrgAccountPurchaseForm::selectedPlan() const
{
    return m_plans.at(m_selected);
}

QLineEdit *OrgAccountPurchaseForm::labelField() const
{
    return m_label;
}

PanelButton *OrgAccountPurchaseForm::continueButton() const
{
    return m_continue;
}

OptionTile *OrgAccountPurchaseForm::planTile(int index) const
{
    return index >= 0 && index < m_tiles.size() ? m_tiles.at(index) : nullptr;
}

QStringList OrgAccountPurchaseForm::summary() const
{
    return {m_price->text(), m_memberPrice->text(), m_seats->text()};
}

void OrgAccountPurchaseForm::done()
{
    // The name may be empty: blanks at both ends are cut and the rest is passed on without a
    // check.
    if (m_onDone)
        m_onDone(selectedPlan(), m_label->text().trimmed());
}

} // namespace tarovel
