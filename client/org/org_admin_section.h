#pragma once

#include "org_action_runner.h"
#include "org_admin_texts.h"
#include "org_view.h"

#include "client/ui/icons.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QLayout;
class QVBoxLayout;
class QWidget;

namespace tarovel {

class TappableWidget;

// One line of an options sheet and what it starts.
struct OrgOptionItem
{
    Icon icon;
    QString label;
    std::function<void()> action;
};

// The owner's part of the organisation page: the money figures, the accounts
// with their seats, the members, and every owner action. Its widgets sit in
// a layout that the page puts into its own column, so that the cards'
// shadows are not cut at the edges of a container.
class OrgAdminSection : public QObject
{
    Q_OBJECT
public:
    explicit OrgAdminSection(OrgActionRunner &runner, QObject *parent = nullptr);
    ~OrgAdminSection() override;

    QVBoxLayout *layout() const;
    // Draws the view; the same view and flag again change nothing.
    void setView(const OrgView &view, bool suspended);
    // Removes every widget of the section.
    void clear();
    // Every action control follows the page's busy flag.
    void setBusy(bool busy);

    // The sheet flows, each ending when its action has ended.
    QCoro::Task<> inviteMembers();
    QCoro::Task<> requestOrgAccount();
    QCoro::Task<> editMemberAccess(OrgMember member);
    QCoro::Task<> addMemberToAccount(OrgAccount account);

    // The action control with this "focusKey" property, or null.
    QWidget *control(const QString &focusKey) const;
    // Every action control made for the current view, in build order.
    QList<QWidget *> controls() const;

private:
    struct Control
    {
        QPointer<TappableWidget> widget;
        std::function<void()> action;
        bool allowed = true;     // false: shown disabled whatever the busy flag
        bool whileBusy = false;  // stays usable while an action runs
    };

    void rebuild();
    void clearWidgets();
    void addControl(TappableWidget *widget, const QString &focusKey, std::function<void()> action,
                    bool allowed = true, bool whileBusy = false);
    void applyControl(const Control &control);
    void start(QCoro::Task<> task);
    bool mounted() const;

    QWidget *buildStatCard(Icon icon, const QString &title, const QString &value, bool highlight = false,
                           std::function<void()> onTap = {}, const QString &hint = {});
    QWidget *buildOrgAccountCard(const OrgAccount &account);
    QWidget *buildSeatRow(const OrgAccount &account, const OrgSeat &seat);
    QWidget *buildMemberRow(const OrgMember &member);
    QLayout *buildStats();
    QWidget *buildMembersCard();

    QCoro::Task<> showOrgOptions(QString title, QList<OrgOptionItem> items);
    // The typed text, an empty one too; nothing when the sheet was dismissed.
    QCoro::Task<std::optional<QString>> promptOrgText(QString title, QString initialText);
    // What an options sheet's item acts on; only the parts its option reads are set.
    struct OptionTarget
    {
        OrgMember member;
        OrgAccount account;
        OrgSeat seat;
    };
    QCoro::Task<> offerOptions(QString title, QList<orgadmin::OrgOptionEntry> entries, OptionTarget target);
    void runOption(orgadmin::OrgOption option, const OptionTarget &target);
    QCoro::Task<> renameMember(OrgMember member);
    QCoro::Task<> renameAccount(OrgAccount account);
    QCoro::Task<> send(OrderedJsonObject body, std::optional<QString> successText);
    QCoro::Task<> confirm(OrgConfirmedAction action);

    OrgActionRunner &m_runner;
    QPointer<QVBoxLayout> m_layout;
    std::optional<OrgView> m_view;
    bool m_suspended = false;
    bool m_busy = false;
    QList<Control> m_controls;
};

} // namespace tarovel
