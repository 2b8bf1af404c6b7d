#pragma once

#include <QWidget>

namespace testsupport {

// Paints the page background, as the app's root does under every page.
class Backdrop : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace testsupport
