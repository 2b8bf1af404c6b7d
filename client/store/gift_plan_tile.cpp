/*
 * Shows one gift plan as a card whose state is repeated in two places: the border of the card and
 * the mark at the end of its row. setPlan keeps a copy of the plan and rewrites the texts, while
 * setSelected changes only the look, so the two can be called independently. The tile does not
 * choose itself; the selection is handed in from outside.
 */
#include "gift_plan_tile.h"

#include "gift_product_row.h"

#include "client/core/persian_format.h"
#include "client/ui/app_palette.h"
#include "client/ui/icons.h"
#include "client/ui/shown_text.h"

#include <QPainter>

namespace tarovel {

namespace {

namespace st = tokens::gifts::planTile;

const QString kSeparator = QStringLiteral(" · ");
const QString kPreorder = QStringLiteral("پیش\u200cخرید");
// The check glyph's circle leaves this share of its square free on each side;
// the empty ring matches it.
constexpr qreal kGlyphCircleInset = 1.0 / 12;

} // namespace

// The chosen plan's check, or an empty ring for the others.
class GiftPlanTile::SelectionMark : public QWidget
{
public:
    SelectionMark()
    {
        setFixedSize(st::markSide, st::markSide);
        // Lets a tap on the mark reach the card beneath it, so the whole tile reacts alike.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setSelected(bool selected)
    {
        m_selected = selected;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppPalette &palette = AppPalette::current();
        if (m_selected) {
            Icons::paint(p, Icon::checkCircle, rect(), st::markSide, palette.accent);
            return;
        }
        // The free share of the square plus half the pen, as the stroke is centred on its path. A
        // side of 24, for instance, would give 2 plus half the ring width.
        const qreal inset = st::markSide * kGlyphCircleInset + st::markRingWidth / 2;
        p.setPen(QPen(palette.textFaint, st::markRingWidth));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
    }

private:
    bool m_selected = false;
};

GiftPlanTile::GiftPlanTile(QWidget *parent)
    : PanelCard(CardVariant::normal, parent)
    , m_row(new GiftProductRow)
    , m_mark(new SelectionMark)
{
    setPadding(st::padH, st::padV);
    m_mark->setObjectName(QStringLiteral("selectionMark"));
    m_row->addTrailing(m_mark);
    setChild(m_row);
    // Gives a new tile its unselected border, which the member defaults alone do not apply.
    setSelected(false);
}

void GiftPlanTile::setPlan(const GiftPlan &plan)
{
    m_plan = plan;
    const QString name = shownLine(plan.productName);
    m_row->setLogo(plan.type, plan.icon, name);
    m_row->setTitle(name);
    QString detail = formatDays(plan.durationDays) + kSeparator + formatToman(plan.price);
    // Appended last, so a preorder plan reads as length, price, preorder, with the same separator
    // between them.
    if (plan.preorder)
        detail += kSeparator + kPreorder;
    m_row->setDetail(detail);
    setAccessibleName(name);
    setAccessibleDescription(detail);
}

void GiftPlanTile::setSelected(bool selected)
{
    m_selected = selected;
    m_mark->setSelected(selected);
    if (selected) {
        setBorderColor(fixedColor(QColor::fromRgb(st::selectedBorderRgb)));
        setBorderWidth(st::selectedBorderWidth);
    } else {
        // Both colour and width are reset, since a tile chosen earlier still carries the selected
        // values.
        setBorderColor({});
        setBorderWidth(tokens::hairline::width);
    }
}

} // namespace tarovel
