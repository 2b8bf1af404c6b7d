#include "make_bare_scroll_area.h"

#include "overlay_scroll_bar.h"

#include <QScrollArea>

namespace tarovel {

QScrollArea *makeBareScrollArea(QWidget *content, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Not a stop of its own: Tab reaches what it holds and scrolls it into view, and a scroll key pressed
    // there still travels up to the area.
    scroll->setFocusPolicy(Qt::NoFocus);
    // Over the content's side padding rather than beside it, so nothing narrows when it starts to scroll.
    new OverlayScrollBar(scroll);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    // setWidget() turns the content's fill on.
    content->setAutoFillBackground(false);
    return scroll;
}

} // namespace tarovel
