#pragma once

#include <QWidget>

class QHBoxLayout;

namespace tarovel {

class KitLabel;
class PanelButton;

// A section's title block: accent bar, title over an optional subtitle, and
// an optional action button centred at the end; 14 below.
class SectionHeader : public QWidget
{
    Q_OBJECT
public:
    explicit SectionHeader(const QString &title = {}, const QString &subtitle = {}, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    // Empty = no subtitle.
    void setSubtitle(const QString &subtitle);
    // Takes ownership; replaces (and deletes) the previous one; nullptr removes it.
    void setAction(PanelButton *action);
    PanelButton *action() const { return m_action; }

private:
    KitLabel *m_title;
    KitLabel *m_subtitle;
    PanelButton *m_action = nullptr;
    QHBoxLayout *m_row;
};

} // namespace tarovel
