#include "lazy_column.h"

#include "app_tokens.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace tarovel {

namespace {

bool takesTab(const QWidget *w)
{
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

// Where Tab (or Shift and Tab) goes from the widget as Qt walks the chain.
QWidget *nextTabStop(QWidget *from, bool next)
{
    const QWidget *window = from->window();
    for (QWidget *w = next ? from->nextInFocusChain() : from->previousInFocusChain(); w != from;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (takesTab(w) && !w->focusProxy() && w->isVisibleTo(window) && w->isEnabled())
            return w;
    }
    return nullptr;
}

// What a vertical box layout gives the row at this width.
int boxHeight(QWidget *row, int width)
{
    QWidgetItem item(row);
    return item.hasHeightForWidth() ? item.heightForWidth(width) : item.sizeHint().height();
}

} // namespace

LazyColumn::LazyColumn(RowFactory factory, int count, QWidget *parent)
    : QWidget(parent)
    , m_factory(std::move(factory))
    , m_estimate(tokens::lazyColumn::estimatedRowHeight)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    reset(count);
}

LazyColumn::~LazyColumn() = default;

void LazyColumn::setRowGap(int gap)
{
    m_gap = gap;
    recomputeTops(0);
    settle(0);
    fill();
}

void LazyColumn::append(int more)
{
    if (more <= 0)
        return;
    // At the list's end the view would follow the end down past the new rows.
    if (m_anchor && m_anchor->row < 0)
        captureAnchor(false);
    m_count += more;
    m_rows.resize(m_count, nullptr);
    m_heights.resize(m_count, -1);
    m_tabStops.resize(m_count);
    m_tops.resize(m_count + 1);
    recomputeTops(m_count - more);
    updateGeometry();
    fill();
}

void LazyColumn::reset(int count)
{
    // Out of the list before they go, so the focus leaving them is not
    // taken for a walk into the next row.
    std::vector<QWidget *> old;
    old.swap(m_rows);
    m_count = std::max(0, count);
    m_made = 0;
    m_rows.assign(m_count, nullptr);
    m_heights.assign(m_count, -1);
    m_tabStops.assign(m_count, {});
    m_tops.assign(m_count + 1, 0);
    m_estimate = tokens::lazyColumn::estimatedRowHeight;
    m_estimateMeasured = false;
    m_anchor.reset();
    m_reveal.clear();
    recomputeTops(0);
    for (QWidget *row : old) {
        if (row)
            discard(row);
    }
    updateGeometry();
    fill();
}

void LazyColumn::updateRow(int index)
{
    QWidget *old = row(index);
    if (!old)
        return;
    QWidget *focus = QApplication::focusWidget();
    const bool hadFocus = focus && (focus == old || old->isAncestorOf(focus));
    const qsizetype stop = m_tabStops[index].indexOf(focus);
    followWidth();
    m_rows[index] = nullptr;
    --m_made;
    make(index);
    if (hadFocus) {
        // The same place in the new row when it has one.
        QWidget *same = stop >= 0 ? m_tabStops[index].value(stop) : nullptr;
        if (QWidget *target = same ? same : tabStopIn(index, true))
            target->setFocus(Qt::OtherFocusReason);
    }
    // Made first, so the focus never passes through the rows after it.
    discard(old);
    settle(index);
    fill();
}

QWidget *LazyColumn::row(int index) const
{
    return index >= 0 && index < m_count ? m_rows[index] : nullptr;
}

int LazyColumn::heightForWidth(int width) const
{
    if (width == m_width)
        return total();
    int height = 0;
    for (QWidget *row : m_rows)
        height += (row ? boxHeight(row, width) : m_estimate) + m_gap;
    return height;
}

QSize LazyColumn::sizeHint() const
{
    int width = 0;
    for (QWidget *row : m_rows) {
        if (row)
            width = std::max(width, QWidgetItem(row).sizeHint().width());
    }
    return {width, total()};
}

QSize LazyColumn::minimumSizeHint() const
{
    int width = 0;
    for (QWidget *row : m_rows) {
        if (row)
            width = std::max(width, QWidgetItem(row).minimumSize().width());
    }
    return {width, 0};
}

bool LazyColumn::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Show:
        attach();
        fill();
        break;
    case QEvent::LayoutRequest:
        // A made row's height for its width changed.
        if (remeasure()) {
            settle(0);
            fill();
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool LazyColumn::eventFilter(QObject *watched, QEvent *event)
{
    if (m_area && watched == m_area->viewport() && event->type() == QEvent::Resize)
        fill();
    return QWidget::eventFilter(watched, event);
}

void LazyColumn::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fill();
}

void LazyColumn::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    fill();
}

void LazyColumn::attach()
{
    QScrollArea *area = nullptr;
    for (QWidget *w = parentWidget(); w && !area; w = w->parentWidget()) {
        auto *candidate = qobject_cast<QScrollArea *>(w);
        if (candidate && candidate->widget() && candidate->widget()->isAncestorOf(this))
            area = candidate;
    }
    if (area == m_area)
        return;
    if (m_area) {
        m_area->verticalScrollBar()->disconnect(this);
        m_area->viewport()->removeEventFilter(this);
    }
    m_area = area;
    m_anchor.reset();
    if (!m_area)
        return;
    QScrollBar *bar = m_area->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &LazyColumn::scrolled);
    // The range follows the column's new height a turn after the rows
    // changed; only then can the view be put back on its anchor.
    connect(bar, &QScrollBar::rangeChanged, this, [this] {
        applyAnchor();
        reveal();
        fill();
    });
    m_area->viewport()->installEventFilter(this);
}

void LazyColumn::scrolled()
{
    if (m_steering)
        return;
    if (!m_revealing)
        m_reveal.clear();
    captureAnchor();
    fill();
}

void LazyColumn::fill()
{
    // Before the layout around has given the column its width, a row's
    // height would be measured for a width it never gets.
    if (m_filling || !isVisible() || !testAttribute(Qt::WA_Resized) || width() <= 0)
        return;
    const QScopedValueRollback filling(m_filling, true);
    followWidth();
    if (m_area && !m_anchor)
        captureAnchor();

    // The band of rows to make, in the column's coordinates; each row made
    // moves the rows below it, and perhaps the anchor with them.
    const int ahead = tokens::lazyColumn::buildAhead;
    const auto bandTop = [&] { return m_area ? anchoredTop() - ahead : 0; };
    const auto bandBottom = [&] { return m_area ? anchoredTop() + m_area->viewport()->height() + ahead : total(); };
    int changedFrom = m_count;
    for (bool madeAny = true; madeAny;) {
        madeAny = false;
        for (int i = rowAt(bandTop()); i < m_count && m_tops[i] < bandBottom(); ++i) {
            if (m_rows[i])
                continue;
            make(i);
            changedFrom = std::min(changedFrom, i);
            madeAny = true;
        }
        if (madeAny && !m_estimateMeasured) {
            // The first rows made say what the others are likely to take.
            int sum = 0;
            for (int h : m_heights)
                sum += std::max(h, 0);
            m_estimate = sum / m_made;
            m_estimateMeasured = true;
            recomputeTops(0);
            changedFrom = 0;
        }
    }
    if (changedFrom < m_count)
        settle(changedFrom);
}

QWidget *LazyColumn::make(int index)
{
    QWidget *row = m_factory(index);
    row->setParent(this);
    // Shown at the column's width, so its layout first runs for the width it
    // keeps; measured only then, as a box layout measures what it shows.
    row->setGeometry(0, m_tops[index], width(), m_estimate);
    row->show();
    m_rows[index] = row;
    ++m_made;
    m_heights[index] = boxHeight(row, width());
    recomputeTops(index + 1);
    QWidgetItem(row).setGeometry(QRect(0, m_tops[index], width(), m_heights[index]));
    placeInFocusChain(index);
    return row;
}

void LazyColumn::followWidth()
{
    if (width() != m_width && remeasure())
        settle(0);
}

void LazyColumn::discard(QWidget *row)
{
    // Deleted on the next turn: the row may be running a handler of its own.
    row->hide();
    row->deleteLater();
}

void LazyColumn::settle(int from)
{
    for (int i = from; i < m_count; ++i) {
        if (m_rows[i])
            QWidgetItem(m_rows[i]).setGeometry(QRect(0, m_tops[i], width(), m_heights[i]));
    }
    applyAnchor();
    updateGeometry();
}

bool LazyColumn::remeasure()
{
    const int width = this->width();
    bool changed = width != m_width;
    m_width = width;
    for (int i = 0; i < m_count; ++i) {
        if (!m_rows[i])
            continue;
        const int h = boxHeight(m_rows[i], width);
        changed = changed || h != m_heights[i];
        m_heights[i] = h;
    }
    if (changed)
        recomputeTops(0);
    return changed;
}

void LazyColumn::recomputeTops(int from)
{
    from = std::clamp(from, 0, m_count);
    int y = from > 0 ? m_tops[from - 1] + rowHeight(from - 1) + m_gap : 0;
    for (int i = from; i < m_count; ++i) {
        m_tops[i] = y;
        y += rowHeight(i) + m_gap;
    }
    m_tops[m_count] = y;
}

int LazyColumn::rowHeight(int index) const
{
    return m_heights[index] >= 0 ? m_heights[index] : m_estimate;
}

int LazyColumn::rowAt(int y) const
{
    // The first row whose bottom lies below y.
    const auto after = std::upper_bound(m_tops.begin() + 1, m_tops.end(), y);
    return std::clamp(int(after - m_tops.begin()) - 1, 0, std::max(0, m_count - 1));
}

int LazyColumn::rowOf(const QWidget *widget) const
{
    while (widget && widget->parentWidget() != this)
        widget = widget->parentWidget();
    if (!widget)
        return -1;
    const auto it = std::find(m_rows.begin(), m_rows.end(), widget);
    return it == m_rows.end() ? -1 : int(it - m_rows.begin());
}

std::pair<int, int> LazyColumn::view() const
{
    const QWidget *viewport = m_area->viewport();
    const int top = -mapTo(viewport, QPoint(0, 0)).y();
    return {top, top + viewport->height()};
}

void LazyColumn::captureAnchor(bool allowEnd)
{
    if (!m_area || m_count == 0) {
        m_anchor.reset();
        return;
    }
    const auto [top, bottom] = view();
    const QScrollBar *bar = m_area->verticalScrollBar();
    if (allowEnd && bar->maximum() > 0 && bar->value() >= bar->maximum()) {
        m_anchor = Anchor{-1, bottom - total()};
        return;
    }
    // A view that starts above the column shows what lies above it too: held
    // on the first row, it would move whenever that content grows or shrinks.
    if (top < 0) {
        m_anchor.reset();
        return;
    }
    const int row = rowAt(top);
    m_anchor = Anchor{row, top - m_tops[row]};
}

int LazyColumn::anchoredTop() const
{
    if (!m_anchor)
        return view().first;
    if (m_anchor->row < 0)
        return total() + m_anchor->offset - m_area->viewport()->height();
    return m_tops[std::min(m_anchor->row, m_count)] + m_anchor->offset;
}

void LazyColumn::applyAnchor()
{
    if (!m_area || !m_anchor)
        return;
    const int shift = anchoredTop() - view().first;
    if (shift == 0)
        return;
    QScrollBar *bar = m_area->verticalScrollBar();
    const QScopedValueRollback steering(m_steering, true);
    // Clamped while the range still has the old height; rangeChanged comes back.
    bar->setValue(bar->value() + shift);
}

void LazyColumn::reveal()
{
    if (!m_area || !m_reveal)
        return;
    {
        // Taken as a scroll of the user's own: the anchor follows it.
        const QScopedValueRollback revealing(m_revealing, true);
        m_area->ensureWidgetVisible(m_reveal);
    }
    // Stopped at the end, the range may still lack the rows just made: once
    // it has them, rangeChanged comes back here.
    const QScrollBar *bar = m_area->verticalScrollBar();
    if (bar->value() < bar->maximum())
        m_reveal.clear();
}

void LazyColumn::placeInFocusChain(int index)
{
    QWidget *row = m_rows[index];
    QList<QPointer<QWidget>> &stops = m_tabStops[index];
    stops.clear();
    // Reparented as one run of the chain, in the row's own order.
    for (QWidget *w = row; w == row || row->isAncestorOf(w); w = w->nextInFocusChain()) {
        if (takesTab(w))
            stops << w;
        if (w->nextInFocusChain() == row)
            break;
    }
    if (stops.isEmpty())
        return;

    // After the stops of the nearest made row above, else after the last
    // widget before the column that takes the focus at all.
    QWidget *after = nullptr;
    for (int i = index - 1; i >= 0 && !after; --i) {
        for (auto it = m_tabStops[i].crbegin(); it != m_tabStops[i].crend() && !after; ++it)
            after = *it;
    }
    for (QWidget *w = previousInFocusChain(); !after && w != this; w = w->previousInFocusChain()) {
        if (!isAncestorOf(w) && w->focusPolicy() != Qt::NoFocus)
            after = w;
    }
    if (!after)
        return;
    for (QWidget *stop : std::as_const(stops)) {
        QWidget::setTabOrder(after, stop);
        after = stop;
    }
}

QWidget *LazyColumn::tabStopIn(int index, bool first) const
{
    const QList<QPointer<QWidget>> &stops = m_tabStops[index];
    const QWidget *window = this->window();
    for (int k = 0; k < stops.size(); ++k) {
        QWidget *w = stops[first ? k : stops.size() - 1 - k];
        if (w && !w->focusProxy() && w->isVisibleTo(window) && w->isEnabled())
            return w;
    }
    return nullptr;
}

bool LazyColumn::focusNextPrevChild(bool next)
{
    QWidget *focus = QApplication::focusWidget();
    const int from = focus ? rowOf(focus) : -1;
    if (from < 0)
        return QWidget::focusNextPrevChild(next);
    QWidget *natural = nextTabStop(focus, next);
    if (natural && (natural == m_rows[from] || m_rows[from]->isAncestorOf(natural)))
        return QWidget::focusNextPrevChild(next);

    // Leaving the row: the next row that takes the focus, made if need be,
    // as the whole list would have it.
    followWidth();
    const int step = next ? 1 : -1;
    for (int i = from + step; i >= 0 && i < m_count; i += step) {
        if (!m_rows[i]) {
            make(i);
            settle(i);
        }
        if (QWidget *target = tabStopIn(i, next)) {
            target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            m_reveal = target;
            reveal();
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

} // namespace tarovel
