/*
 * Lays out equal-width tiles in rows, with the column count derived from the available width.
 * Measuring and placing share arrange(): heightForWidth() runs it without touching the items,
 * setGeometry() runs it to position them, so both agree on the row breaks. Empty items are
 * filtered out first and take up neither a column nor a gap.
 */
#include "responsive_grid.h"

#include <QWidget>

#include <algorithm>

namespace tarovel {

namespace {

int itemHeight(const QLayoutItem *item, int width)
{
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

QList<QLayoutItem *> visibleItems(const QList<QLayoutItem *> &items)
{
    QList<QLayoutItem *> shown;
    for (QLayoutItem *item : items) {
        // A widget item counts as empty while its widget is hidden, so hiding a tile closes the
        // hole it would leave.
        if (!item->isEmpty())
            shown << item;
    }
    return shown;
}

} // namespace

ResponsiveGrid::ResponsiveGrid(int minTileWidth, int gap, QWidget *parent)
    : QLayout(parent)
    , m_minTile(std::max(1, minTileWidth))
    , m_gap(std::max(0, gap))
{
    setContentsMargins(0, 0, 0, 0);
}

ResponsiveGrid::~ResponsiveGrid()
{
    // The layout owns its items, but deleting a widget's item does not delete the widget.
    qDeleteAll(m_items);
}

int ResponsiveGrid::columnsFor(int width, int childCount, int minTileWidth, int gap)
{
    // A row of n tiles has n - 1 gaps, so one extra gap on the width makes plain division work:
    // width 500, tiles of 150 and gap 10 give 510 / 160 = 3 columns. The inner max keeps the
    // divisor above zero.
    int columns = std::max(1, (width + gap) / std::max(1, minTileWidth + gap));
    // A lone child keeps the width it would have among others.
    if (columns > childCount && childCount >= 2)
        columns = childCount;
    return columns;
}

int ResponsiveGrid::tileWidthFor(int width, int columns, int gap)
{
    if (columns <= 1)
        return std::max(0, width);
    // The division rounds down, so a few pixels may stay free at the end of a row: 502 wide with 3
    // columns and gap 10 gives 482 / 3 = 160, leaving 2.
    return std::max(0, (width - (columns - 1) * gap) / columns);
}

void ResponsiveGrid::addItem(QLayoutItem *item)
{
    m_items << item;
    invalidate();
}

int ResponsiveGrid::count() const
{
    return int(m_items.size());
}

QLayoutItem *ResponsiveGrid::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem *ResponsiveGrid::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    // The caller owns the item from here on.
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations ResponsiveGrid::expandingDirections() const
{
    return Qt::Horizontal;
}

int ResponsiveGrid::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    return arrange(QRect(0, 0, width - m.left() - m.right(), 0), false) + m.top() + m.bottom();
}

QSize ResponsiveGrid::minimumSize() const
{
    const QMargins m = contentsMargins();
    // Only the margins are demanded, so the grid can get narrower than one minimum tile; the
    // single column then takes whatever width is left.
    return QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize ResponsiveGrid::sizeHint() const
{
    const QMargins m = contentsMargins();
    // At this width exactly one column fits, so the height is that of all shown tiles stacked.
    return QSize(m_minTile + m.left() + m.right(), heightForWidth(m_minTile + m.left() + m.right()));
}

void ResponsiveGrid::setGeometry(const QRect &rect)
{
    // The base class stores the rectangle that contentsRect() reads next, so it must run first.
    QLayout::setGeometry(rect);
    arrange(contentsRect(), true);
}

int ResponsiveGrid::arrange(const QRect &rect, bool apply) const
{
    const QList<QLayoutItem *> items = visibleItems(m_items);
    if (items.isEmpty())
        return 0;
    const int width = rect.width();
    const int columns = columnsFor(width, int(items.size()), m_minTile, m_gap);
    const int tile = tileWidthFor(width, columns, m_gap);
    const bool rtl = parentWidget() && parentWidget()->isRightToLeft();

    int y = rect.y();
    for (int start = 0; start < items.size(); start += columns) {
        const int end = std::min<int>(int(items.size()), start + columns);
        int rowHeight = 0;
        for (int i = start; i < end; ++i)
            rowHeight = std::max(rowHeight, itemHeight(items[i], tile));
        if (apply) {
            for (int i = start; i < end; ++i) {
                const int offset = (i - start) * (tile + m_gap);
                // Runs start at the reading side: the right edge in right to left.
                const int x = rtl ? rect.x() + width - offset - tile : rect.x() + offset;
                // Tiles are not stretched to the row: each keeps its own height and sits at the
                // row's top. In right to left, width 500 with tiles of 160 and gap 10 gives x
                // offsets 340, 170 and 0.
                items[i]->setGeometry(QRect(x, y, tile, itemHeight(items[i], tile)));
            }
        }
        y += rowHeight;
        // Gaps go between rows only, so the returned height has none after the last.
        if (end < items.size())
            y += m_gap;
    }
    return y - rect.y();
}

} // namespace tarovel
