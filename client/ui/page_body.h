#pragma once

#include "app_tokens.h"

#include <QElapsedTimer>
#include <QScrollArea>

class QVBoxLayout;

namespace tarovel {

// The scrolling body of a page: one column of children stretched to the
// column width, at most the maximum width and centred at the top. Its scroll
// bar lies over the side padding, so the column neither narrows nor moves when
// the page starts to scroll. A wheel turn or drag past the top asks for a
// refresh, even when the page is too short to scroll.
class PageBody : public QScrollArea
{
    Q_OBJECT
public:
    static constexpr int kNarrow = tokens::pageBody::narrowWidth;
    static constexpr int kWide = tokens::pageBody::wideWidth;

    explicit PageBody(int maxWidth = kNarrow, QWidget *parent = nullptr);

    // Takes ownership.
    void addChild(QWidget *child);
    void insertChild(int index, QWidget *child);
    // Removes without deleting; the caller owns the child again.
    void removeChild(QWidget *child);
    // Removes and hides it now, deletes it on the next turn: the child may be
    // running a handler of its own (an error look's retry button).
    void discardChild(QWidget *child);
    void addSpacing(int height);
    QVBoxLayout *column() const { return m_column; }
    QWidget *columnWidget() const { return m_columnWidget; }

    void setMaxWidth(int maxWidth);
    int maxWidth() const { return m_maxWidth; }
    // Added to the bottom padding (the bottom safe-area inset).
    void setBottomInset(int inset);

signals:
    // A wheel turn or drag that tried to go above the top.
    void refreshRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void applyPadding();
    void overscrolled(qreal amount);

    QWidget *m_content;
    QWidget *m_columnWidget;
    QVBoxLayout *m_column;
    int m_maxWidth;
    int m_bottomInset = 0;
    qreal m_overscroll = 0;
    QElapsedTimer m_sinceRefresh;
    QPointF m_dragFrom;
    bool m_dragging = false;
};

} // namespace tarovel
