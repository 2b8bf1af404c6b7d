#pragma once

#include "support_contact.h"

#include "client/ui/panel_card.h"

#include <QCoroTask>

namespace tarovel {

class IconAction;
class IconBox;
class KitLabel;

// One support contact: a tap opens its link, or copies its value when it has
// no link; the copy button copies the value.
class ContactCard : public PanelCard
{
    Q_OBJECT
public:
    explicit ContactCard(const SupportContact &contact, QWidget *parent = nullptr);

    const SupportContact &contact() const { return m_contact; }

private:
    void copyContactValue();
    QCoro::Task<> openContactLink();

    SupportContact m_contact;
};

} // namespace tarovel
