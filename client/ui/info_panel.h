#pragma once

#include <QWidget>

class QHBoxLayout;

namespace tarovel {

// One row on the muted surface: the first child takes the remaining width,
// every further child follows 12 apart at its own width.
class InfoPanel : public QWidget
{
    Q_OBJECT
public:
    explicit InfoPanel(QWidget *parent = nullptr);

    // Takes ownership.
    void addChild(QWidget *child);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *m_row;
};

} // namespace tarovel
