#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

namespace tarovel {

class KeyboardFocusWatch;

// The kit's on/off switch. Its state is set from outside: a click (or Space,
// Return, Enter) only asks for the other state through switchRequested(), and
// the thumb moves once the owner has followed, so a state that is refused or
// comes late (a connection) never shows as taken.
class PanelSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit PanelSwitch(QWidget *parent = nullptr);

    void setOn(bool on);
    bool isOn() const { return isChecked(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void switchRequested(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    // A click never flips the state by itself.
    void nextCheckState() override {}

private:
    void updateCursor();

    QVariantAnimation m_position;
    KeyboardFocusWatch *m_focusWatch;
};

} // namespace tarovel
