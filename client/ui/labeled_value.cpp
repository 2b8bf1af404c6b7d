/*
 * Shows an icon beside a column with a caption and, below it, a replaceable value widget. The
 * constructor hands its value to setValue(), so the first value and later ones take the same path.
 */
#include "labeled_value.h"

#include "icon_glyph.h"
#include "kit_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tarovel {

namespace {
namespace st = tokens::labeledValue;
} // namespace

LabeledValue::LabeledValue(Icon icon, const QString &label, QWidget *value, QWidget *parent)
    : QWidget(parent)
    , m_icon(new IconGlyph(icon, st::iconPx, paletteSlot(&AppPalette::accent), this))
    , m_label(new KitLabel(label, this))
    , m_column(new QVBoxLayout)
{
    m_label->setTextStyle(st::label);
    m_label->setLineHeight(st::labelLineHeight);
    m_label->setColor(paletteSlot(&AppPalette::textMuted));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(st::gap);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    m_column->setSpacing(0);
    m_column->addWidget(m_label);
    row->addLayout(m_column, 1);
    // Runs after the column has joined the row, so adding the value also makes it a child of this
    // widget.
    setValue(value);
}

void LabeledValue::setIcon(Icon icon)
{
    m_icon->setIcon(icon);
}

void LabeledValue::setLabel(const QString &label)
{
    m_label->setText(label);
}

void LabeledValue::setValue(QWidget *value)
{
    // Without this check, setting the current value again would delete it and then add the
    // dangling pointer.
    if (value == m_value)
        return;
    // Deleting the widget also takes it out of the column; a null value leaves the caption alone.
    delete m_value;
    m_value = value;
    if (m_value)
        m_column->addWidget(m_value);
}

} // namespace tarovel
