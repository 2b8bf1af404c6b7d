#pragma once

#include <QAbstractButton>

class QEasingCurve;

namespace tarovel {

class EasedValue;
class InkRipple;

// An entry of the shell's section navigation (the side rail's rows, the
// bottom bar's pills). Announced as a button with a selected state that only
// the shell sets; a press leaves an ink, keyboard travel shows a ring, and a
// tap is reported even on the selected entry.
class SectionButton : public QAbstractButton
{
    Q_OBJECT
public:
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

signals:
    void tapped();

protected:
    // The selection eases over durationMs along the curve.
    SectionButton(const QString &label, int durationMs, const QEasingCurve &curve, QWidget *parent);

    // After every change of the selection, as its easing starts.
    virtual void selectionChanged() {}

    // 0 unselected to 1 selected, as painted now.
    qreal selection() const;
    EasedValue *selectionEasing() const { return m_selection; }
    InkRipple *ink() const { return m_ink; }
    bool showsFocusRing() const { return m_keyboardFocus; }

    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Selection comes from the shell only; a click never flips it.
    void nextCheckState() override {}

private:
    bool m_selected = false;
    bool m_keyboardFocus = false;
    EasedValue *m_selection;
    InkRipple *m_ink;
};

} // namespace tarovel
