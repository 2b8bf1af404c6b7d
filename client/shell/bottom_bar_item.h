#pragma once

#include "client/ui/icons.h"

#include <QAbstractButton>

namespace tarovel {

class EasedValue;
class InkRipple;

// One of the four main sections in the phone's floating bar: a pill holding
// the glyph over a short label. The selected pill widens onto the brand
// gradient with the selected glyph in white; size, colours and glyph ease
// over 240 ms. Announced as a button with its label and selected state.
class BottomBarItem : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kColumnHeight = 54;
    static constexpr int kPillHeight = 30;
    static constexpr int kPillSelectedWidth = 52;
    static constexpr int kPillWidth = 36;

    BottomBarItem(const QString &label, Icon icon, Icon selectedIcon, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // The pill's width as painted now (it eases between the two widths).
    qreal pillWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void nextCheckState() override {}

private:
    QRectF pillRect() const;

    QString m_label;
    Icon m_icon;
    Icon m_selectedIcon;
    bool m_selected = false;
    bool m_keyboardFocus = false;
    EasedValue *m_selection;
    InkRipple *m_ink;
};

} // namespace tarovel
