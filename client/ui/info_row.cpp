/*
 * Arranges an icon, a label and a value in a row, with a stretch that pushes the value to the
 * trailing end. The setters forward to the child widgets and value() reads the text back from its
 * label, so the row keeps no copy that could drift.
 */
#include "info_row.h"

#include "icon_box.h"
#include "kit_label.h"

#include <QHBoxLayout>

namespace tarovel {

namespace {
namespace st = tokens::infoRow;
} // namespace

InfoRow::InfoRow(Icon icon, const QString &label, const QString &value, bool valueLeftToRight, QWidget *parent)
    : QWidget(parent)
    , m_icon(new IconBox(icon, st::iconSide, this))
    , m_label(new KitLabel(label, this))
    , m_value(new KitLabel(value, this))
{
    m_label->setTextStyle(st::label);
    m_label->setLineHeight(st::lineHeight);
    m_label->setColor(paletteSlot(&AppPalette::textMuted));
    m_value->setTextStyle(st::value);
    m_value->setLineHeight(st::lineHeight);
    m_value->setColor(paletteSlot(&AppPalette::text));
    // KitLabel resolves trailing against its own direction, so a value forced left to right sits
    // at its right edge even in a right-to-left row.
    m_value->setAlignment(Qt::AlignTrailing);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, st::padV, 0, st::padV);
    row->setSpacing(0);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addSpacing(st::gap);
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    row->addStretch(1);
    // Keeps label and value apart once the stretch has shrunk to zero.
    row->addSpacing(st::gap);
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
