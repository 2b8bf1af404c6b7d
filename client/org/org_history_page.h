#pragma once

#include "org_history.h"
#include "org_service.h"

#include "client/ui/section_page.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QLineEdit;

namespace tarovel {

class ApiClient;
class EmptyState;
class ErrorState;
class LazyColumn;
class LoadingSpinner;
class OrgHistoryRow;
class PageBody;
class PanelButton;
class PanelCard;
class PillChip;

// The conversations the organisation's members held on its accounts, by
// member and title, page by page; a row opens its conversation in the
// workspace.
class OrgHistoryPage : public SectionPage
{
    Q_OBJECT
public:
    // Opens a subscription at a path in the workspace; by default
    // openSubscriptionInWorkspace over this page.
    using OpenChat = std::function<QCoro::Task<>(QString subscriptionId, QString path)>;

    explicit OrgHistoryPage(ApiClient &api, OpenChat openChat = {}, QWidget *parent = nullptr);
    ~OrgHistoryPage() override;

    // Only the load started last shows its answer. A more load repeats the
    // query of the last fresh load, with the member filter of now, and adds
    // its rows after those shown.
    QCoro::Task<> loadOrgHistory(bool more = false);
    // Does nothing while another row is opening.
    QCoro::Task<> openOrgChat(OrgChat chat);
    // Selects the member's chip, or deselects it when it is the selected one,
    // and loads afresh.
    void toggleMember(const QString &memberId);

    bool isLoading() const { return m_loading; }
    bool isOpening() const { return m_opening; }
    const std::optional<QString> &loadError() const { return m_error; }
    const QList<OrgChat> &chats() const { return m_chats; }
    // By chat count, largest first.
    const QList<HistoryMember> &members() const { return m_members; }
    const std::optional<QString> &next() const { return m_next; }
    const QString &memberFilter() const { return m_memberFilter; }
    // The trimmed search text of the last fresh load.
    const QString &query() const { return m_query; }
    int generation() const { return m_generation; }

    PageBody *body() const { return m_body; }
    QLineEdit *searchField() const { return m_search; }
    QAction *searchAction() const { return m_searchAction; }
    QList<PillChip *> chips() const { return m_chips; }
    ErrorState *errorState() const { return m_errorState; }
    LoadingSpinner *spinner() const { return m_spinner; }
    PanelCard *listCard() const { return m_listCard; }
    // The rows, made as they come into view.
    LazyColumn *list() const { return m_list; }
    // Null while the row is not made.
    OrgHistoryRow *row(int index) const;
    PanelButton *moreButton() const { return m_more; }
    EmptyState *emptyState() const { return m_empty; }

signals:
    // After every change of the look.
    void changed();

protected:
    void changeEvent(QEvent *event) override;

private:
    void startLoad(bool more);
    void showMembers();
    void refreshOpenActions();
    void refreshLook();
    void refreshSearchIcon();
    QWidget *makeRow(int index);
    // Empty while a row is opening.
    std::function<void()> openActionFor(int index);

    OrgService m_service;
    OpenChat m_openChat;

    QString m_memberFilter;
    QString m_query;
    QList<OrgChat> m_chats;
    QList<HistoryMember> m_members;
    std::optional<QString> m_next;
    bool m_loading = true;
    bool m_opening = false;
    std::optional<QString> m_error;
    int m_generation = 0;

    PageBody *m_body;
    QWidget *m_chipRun;
    QList<PillChip *> m_chips;
    QLineEdit *m_search;
    QAction *m_searchAction;
    ErrorState *m_errorState;
    LoadingSpinner *m_spinner;
    PanelCard *m_listCard;
    LazyColumn *m_list;
    QWidget *m_moreBlock;
    PanelButton *m_more;
    EmptyState *m_empty;
};

} // namespace tarovel
