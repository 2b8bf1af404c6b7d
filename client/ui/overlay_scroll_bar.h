#pragma once

#include <QPointer>
#include <QScrollBar>

class QAbstractScrollArea;

namespace tarovel {

// A vertical scroll bar laid over the edge of a scroll area's viewport
// instead of beside it, so the content keeps its width and place whether or
// not it scrolls. The area's own bar stays hidden and keeps doing the work
// (wheel, keys, ensureVisible); this one mirrors it both ways and shows only
// while there is something to scroll. Its handle stands over the side
// padding, which every user of it keeps at least as wide as the handle.
class OverlayScrollBar : public QScrollBar
{
    Q_OBJECT
public:
    // Becomes a child of area and turns the area's own vertical bar off.
    explicit OverlayScrollBar(QAbstractScrollArea *area);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The handle alone, whatever the style: a track or arrows would cover
    // what lies under the bar.
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();
    void place();

    QPointer<QAbstractScrollArea> m_area;
};

} // namespace tarovel
