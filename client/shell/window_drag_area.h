#pragma once

#include <QPoint>
#include <QWidget>

namespace tarovel {

// The title bar's background. It takes every press no button takes: a drag
// that starts here moves the window, a double click maximises or restores it.
class WindowDragArea : public QWidget
{
    Q_OBJECT

public:
    explicit WindowDragArea(QWidget *parent = nullptr);

signals:
    void dragStarted();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
    QPoint m_pressPos;
};

} // namespace tarovel
