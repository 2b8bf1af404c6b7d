#pragma once

#include "section_button.h"

#include "client/ui/icons.h"

namespace tarovel {

// One of the four main sections in the phone's floating bar: a pill holding
// the glyph over a short label. The selected pill widens onto the brand
// gradient with the selected glyph in white; size, colours and glyph ease
// over 240 ms.
class BottomBarItem : public SectionButton
{
    Q_OBJECT
public:
    BottomBarItem(const QString &label, Icon icon, Icon selectedIcon, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    // The pill's width as painted now (it eases between the two widths).
    qreal pillWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRectF pillRect() const;

    QString m_label;
    Icon m_icon;
    Icon m_selectedIcon;
};

} // namespace tarovel
