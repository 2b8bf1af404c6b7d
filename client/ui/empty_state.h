#pragma once

#include "icons.h"
#include "panel_card.h"

class QVBoxLayout;

namespace tarovel {

class IconBox;
class KitLabel;
class PanelButton;

// A full-width card with a soft icon tile, a title, a message and an optional action, all centred.
class EmptyState : public PanelCard
{
    Q_OBJECT
public:
    explicit EmptyState(Icon icon = Icon::info, const QString &title = {}, const QString &message = {},
                        QWidget *parent = nullptr);

    void setIcon(Icon icon);
    void setTitle(const QString &title);
    void setMessage(const QString &message);
    QString title() const;
    QString message() const;
    // Takes ownership; replaces (and deletes) the previous one; nullptr removes it.
    void setActionButton(PanelButton *button);
    PanelButton *actionButton() const { return m_button; }

private:
    IconBox *m_iconBox;
    KitLabel *m_title;
    KitLabel *m_message;
    PanelButton *m_button = nullptr;
    QWidget *m_buttonGap;
    QVBoxLayout *m_column;
};

} // namespace tarovel
