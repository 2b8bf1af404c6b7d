#include "workspace_host.h"

#include "workspace_controller.h"

#include "client/ui/app_palette.h"

#include <QPainter>

namespace tarovel {

WorkspaceHost::WorkspaceHost(WorkspaceController &workspace, QWidget *parent)
    : QWidget(parent)
    , m_workspace(workspace)
{
    setObjectName(QStringLiteral("workspaceHost"));
    connect(&m_workspace, &WorkspaceController::changed, this, &WorkspaceHost::refresh);
    refresh();
}

void WorkspaceHost::refresh()
{
    m_covers = m_workspace.hasSession() && m_workspace.shown();
    setAttribute(Qt::WA_TransparentForMouseEvents, !m_covers);
    update();
}

void WorkspaceHost::paintEvent(QPaintEvent *)
{
    if (!m_covers)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), AppPalette::current().background);
}

} // namespace tarovel
