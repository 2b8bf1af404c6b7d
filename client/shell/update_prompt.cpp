#include "client/shell/update_prompt.h"

#include "client/core/api_client.h"
#include "client/core/open_external_url.h"
#include "client/core/start_detached.h"
#include "client/shell/update_checker.h"
#include "client/ui/confirm_dialog.h"
#include "client/ui/shown_text.h"
#include "client/ui/window_layers.h"
#include "client/workspace/workspace_controller.h"

#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcUpdatePrompt, "tarovel.shell.update")

namespace tarovel {

UpdatePrompt::UpdatePrompt(UpdateChecker &checker, WorkspaceController &workspace, QWidget *shell)
    : QObject(shell)
    , m_checker(checker)
    , m_workspace(workspace)
    , m_shell(shell)
{
}

void UpdatePrompt::checkForUpdate()
{
    // Started, never awaited: it holds only what it checks after the wait.
    startDetached(awaitCheck(), lcUpdatePrompt, "the update check");
}

QCoro::Task<> UpdatePrompt::awaitCheck()
{
    QPointer self(this);
    try {
        co_await m_checker.newerVersion();
    } catch (...) {
        co_return;
    }
    if (self && self->m_shell)
        maybePrompt();
}

bool UpdatePrompt::shellCovered() const
{
    if (m_workspace.shown() && m_workspace.hasSession())
        return true;
    // Without layers no dialog can show, so the shell counts as covered and
    // the notice stays available for a later look.
    WindowLayers *layers = WindowLayers::of(m_shell);
    if (!layers)
        return true;
    const QWidget *route = WindowLayers::routeOf(m_shell);
    return route && !layers->isCurrent(route);
}

void UpdatePrompt::maybePrompt()
{
    const std::optional<QString> &latest = m_checker.latestVersion();
    if (!latest || m_checker.prompted() || m_scheduled || !m_shell || shellCovered())
        return;
    m_scheduled = true;
    // After the frame that made the shell current, with the version of this moment.
    QTimer::singleShot(0, this, [this, version = *latest] {
        startDetached(showPrompt(version), lcUpdatePrompt, "the update prompt");
    });
}

QCoro::Task<> UpdatePrompt::showPrompt(QString version)
{
    m_scheduled = false;
    if (!m_shell || m_checker.prompted() || shellCovered())
        co_return;
    m_checker.setPrompted();

    // Everything the rest needs is taken now: this prompt may go with the shell
    // while the dialog is open.
    const QPointer<QWidget> shell = m_shell;
    const QString address = UpdateChecker::downloadPageUrl(m_checker.api().baseUrl());
    const QString message = UpdateChecker::promptMessage(shownLine(version), ApiClient::appVersion);
    try {
        const bool accepted = co_await confirmAction(shell, QStringLiteral("نسخهٔ تازهٔ اپ آمده"), message,
                                                     QStringLiteral("دانلود از سایت"));
        if (!accepted || !shell)
            co_return;
        co_await openExternalUrl(address);
    } catch (...) {
        // A download page that cannot be opened is not worth a second message.
    }
}

} // namespace tarovel
