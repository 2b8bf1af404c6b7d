#pragma once

#include "client/store/subscription.h"
#include "client/ui/panel_card.h"
#include "client/workspace/workspace_tabs.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QGraphicsOpacityEffect;

namespace tarovel {

class ApiClient;
class KitLabel;
class LoadingSpinner;
class NoticeBox;
class PanelButton;

// The subscriptions the picker offers: active ones with a workspace, not
// features of another product.
bool isPickable(const Subscription &subscription);

// What a card of the picker says and whether it can be picked.
struct PickerStatus
{
    enum class Colour { success, muted };

    QString text;
    Colour colour = Colour::muted;
    bool enabled = true;

    friend bool operator==(const PickerStatus &, const PickerStatus &) = default;
};

// openTab: the tab already showing the subscription; replaceTitle: the title
// of the tab the placement would take over.
PickerStatus pickerStatus(std::optional<WorkspaceTabId> openTab, const TabPlacement &placement,
                          const QString &replaceTitle, qint64 daysRemaining);

// One service the user may open.
class PickerCard : public PanelCard
{
    Q_OBJECT
public:
    explicit PickerCard(const Subscription &subscription, QWidget *parent = nullptr);

    const Subscription &subscription() const { return m_subscription; }
    void setStatus(const PickerStatus &status, std::function<void()> pick);
    PickerStatus status() const { return m_status; }
    KitLabel *titleLabel() const { return m_title; }
    KitLabel *statusLabel() const { return m_statusLabel; }
    // 1, or the dimmed look of a card that cannot be picked.
    qreal opacity() const;

private:
    Subscription m_subscription;
    PickerStatus m_status;
    KitLabel *m_title;
    KitLabel *m_statusLabel;
    QGraphicsOpacityEffect *m_fade;
};

// The content of a blank tab: the user's services to open in it.
class NewTabPicker : public QWidget
{
    Q_OBJECT
public:
    // The tab showing the subscription of this id, if any.
    using FindTab = std::function<std::optional<WorkspaceTabId>(const QString &subscriptionId)>;
    // Where the subscription would open.
    using PlaceTab = std::function<TabPlacement(const Subscription &, const Workspace &)>;
    // The title of a listed tab.
    using TitleOfTab = std::function<QString(WorkspaceTabId)>;
    using Pick = std::function<void(const Subscription &, const Workspace &)>;

    enum class Look { loading, failed, empty, cards };

    NewTabPicker(ApiClient &api, FindTab findTab, PlaceTab placeTab, TitleOfTab titleOfTab, Pick onPick,
                 QWidget *parent = nullptr);

    Look look() const { return m_look; }
    QList<PickerCard *> cards() const { return m_cards; }
    NoticeBox *failureNotice() const { return m_failure; }
    PanelButton *retryButton() const { return m_retry; }
    KitLabel *emptyLabel() const { return m_empty; }

    // The cards' statuses follow the tabs; the page calls it when they change.
    void refreshStatuses();

signals:
    // After every change of look.
    void changed();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> load();
    void startLoad();
    void showLook(Look look);
    void showCards(const QList<Subscription> &subscriptions);

    ApiClient &m_api;
    FindTab m_findTab;
    PlaceTab m_placeTab;
    TitleOfTab m_titleOfTab;
    Pick m_onPick;
    Look m_look = Look::loading;
    QList<PickerCard *> m_cards;
    LoadingSpinner *m_spinner;
    QWidget *m_failureBlock;
    NoticeBox *m_failure;
    PanelButton *m_retry;
    KitLabel *m_empty;
    QWidget *m_cardBox;
};

} // namespace tarovel
