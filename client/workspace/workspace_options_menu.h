#pragma once

#include <QPointer>
#include <QToolButton>

class QAction;
class QMenu;

namespace tarovel {

class TabUiState;
class WorkspacePageOps;

// The narrow window's menu of the workspace: what the toolbar and the panel's
// own controls offer on a wide one.
class WorkspaceOptionsMenu : public QToolButton
{
    Q_OBJECT
public:
    explicit WorkspaceOptionsMenu(WorkspacePageOps &page, QWidget *parent = nullptr);

    QMenu *entries() const { return m_menu; }
    // By label; nullptr when the menu has no such entry now.
    QAction *entry(const QString &label) const;
    // The greyed line naming the current service; nullptr on a blank tab.
    QAction *titleEntry() const { return m_title; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void followCurrentTab();
    void refresh();

    WorkspacePageOps &m_page;
    QMenu *m_menu;
    QAction *m_title = nullptr;
    QPointer<QAction> m_reload;
    QPointer<TabUiState> m_state;
    QMetaObject::Connection m_stateConnection;
};

} // namespace tarovel
