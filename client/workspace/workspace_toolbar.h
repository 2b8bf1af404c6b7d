/*
 * A widget that mirrors the current tab of the page it is given; it stores no tab data, only its
 * child widgets and the state object it listens to.
 */
#pragma once

#include <QPointer>
#include <QWidget>

namespace tarovel {

class CompactIconButton;
class IconGlyph;
class KitLabel;
class TabUiState;
class WorkspacePageOps;

// The wide window's bar under the tabs: reload, and what the current tab shows.
class WorkspaceToolbar : public QWidget
{
    Q_OBJECT
public:
    explicit WorkspaceToolbar(WorkspacePageOps &page, QWidget *parent = nullptr);

    CompactIconButton *reloadButton() const { return m_reload; }
    KitLabel *titleLabel() const { return m_title; }
    KitLabel *daysLabel() const { return m_days; }
    IconGlyph *pillIcon() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void followCurrentTab();
    void refresh();

    // Held by reference, so the page must outlive the toolbar.
    WorkspacePageOps &m_page;
    CompactIconButton *m_reload;
    IconGlyph *m_icon;
    KitLabel *m_title;
    KitLabel *m_days;
    QPointer<TabUiState> m_state;
    // Kept so that only this link is cut when another state is followed.
    QMetaObject::Connection m_stateConnection;
};

} // namespace tarovel
