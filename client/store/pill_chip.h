#pragma once

#include "client/ui/tappable_widget.h"

#include <functional>

namespace tarovel {

class KitLabel;
class ShadowUnderlay;

// A fully rounded choice chip: the brand gradient with a soft glow and a
// white label while selected, the surface with a hairline border otherwise.
// A tap anywhere on it runs the action.
class PillChip : public TappableWidget
{
    Q_OBJECT
public:
    explicit PillChip(const QString &label = {}, bool selected = false, std::function<void()> onTap = {},
                      QWidget *parent = nullptr);
    ~PillChip() override;

    void setLabel(const QString &label);
    QString label() const;
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    QColor labelColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    KitLabel *m_label;
    ShadowUnderlay *m_glow;
    bool m_selected;
};

} // namespace tarovel
