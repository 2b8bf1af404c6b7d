#pragma once

#include <QWidget>

#include <functional>

class QAbstractButton;
class QPainterPath;

namespace tarovel {

class InkRipple;
class KeyboardFocusWatch;

// Return and Enter click a Qt button as Space does, so that it answers the
// same keys as the kit's own pressables.
void clickOnReturn(QAbstractButton *button);

// The kit's pressable surface: a press action (none = disabled), press and
// release tracking with an ink ripple, and clicked() after the action.
// Components that look disabled without an action are disabled for Qt as
// well (setDisabledWhileInert), so Tab and assistive tools skip them too.
class TappableWidget : public QWidget
{
    Q_OBJECT
public:
    ~TappableWidget() override;

    // The press action; an empty function disables the widget.
    void setAction(std::function<void()> action);
    void clearAction();
    bool hasAction() const { return bool(m_action); }
    // Has an action and nothing holds taps back (a loading button).
    bool isInteractive() const;

signals:
    // After the action ran, if the action left the widget alive.
    void clicked();

protected:
    explicit TappableWidget(QWidget *parent = nullptr);

    // Runs after every setAction, for the look that follows the action.
    virtual void actionChanged() {}
    // Where a press counts; the whole widget unless a component says otherwise.
    virtual bool isInTapArea(const QPointF &pos) const;

    void setTapsHeld(bool held);
    bool tapsHeld() const { return m_held; }
    // Space, Return and Enter run the action (focusable components only: the
    // others let keys travel on to their parents).
    void setKeyActivation(bool on) { m_keyActivation = on; }
    // On: the widget is disabled (QWidget::setEnabled) whenever it is not
    // interactive. For components whose look shows that state.
    void setDisabledWhileInert(bool on);
    // On: a Tab stop that answers the press keys exactly while it is
    // interactive, for cards and tiles, which stay enabled without an action
    // (their content stays readable and its own buttons usable).
    void setFocusableWhileInteractive(bool on);
    // The focus came by keyboard travel and a press would do something.
    bool showsFocusRing() const;

    void activate();
    void paintInk(QPainter &painter, const QPainterPath &clip, const QColor &colour) const;

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void followInteractivity();

    std::function<void()> m_action;
    InkRipple *m_ink;
    KeyboardFocusWatch *m_focusWatch;
    bool m_pressed = false;
    bool m_held = false;
    bool m_keyActivation = false;
    bool m_disabledWhileInert = false;
    bool m_focusableWhileInteractive = false;
    // Had the focus when it was disabled; takes it back when enabled again.
    bool m_refocus = false;
    bool m_refocusRing = false;
};

} // namespace tarovel
