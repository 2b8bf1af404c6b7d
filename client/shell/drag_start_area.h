#pragma once

#include <QPoint>
#include <QWidget>

namespace tarovel {

// A surface that hands a left-button drag to the system: once the pointer
// moves past the slop with the button held it calls dragPastSlop(), once per
// press. It takes every mouse event, so nothing reaches the widgets below.
class DragStartArea : public QWidget
{
    Q_OBJECT

public:
    explicit DragStartArea(QWidget *parent = nullptr);

protected:
    // The host's move or resize loop starts from here.
    virtual void dragPastSlop() = 0;
    // Forgets the press, so the rest of it starts nothing.
    void cancelPress() { m_pressed = false; }

    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
    QPoint m_pressPos;
};

} // namespace tarovel
