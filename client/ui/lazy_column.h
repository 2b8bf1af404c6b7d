#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QScrollArea;

namespace tarovel {

// The rows of a long list, each made from its index only when it comes near
// the view of the scroll area the column sits in (a PageBody, a bare scroll
// area), and kept from then on; outside a scroll area every row is made. A
// row not made yet stands in at the average height of the first rows made,
// so the scroll bar spans the whole list, and when made rows turn out taller
// or shorter, what the view shows stays where it is. Rows are stacked as a
// vertical box layout stacks them, so a page looks as it did with one. Tab
// from the last focusable widget of a row goes on into the next rows (Shift
// and Tab into the previous ones), making them as it reaches them.
class LazyColumn : public QWidget
{
    Q_OBJECT
public:
    // Makes the row of an index as a widget without a parent; the column
    // owns it. Called again for a row given to updateRow.
    using RowFactory = std::function<QWidget *(int index)>;

    explicit LazyColumn(RowFactory factory, int count = 0, QWidget *parent = nullptr);
    ~LazyColumn() override;

    int count() const { return m_count; }
    // Space below every row, the last one's too.
    void setRowGap(int gap);
    int rowGap() const { return m_gap; }

    // Rows added at the end (the next page of a server's list); the view
    // stays on what it shows.
    void append(int more);
    // Another list of count rows: every row made so far goes.
    void reset(int count);
    // Makes the row again from the factory, in its place, after its data
    // changed; the focus inside it stays at its place in the new row. A row
    // not made yet is made when it is needed, from the data of then.
    void updateRow(int index);

    // The row's widget; null while it is not made.
    QWidget *row(int index) const;
    int madeCount() const { return m_made; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // What the view shows, kept across changes of the rows' heights: a row
    // and how far the view's top lies below the row's top, or (row -1) the
    // list's end and how far the view's bottom lies below it.
    struct Anchor
    {
        int row = -1;
        int offset = 0;
    };

    void attach();
    void scrolled();
    void fill();
    // Makes the row and moves the rows below it; returns the row.
    QWidget *make(int index);
    void discard(QWidget *row);
    // Rows measured for another width are measured again first.
    void followWidth();
    // Places the made rows from index on, keeps the view on its anchor and
    // tells the layout around of the new height.
    void settle(int from);
    bool remeasure();
    void recomputeTops(int from);
    int rowHeight(int index) const;
    int total() const { return m_tops.back(); }
    int rowAt(int y) const;
    int rowOf(const QWidget *widget) const;

    std::pair<int, int> view() const;
    void captureAnchor(bool allowEnd = true);
    int anchoredTop() const;
    void applyAnchor();
    void reveal();

    void placeInFocusChain(int index);
    QWidget *tabStopIn(int index, bool first) const;

    RowFactory m_factory;
    int m_count = 0;
    int m_gap = 0;
    int m_made = 0;
    std::vector<QWidget *> m_rows;
    // Measured at m_width; -1 while the row is not made.
    std::vector<int> m_heights;
    // m_tops[i] is row i's top; the last entry is the whole height.
    std::vector<int> m_tops;
    // The rows' widgets that take the focus by Tab, in the order they take it.
    std::vector<QList<QPointer<QWidget>>> m_tabStops;
    int m_width = -1;
    int m_estimate;
    bool m_estimateMeasured = false;

    QPointer<QScrollArea> m_area;
    std::optional<Anchor> m_anchor;
    QPointer<QWidget> m_reveal;
    bool m_filling = false;
    bool m_steering = false;
    bool m_revealing = false;
};

} // namespace tarovel
