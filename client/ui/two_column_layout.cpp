/*
 * Arranges child items in two columns or one, depending on the width inside the margins. Measuring
 * and placing share one path through arrange() and stack(), told apart by the apply flag, so the
 * height reported for a width is the height the children then take. Changes to the item list call
 * invalidate() so that Qt asks for sizes again.
 */
#include "two_column_layout.h"

#include <QWidget>

#include <algorithm>

namespace tarovel {

TwoColumnLayout::TwoColumnLayout(QWidget *parent, int breakpoint)
    : QLayout(parent)
    , m_breakpoint(breakpoint)
{
    setContentsMargins(0, 0, 0, 0);
}

TwoColumnLayout::~TwoColumnLayout()
{
    // The layout owns its items only; the widgets behind them belong to their parent widget.
    for (const Slot &slot : m_slots)
        delete slot.item;
}

void TwoColumnLayout::addStartWidget(QWidget *widget)
{
    addChildWidget(widget);
    m_slots << Slot{new QWidgetItem(widget), false};
    invalidate();
}

void TwoColumnLayout::addEndWidget(QWidget *widget)
{
    addChildWidget(widget);
    m_slots << Slot{new QWidgetItem(widget), true};
    invalidate();
}

void TwoColumnLayout::addItem(QLayoutItem *item)
{
    m_slots << Slot{item, false};
    invalidate();
}

int TwoColumnLayout::count() const
{
    return int(m_slots.size());
}

QLayoutItem *TwoColumnLayout::itemAt(int index) const
{
    // Indexes follow the order of adding, not the columns. Qt walks a layout until it gets null,
    // so an index past the end must give null.
    return index >= 0 && index < m_slots.size() ? m_slots[index].item : nullptr;
}

QLayoutItem *TwoColumnLayout::takeAt(int index)
{
    if (index < 0 || index >= m_slots.size())
        return nullptr;
    // From here the item belongs to the caller, and the destructor no longer deletes it.
    QLayoutItem *item = m_slots.takeAt(index).item;
    invalidate();
    return item;
}

Qt::Orientations TwoColumnLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

int TwoColumnLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    // A dry run: nothing moves, and the margins taken off the width are added back as height.
    return arrange(QRect(0, 0, width - m.left() - m.right(), 0), false) + m.top() + m.bottom();
}

QSize TwoColumnLayout::minimumSize() const
{
    const QMargins m = contentsMargins();
    // Children are left out, so the parent can be made narrower than the breakpoint and the layout
    // can fall to one column.
    return QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize TwoColumnLayout::sizeHint() const
{
    const QMargins m = contentsMargins();
    // The margins come on top of the breakpoint, so the hinted width is just enough for two
    // columns.
    const int width = m_breakpoint + m.left() + m.right();
    return QSize(width, heightForWidth(width));
}

void TwoColumnLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(contentsRect(), true);
}

int TwoColumnLayout::stack(const QList<QLayoutItem *> &items, int x, int y, int width, bool apply) const
{
    int top = y;
    bool first = true;
    for (QLayoutItem *item : items) {
        // Hidden items take neither height nor gap: 40, hidden, 60 gives 40 + kChildGap + 60.
        if (item->isEmpty())
            continue;
        if (!first)
            top += kChildGap;
        first = false;
        const int h = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
        if (apply)
            item->setGeometry(QRect(x, top, width, h));
        top += h;
    }
    return top - y;
}

int TwoColumnLayout::arrange(const QRect &rect, bool apply) const
{
    QList<QLayoutItem *> start, end;
    for (const Slot &slot : m_slots)
        (slot.end ? end : start) << slot.item;

    if (!isTwoColumns(rect.width()))
        return stack(start + end, rect.x(), rect.y(), rect.width(), apply);

    // An odd pixel is left unused: with a gap of 20, a width of 801 gives two columns of 390.
    const int column = (rect.width() - kColumnGap) / 2;
    const bool rtl = parentWidget() && parentWidget()->isRightToLeft();
    // The first column stands at the reading side.
    const int firstX = rtl ? rect.x() + rect.width() - column : rect.x();
    const int secondX = rtl ? rect.x() : rect.x() + column + kColumnGap;
    const int a = stack(start, firstX, rect.y(), column, apply);
    const int b = stack(end, secondX, rect.y(), column, apply);
    return std::max(a, b);
}

} // namespace tarovel
