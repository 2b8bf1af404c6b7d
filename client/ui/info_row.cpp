#include "info_row.h"

#include "icon_box.h"
#include "kit_label.h"

#include <QHBoxLayout>

namespace tarovel {

namespace {
constexpr int kPadV = 12;
constexpr int kBoxSide = 34;
constexpr int kGap = 12;
constexpr qreal kTextPx = 13.5;
constexpr int kLabelWeight = 500;
constexpr int kValueWeight = 700;
constexpr qreal kLineHeight = 1.5;
} // namespace

InfoRow::InfoRow(Icon icon, const QString &label, const QString &value, bool valueLeftToRight, QWidget *parent)
    : QWidget(parent)
    , m_icon(new IconBox(icon, kBoxSide, this))
    , m_label(new KitLabel(label, this))
    , m_value(new KitLabel(value, this))
{
    m_label->setPixelSize(kTextPx);
    m_label->setWeight(kLabelWeight);
    m_label->setLineHeight(kLineHeight);
    m_label->setColor(paletteSlot(&AppPalette::textMuted));
    m_value->setPixelSize(kTextPx);
    m_value->setWeight(kValueWeight);
    m_value->setLineHeight(kLineHeight);
    m_value->setColor(paletteSlot(&AppPalette::text));
    m_value->setAlignment(Qt::AlignTrailing);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, kPadV, 0, kPadV);
    row->setSpacing(0);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addSpacing(kGap);
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addSpacing(kGap);
    row->addWidget(m_value, 0, Qt::AlignVCenter);
    setValueLeftToRight(valueLeftToRight);
}

void InfoRow::setIcon(Icon icon)
{
    m_icon->setIcon(icon);
}

void InfoRow::setLabel(const QString &label)
{
    m_label->setText(label);
}

void InfoRow::setValue(const QString &value)
{
    m_value->setText(value);
}

void InfoRow::setValueLeftToRight(bool ltr)
{
    // A left-to-right child keeps its own direction inside the mirrored row.
    if (ltr)
        m_value->setLayoutDirection(Qt::LeftToRight);
    else
        m_value->unsetLayoutDirection();
}

QString InfoRow::value() const
{
    return m_value->text();
}

} // namespace tarovel
