#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace tarovel {

class UpdateChecker;
class WorkspaceController;

// The home shell's side of the update notice: asks the checker once the shell
// starts, and shows the dialog after the next frame, at most once per run,
// only while the shell's route is the current one and no workspace covers it.
// A covered shell queues nothing: the shell calls maybePrompt() again on its
// next change.
class UpdatePrompt : public QObject
{
    Q_OBJECT
public:
    // Lives as a child of the shell.
    UpdatePrompt(UpdateChecker &checker, WorkspaceController &workspace, QWidget *shell);

    // Not awaited by the shell; ends with maybePrompt() while the shell lives.
    void checkForUpdate();
    void maybePrompt();
    bool isScheduled() const { return m_scheduled; }

private:
    QCoro::Task<> awaitCheck();
    QCoro::Task<> showPrompt(QString version);
    bool shellCovered() const;

    UpdateChecker &m_checker;
    WorkspaceController &m_workspace;
    QPointer<QWidget> m_shell;
    bool m_scheduled = false;
};

} // namespace tarovel
