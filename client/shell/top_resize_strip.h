#pragma once

#include <QPoint>
#include <QWidget>

namespace tarovel {

// The thin strip along the window's top edge that resizes it upwards. The
// title bar keeps it off the caption buttons and hides it while maximised.
class TopResizeStrip : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kHeight = 3;

    explicit TopResizeStrip(QWidget *parent = nullptr);

signals:
    void resizeStarted();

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
