#pragma once

#include "app_tokens.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QScrollArea>

class QVBoxLayout;

namespace tarovel {

// The scrolling body of a page: one column of children stretched to the
// column width, at most the maximum width and centred at the top. Its scroll
// bar lies over the side padding, so the column neither narrows nor moves when
// the page starts to scroll. A wheel turn or drag past the top asks for a
// refresh, even when the page is too short to scroll.
//
// The keyboard scrolls it as a browser scrolls a page: the scroll keys a
// control inside it leaves alone scroll it, and so do those that reach the
// window unanswered (nothing has the focus, or nothing around it scrolls).
// It is a Tab stop, with a ring, only while it can scroll and holds no stop
// of its own; otherwise Tab goes to its controls and brings each into view.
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
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void applyPadding();
    void overscrolled(qreal amount);
    // Tab stop exactly while it can scroll and holds none.
    void followContentFocus();
    bool holdsTabStop() const;
    // A scroll key that reached the window unanswered, while this page is in front.
    bool takesWindowKey(const QKeyEvent *event) const;
    void watchWindow();

    QWidget *m_content;
    QWidget *m_columnWidget;
    QVBoxLayout *m_column;
    int m_maxWidth;
    int m_bottomInset = 0;
    qreal m_overscroll = 0;
    QElapsedTimer m_sinceRefresh;
    QPointF m_dragFrom;
    bool m_dragging = false;
    QWidget *m_ring;
    QPointer<QWidget> m_keyWindow;
};

} // namespace tarovel
