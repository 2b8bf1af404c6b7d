#pragma once

#include <QWidget>

namespace tarovel {

class SwitchSegment;

// The pill in the title bar that switches between the panel and the service
// workspace. Right to left like the rest of the app, even inside the bar.
class WorkspaceSwitch : public QWidget
{
    Q_OBJECT

public:
    explicit WorkspaceSwitch(QWidget *parent = nullptr);

    // The services segment shows the tab count once there are two or more tabs.
    void setState(bool workspaceShown, int tabCount, bool narrow);

    SwitchSegment *panelSegment() const { return m_panel; }
    SwitchSegment *servicesSegment() const { return m_services; }

    QSize sizeHint() const override;

signals:
    void panelTapped();
    void servicesTapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void placeSegments();

    SwitchSegment *m_panel;
    SwitchSegment *m_services;
};

} // namespace tarovel
