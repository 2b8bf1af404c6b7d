#pragma once

#include <QWidget>

namespace testsupport {

// A plain page standing for a real one under the overlays of a test: the page
// background, a heading at the reading start and as many lines of body text
// as asked for, below the title bar's strip.
class StandInPage : public QWidget
{
public:
    explicit StandInPage(int bodyLines = 0, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_bodyLines;
};

} // namespace testsupport
