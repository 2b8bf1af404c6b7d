/*
 * Keeps the page widget in step with the controller. Each changed() signal, and the end of each
 * dropped page, runs refresh(), which drops a page whose session ended or was replaced, makes the
 * next one and sets what is visible.
 */
#include "workspace_host.h"

#include "workspace_controller.h"

#include "client/ui/app_palette.h"

#include <QPainter>

namespace tarovel {

WorkspaceHost::WorkspaceHost(WorkspaceController &workspace, PageFactory makePage, QWidget *parent)
    : QWidget(parent)
    , m_workspace(workspace)
    , m_makePage(std::move(makePage))
{
    setObjectName(QStringLiteral("workspaceHost"));
    connect(&m_workspace, &WorkspaceController::changed, this, &WorkspaceHost::refresh);
    refresh();
}

void WorkspaceHost::dropPage()
{
    if (!m_page)
        return;
    QWidget *page = m_page;
    m_page = nullptr;
    page->hide();
    m_leaving = page;
    // Queued, so refresh() runs once the destructor is done and finds m_leaving null.
    connect(page, &QObject::destroyed, this, &WorkspaceHost::refresh, Qt::QueuedConnection);
    // Later: the page may be the one whose call brought us here.
    page->deleteLater();
}

void WorkspaceHost::refresh()
{
    const bool session = m_workspace.hasSession();
    if (!session || m_workspace.generation() != m_pageGeneration)
        dropPage();
    // When generation 2 replaces 1, the first pass only drops the old page; the pass after its
    // destruction makes the new one. The generation check also means a factory that returned
    // nullptr is not asked again for the same session.
    if (session && !m_page && !m_leaving && m_makePage && m_workspace.generation() != m_pageGeneration) {
        // Set before the factory runs, so a refresh() triggered from inside it does not make a
        // second page.
        m_pageGeneration = m_workspace.generation();
        m_page = m_makePage(*m_workspace.session(), this);
        if (m_page)
            m_page->setGeometry(rect());
    }
    // No session has generation -1: the first one gets 1.
    if (!session)
        m_pageGeneration = -1;

    m_covers = session && m_workspace.shown();
    setAttribute(Qt::WA_TransparentForMouseEvents, !m_covers);
    if (m_page)
        m_page->setVisible(m_covers);
    update();
}

void WorkspaceHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_page)
        m_page->setGeometry(rect());
}

void WorkspaceHost::paintEvent(QPaintEvent *)
{
    if (!m_covers)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), AppPalette::current().background);
}

} // namespace tarovel
