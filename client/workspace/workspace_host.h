#pragma once

#include <QWidget>

namespace tarovel {

class WorkspaceController;

// The layer the home shell lays over the panel for the service workspace.
// Without a session, and while a session is hidden, it draws nothing and lets
// every press through to the panel beneath; while a session is shown it
// covers the panel.
class WorkspaceHost : public QWidget
{
    Q_OBJECT
public:
    explicit WorkspaceHost(WorkspaceController &workspace, QWidget *parent = nullptr);

    bool coversPanel() const { return m_covers; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    WorkspaceController &m_workspace;
    bool m_covers = false;
};

} // namespace tarovel
