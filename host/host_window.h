#pragma once

#include <QWidget>

namespace host {

// The one top-level window; the client builds its root widget into it. It has
// no system frame: the client draws the title bar, and the window itself
// offers resizing from its side and bottom edges and its top-right corner.
class HostWindow : public QWidget
{
    Q_OBJECT

public:
    explicit HostWindow(QWidget *parent = nullptr);
    ~HostWindow() override;

    // The edges a press at pos (in window coordinates) resizes. Over the
    // client's title bar only the right edge and the top-right corner: the
    // rest of the top edge is the bar's own resize strip, and the top-left
    // corner its close button. None while the window is maximised or full
    // screen.
    Qt::Edges resizeEdgesAt(const QPoint &pos) const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showResizeCursor(Qt::Edges edges);

    bool m_watchingWindow = false;
    Qt::Edges m_cursorEdges;
};

} // namespace host
