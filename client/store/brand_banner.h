#pragma once

#include "client/ui/icons.h"
#include "client/ui/panel_card.h"

#include <functional>

namespace tarovel {

class IconGlyph;
class KitLabel;

// A brand strip that leads somewhere: an icon and a title in white, and a
// short call on a white pill at the end. The whole strip is pressable.
class BrandBanner : public PanelCard
{
    Q_OBJECT
public:
    BrandBanner(Icon icon, const QString &title, const QString &pill, std::function<void()> onTap,
                QWidget *parent = nullptr);

    QString title() const;
    QString pill() const;

private:
    KitLabel *m_title;
    KitLabel *m_pill;
};

} // namespace tarovel
