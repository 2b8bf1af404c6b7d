/*
 * Lays widgets out in reading order and starts a new run whenever the next item would overrun the
 * width. Measuring and placing share one pass, arrange(): heightForWidth() runs it without moving
 * anything, setGeometry() runs it to position the items, so the reported height matches the
 * placement for the same width. Items that report isEmpty() take neither room nor spacing.
 */
#include "wrap_row.h"

#include <QWidget>

#include <algorithm>

namespace tarovel {

WrapRow::WrapRow(int spacing, int runSpacing, QWidget *parent)
    : QLayout(parent)
    , m_spacing(spacing)
    , m_runSpacing(runSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

WrapRow::~WrapRow()
{
    // Only items still in the list are deleted; one handed out by takeAt() belongs to its caller.
    qDeleteAll(m_items);
}

void WrapRow::addItem(QLayoutItem *item)
{
    m_items << item;
    invalidate();
}

void WrapRow::setCentredRuns(bool centred)
{
    m_centred = centred;
    invalidate();
}

int WrapRow::count() const
{
    return int(m_items.size());
}

QLayoutItem *WrapRow::itemAt(int index) const
{
    // QLayout walks the items until it gets nullptr, so an index past the end must not assert.
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem *WrapRow::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

int WrapRow::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    return arrange(QRect(0, 0, width - m.left() - m.right(), 0), false) + m.top() + m.bottom();
}

QSize WrapRow::sizeHint() const
{
    // The preferred width puts all items in a single run.
    int width = 0;
    bool first = true;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        width += item->sizeHint().width() + (first ? 0 : m_spacing);
        first = false;
    }
    const QMargins m = contentsMargins();
    width += m.left() + m.right();
    return QSize(width, heightForWidth(width));
}

QSize WrapRow::minimumSize() const
{
    int width = 0;
    for (const QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            width = std::max(width, item->minimumSize().width());
    }
    const QMargins m = contentsMargins();
    // Height covers the margins alone, since the real height depends on the width given.
    return QSize(width + m.left() + m.right(), m.top() + m.bottom());
}

void WrapRow::setGeometry(const QRect &rect)
{
    // Must come first: contentsRect() is derived from the geometry stored here.
    QLayout::setGeometry(rect);
    arrange(contentsRect(), true);
}

int WrapRow::arrange(const QRect &rect, bool apply) const
{
    const bool rtl = parentWidget() && parentWidget()->isRightToLeft();
    const int available = std::max(0, rect.width());
    struct Placed
    {
        QLayoutItem *item;
        int offset;
        QSize size;
    };
    QList<Placed> run;
    int y = rect.y();
    int used = 0;
    bool anyRun = false;

    const auto flush = [&] {
        if (run.isEmpty())
            return;
        int height = 0;
        for (const Placed &placed : run)
            height = std::max(height, placed.size.height());
        if (apply) {
            for (const Placed &placed : run) {
                // Runs start at the reading side: the right edge in right to left.
                const int x = rtl ? rect.x() + available - placed.offset - placed.size.width()
                                  : rect.x() + placed.offset;
                // In a run 40 high, a centred item 24 high sits 8 below the run's top.
                const int top = m_centred ? y + (height - placed.size.height()) / 2 : y;
                placed.item->setGeometry(QRect(QPoint(x, top), placed.size));
            }
        }
        y += height;
        anyRun = true;
        run.clear();
        used = 0;
    };

    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        // Capping the lower bound at available keeps std::clamp's bounds in order: hint 300,
        // minimum 120, available 100 gives 100.
        const int width = std::clamp(item->sizeHint().width(), std::min(item->minimumSize().width(), available),
                                     available);
        const int height = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
        // With 100 available and spacing 8, widths 40 and 40 use 88; a further 30 would need 126,
        // so it wraps.
        if (!run.isEmpty() && used + m_spacing + width > available) {
            flush();
            y += m_runSpacing;
        }
        const int offset = run.isEmpty() ? 0 : used + m_spacing;
        run << Placed{item, offset, QSize(width, height)};
        used = offset + width;
    }
    // The last run has no following item to flush it, and gets no run spacing after it.
    flush();
    return anyRun ? y - rect.y() : 0;
}

} // namespace tarovel
