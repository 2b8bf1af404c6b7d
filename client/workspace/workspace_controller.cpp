/*
 * Keeps the process-wide state of the service workspace: the session, whether it covers the panel,
 * its listed tabs and the attached page. openService() either hands a service to the attached page
 * or goes through beginSession(), which raises the generation. Listeners learn of changes through
 * changed() and read the state back, so each method finishes its writes before it emits.
 */
#include "client/workspace/workspace_controller.h"

namespace tarovel {

WorkspaceController::WorkspaceController(QObject *parent) : QObject(parent) {}

WorkspaceController &WorkspaceController::instance()
{
    // Never destroyed: pages and the shell may still read it while the
    // process ends.
    static auto *controller = new WorkspaceController;
    return *controller;
}

void WorkspaceController::setProxyBusyCheck(BusyCheck busy)
{
    m_proxyBusy = std::move(busy);
}

bool WorkspaceController::openService(const Subscription &subscription, const Workspace &workspace,
                                      const std::optional<QString> &path)
{
    if (m_proxyBusy && m_proxyBusy())
        return false;
    const std::optional<QString> conversation = isConversationPath(path) ? path : std::nullopt;

    // Emitting changed() below may delete the page or attach another, so this call keeps its own
    // guarded pointer. The target is usable only while that pointer is set.
    const QPointer<QWidget> page = m_attachedPage;
    if (m_session) {
        if (auto *target = dynamic_cast<ServiceTabTarget *>(page.data())) {
            m_shown = true;
            emit changed();
            // A listener may have closed the page meanwhile.
            if (page)
                target->openSubscriptionTab(subscription, workspace, conversation);
            return true;
        }
    }
    // There is no page to hand the path to yet, so a conversation path travels inside the
    // workspace that the first tab loads.
    beginSession({subscription, conversation ? withConversationPath(workspace, conversation) : workspace});
    return true;
}

void WorkspaceController::beginSession(WorkspaceSession session)
{
    m_session = std::move(session);
    // With generation 3 replaced by 4, a late resetIfGeneration(3) from the old page no longer
    // matches and leaves the new session alone.
    ++m_generation;
    m_shown = true;
    m_openTabs.clear();
    emit changed();
}

void WorkspaceController::hideWorkspace()
{
    if (!m_shown)
        return;
    m_shown = false;
    emit changed();
}

void WorkspaceController::showWorkspace()
{
    if (!m_session || m_shown)
        return;
    m_shown = true;
    emit changed();
}

void WorkspaceController::resetWorkspace()
{
    // The generation is kept, so a number is not used again for a later session. The attached page
    // and the section opener stay too.
    m_session.reset();
    m_shown = false;
    m_openTabs.clear();
}

void WorkspaceController::resetIfGeneration(int generation)
{
    // The second half covers a workspace already ended: nothing would change, so nothing is
    // emitted.
    if (generation != m_generation || (!m_session && !m_shown))
        return;
    resetWorkspace();
    emit changed();
}

void WorkspaceController::hideWorkspaceAndOpenSection(std::optional<PanelLinkTarget> section)
{
    // Hiding comes first, so the panel is already uncovered when the opener runs.
    hideWorkspace();
    if (section && m_sectionOpener) {
        // A copy: the opener may replace itself while it runs.
        const SectionOpener opener = m_sectionOpener;
        opener(*section);
    }
}

void WorkspaceController::publishOpenTabs(const QList<OpenTabInfo> &tabs)
{
    if (tabs == m_openTabs)
        return;
    m_openTabs = tabs;
    emit changed();
}

void WorkspaceController::attachWorkspaceView(QWidget *page)
{
    m_attachedPage = page;
}

void WorkspaceController::detachWorkspaceView(QWidget *page)
{
    if (m_attachedPage == page)
        m_attachedPage = nullptr;
}

void WorkspaceController::setSectionOpener(const QObject *owner, SectionOpener opener)
{
    // Without this, an owner that registers twice would leave two connections behind.
    disconnect(m_sectionOwnerGone);
    m_sectionOwner = owner;
    m_sectionOpener = std::move(opener);
    // An owner that dies without clearing must not leave a callback into freed state.
    if (owner)
        m_sectionOwnerGone = connect(owner, &QObject::destroyed, this, [this, owner] { clearSectionOpener(owner); });
}

void WorkspaceController::clearSectionOpener(const QObject *owner)
{
    // The owner is compared by address and not dereferenced, since this also runs from its
    // destroyed() signal.
    if (owner != m_sectionOwner)
        return;
    disconnect(m_sectionOwnerGone);
    m_sectionOwner = nullptr;
    m_sectionOpener = {};
}

} // namespace tarovel
