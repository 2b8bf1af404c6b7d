#pragma once

#include "client/store/product.h"
#include "client/store/subscription.h"
#include "client/store/workspace_record.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace tarovel {

// A panel section the workspace can send the user to.
enum class PanelLinkTarget { backup };

// What the title bar and the shell know of one service tab.
struct OpenTabInfo
{
    QString subscriptionId;
    QString title;
    Product product;
    bool isCurrent = false;

    // The product compares by id alone: its other fields are catalogue data
    // that may be refetched without the tab changing.
    friend bool operator==(const OpenTabInfo &a, const OpenTabInfo &b)
    {
        return a.subscriptionId == b.subscriptionId && a.title == b.title && a.isCurrent == b.isCurrent
            && a.product.id == b.product.id;
    }
};

// The subscription the current workspace page was opened with, and the
// workspace its first tab loads.
struct WorkspaceSession
{
    Subscription subscription;
    Workspace workspace;
};

// What the live workspace page offers the controller: one more service as a
// tab of the page that is already open.
class ServiceTabTarget
{
public:
    virtual void openSubscriptionTab(const Subscription &subscription, const Workspace &workspace,
                                     const std::optional<QString> &path) = 0;

protected:
    ~ServiceTabTarget() = default;
};

// Whether a workspace session exists and whether it covers the panel. One per
// process; every change below that others can see emits changed().
class WorkspaceController : public QObject
{
    Q_OBJECT

public:
    using SectionOpener = std::function<void(PanelLinkTarget)>;
    // True while the proxy connection is being switched: a service opened
    // then would start on a route about to change.
    using BusyCheck = std::function<bool()>;

    explicit WorkspaceController(QObject *parent = nullptr);

    static WorkspaceController &instance();

    const std::optional<WorkspaceSession> &session() const { return m_session; }
    bool hasSession() const { return m_session.has_value(); }
    // Grows by one for every new session, so late work of an old page can tell it is stale.
    int generation() const { return m_generation; }
    bool shown() const { return m_shown; }
    // Service tabs only, in tab-strip order. A copy: callers cannot change it.
    QList<OpenTabInfo> openTabs() const { return m_openTabs; }
    QWidget *attachedPage() const { return m_attachedPage; }

    // The proxy is in the folder below, but its controller is a process-wide
    // instance the composition root owns; unset means never busy.
    void setProxyBusyCheck(BusyCheck busy);

    // Opens the subscription's service: a tab of the attached page of the
    // session, else a new session whose first tab it is. A path is kept only
    // when it names a conversation. False, with nothing changed, while the
    // proxy is busy.
    bool openService(const Subscription &subscription, const Workspace &workspace,
                     const std::optional<QString> &path = std::nullopt);

    // A new session covering the panel, with no tabs listed yet.
    void beginSession(WorkspaceSession session);

    void hideWorkspace();
    // Only an existing session can be shown.
    void showWorkspace();
    // Ends everything without notifying: the shell calls it while it is being
    // built or torn down, when nobody should rebuild.
    void resetWorkspace();
    // Ends the session only when it is still the one of that generation.
    void resetIfGeneration(int generation);
    void hideWorkspaceAndOpenSection(std::optional<PanelLinkTarget> section);
    void publishOpenTabs(const QList<OpenTabInfo> &tabs);

    // A page that is a ServiceTabTarget takes the services opened while it lives.
    void attachWorkspaceView(QWidget *page);
    // Leaves a newer page attached.
    void detachWorkspaceView(QWidget *page);

    // The opener belongs to owner: clearing with another owner, or after owner
    // is gone, leaves a newer registration alone.
    void setSectionOpener(const QObject *owner, SectionOpener opener);
    void clearSectionOpener(const QObject *owner);
    bool hasSectionOpener() const { return bool(m_sectionOpener); }

signals:
    void changed();

private:
    std::optional<WorkspaceSession> m_session;
    int m_generation = 0;
    bool m_shown = false;
    QList<OpenTabInfo> m_openTabs;
    QPointer<QWidget> m_attachedPage;
    const QObject *m_sectionOwner = nullptr;
    QMetaObject::Connection m_sectionOwnerGone;
    SectionOpener m_sectionOpener;
    BusyCheck m_proxyBusy;
};

} // namespace tarovel
