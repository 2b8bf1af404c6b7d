#pragma once

#include "client/ui/icons.h"

#include <QAbstractButton>
#include <QVariantAnimation>

#include <optional>

namespace tarovel {

// One half of the workspace switch: a rounded chip with a glyph, a label
// (dropped when narrow) and an optional badge. The selected chip is filled
// and does nothing when tapped; the other one runs tapped(). Announced as a
// checkable button whose checked state is "selected".
class SwitchSegment : public QAbstractButton
{
    Q_OBJECT

public:
    SwitchSegment(const QString &label, Icon icon, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setNarrow(bool narrow);
    bool isNarrow() const { return m_narrow; }
    void setBadge(std::optional<QString> badge);
    std::optional<QString> badge() const { return m_badge; }
    bool isHovered() const { return m_hovered; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    // Selection is set from outside only; a click never flips it.
    void nextCheckState() override {}

private:
    void animateTo(QVariantAnimation &animation, qreal target);
    void updateCursor();

    QString m_label;
    Icon m_icon;
    bool m_selected = false;
    bool m_narrow = false;
    bool m_hovered = false;
    std::optional<QString> m_badge;
    QVariantAnimation m_selection;
    QVariantAnimation m_hover;
};

} // namespace tarovel
