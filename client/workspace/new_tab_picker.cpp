/*
 * Shows the subscriptions that can be opened as cards, each with a status telling what picking it
 * would do. Construction starts a load, which shows the spinner, fetches the list and ends in the
 * failed, empty or cards look; the retry button runs the same path again. The statuses come from
 * callbacks that know the tabs, and they are asked again whenever the picker is shown. A click on
 * an enabled card hands its subscription and workspace to the pick callback.
 */
#include "new_tab_picker.h"

#include "client/core/failure_text.h"
#include "client/core/persian_format.h"
#include "client/core/start_detached.h"
#include "client/store/subscriptions_service.h"
#include "client/ui/app_tokens.h"
#include "client/ui/kit_label.h"
#include "client/ui/loading_spinner.h"
#include "client/ui/make_bare_scroll_area.h"
#include "client/ui/make_kit_label.h"
#include "client/ui/notice_box.h"
#include "client/ui/panel_button.h"
#include "client/ui/service_logo.h"
#include "client/ui/shown_text.h"
#include "client/ui/wrap_row.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarovel {

namespace {

Q_LOGGING_CATEGORY(lcPicker, "tarovel.workspace.picker")

namespace st = tokens::workspace::picker;

const QString kTitle = QStringLiteral("کدام سرویس را باز کنم؟");
const QString kLoadFailed = QStringLiteral("فهرستِ اشتراک\u200cها دریافت نشد.");
const QString kRetry = QStringLiteral("تلاش مجدد");
const QString kNothing = QStringLiteral("اشتراکِ فعالی برای باز کردن ندارید.");
const QString kOpen = QStringLiteral("باز است");
// Ends in a space because the title of the tab to be replaced is appended to it.
const QString kInsteadOf = QStringLiteral("جای ");
const QString kNoRoom = QStringLiteral("جا نیست");

} // namespace

bool isPickable(const Subscription &subscription)
{
    // refreshStatuses dereferences the workspace of each card without checking, so the workspace
    // test here must stay.
    return subscription.isActive && subscription.workspace && !subscription.product.isFeature;
}

// The order of the tests is the rule: an open tab needs no new room, so it wins even when the
// limit is reached, and a replaceable tab wins over a full limit. Only the case without room
// disables the card. With none of the three, the days left are shown.
PickerStatus pickerStatus(std::optional<WorkspaceTabId> openTab, const TabPlacement &placement,
                          const QString &replaceTitle, qint64 daysRemaining)
{
    if (openTab)
        return {kOpen, PickerStatus::Colour::success, true};
    if (placement.replaceTab)
        return {kInsteadOf + replaceTitle, PickerStatus::Colour::muted, true};
    if (placement.limitReached)
        return {kNoRoom, PickerStatus::Colour::muted, false};
    return {formatDaysLeft(daysRemaining), PickerStatus::Colour::muted, true};
}

// ---- PickerCard -------------------------------------------------------------

PickerCard::PickerCard(const Subscription &subscription, QWidget *parent)
    : PanelCard(CardVariant::normal, parent)
    , m_subscription(subscription)
    , m_title(makeKitLabel(shownLine(serviceTitle(subscription)), st::cardTitle, nullptr))
    , m_statusLabel(makeKitLabel(QString(), st::status, nullptr, &AppPalette::textMuted))
    , m_fade(new QGraphicsOpacityEffect(this))
{
    setObjectName(QStringLiteral("pickerCard"));
    setRadius(st::cardRadius);
    setPadding(QMargins(st::cardPadH, st::cardPadV, st::cardPadH, st::cardPadV));
    setFixedWidth(st::cardWidth);
    setAccessibleName(m_title->text());

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const Product &product = subscription.product;
    auto *logo = new ServiceLogo(product.slug, product.name, st::logoSize);
    logo->setSvg(product.iconSvg);
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(st::logoGap);
    // One line each for title and status, so a long service name does not make its card taller.
    m_title->setMaxLines(1);
    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(m_title);
    column->addSpacing(st::statusGap);
    m_statusLabel->setObjectName(QStringLiteral("pickerStatus"));
    m_statusLabel->setMaxLines(1);
    m_statusLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(m_statusLabel);
    setChild(body);

    m_fade->setOpacity(1);
    // A disabled effect lets the card paint directly; it is switched on only while the card is
    // faded. The widget owns the effect once it is set.
    m_fade->setEnabled(false);
    setGraphicsEffect(m_fade);
}

// Text, colour, accessible description, fade and action change together here, so a card that looks
// unavailable also has no action.
void PickerCard::setStatus(const PickerStatus &status, std::function<void()> pick)
{
    m_status = status;
    m_statusLabel->setText(status.text);
    m_statusLabel->setColor(paletteSlot(status.colour == PickerStatus::Colour::success ? &AppPalette::success
                                                                                        : &AppPalette::textMuted));
    setAccessibleDescription(status.text);
    m_fade->setEnabled(!status.enabled);
    m_fade->setOpacity(status.enabled ? 1 : st::fullCardOpacity);
    if (status.enabled)
        setAction(std::move(pick));
    else
        clearAction();
}

qreal PickerCard::opacity() const
{
    // The opacity as drawn: a disabled effect does not count, whatever value it holds.
    return m_fade->isEnabled() ? m_fade->opacity() : 1;
}

// ---- NewTabPicker -----------------------------------------------------------

NewTabPicker::NewTabPicker(ApiClient &api, FindTab findTab, PlaceTab placeTab, TitleOfTab titleOfTab, Pick onPick,
                           QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_findTab(std::move(findTab))
    , m_placeTab(std::move(placeTab))
    , m_titleOfTab(std::move(titleOfTab))
    , m_onPick(std::move(onPick))
    , m_spinner(new LoadingSpinner)
    , m_failureBlock(new QWidget)
    , m_failure(new NoticeBox(Tone::danger))
    , m_retry(new PanelButton(kRetry, PanelButtonVariant::ghost, PanelButtonSize::md))
    , m_empty(makeKitLabel(kNothing, st::empty, nullptr, &AppPalette::textMuted))
    , m_cardBox(new QWidget)
{
    setObjectName(QStringLiteral("newTabPicker"));

    auto *column = new QWidget;
    column->setMaximumWidth(st::maxContentWidth);
    auto *lines = new QVBoxLayout(column);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    KitLabel *title = makeKitLabel(kTitle, st::title, nullptr);
    title->setObjectName(QStringLiteral("pickerTitle"));
    lines->addWidget(title);
    lines->addSpacing(st::titleGap);

    m_spinner->setObjectName(QStringLiteral("pickerSpinner"));
    lines->addWidget(m_spinner, 0, Qt::AlignHCenter);

    auto *failureLines = new QVBoxLayout(m_failureBlock);
    failureLines->setContentsMargins(0, 0, 0, 0);
    failureLines->setSpacing(0);
    m_failure->setObjectName(QStringLiteral("pickerFailure"));
    failureLines->addWidget(m_failure);
    failureLines->addSpacing(st::retryGap);
    m_retry->setObjectName(QStringLiteral("pickerRetry"));
    m_retry->setIcon(Icon::refresh);
    // The button sits in the failure block, which is hidden while loading, so a click cannot start
    // a second load beside a running one.
    m_retry->setAction([this] { startLoad(); });
    failureLines->addWidget(m_retry, 0, Qt::AlignLeading);
    lines->addWidget(m_failureBlock);

    m_empty->setObjectName(QStringLiteral("pickerEmpty"));
    lines->addWidget(m_empty);

    m_cardBox->setObjectName(QStringLiteral("pickerCards"));
    auto *wrap = new WrapRow(st::cardGap, st::cardGap, m_cardBox);
    // The last run's shadows fall below it.
    wrap->setContentsMargins(0, 0, 0, st::shadowRoom);
    lines->addWidget(m_cardBox);
    lines->addStretch(1);

    auto *content = new QWidget;
    auto *centred = new QHBoxLayout(content);
    centred->setContentsMargins(st::padding, st::padding, st::padding, st::padding);
    centred->setSpacing(0);
    centred->addStretch(1);
    // The large stretch gives the column nearly all the width: of 1002 free pixels it gets 1000.
    // Once it reaches its maximum width, the two side stretches share the rest evenly and centre
    // it.
    centred->addWidget(column, 1000);
    centred->addStretch(1);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(makeBareScrollArea(content));

    // Must stay last: load() runs at once up to its first wait and switches the visibility of
    // widgets built above. The first changed() is therefore emitted before anyone can connect to
    // it.
    startLoad();
}

void NewTabPicker::startLoad()
{
    startDetached(load(), lcPicker, "loading the subscriptions to pick from");
}

QCoro::Task<> NewTabPicker::load()
{
    // Turns null if the picker is destroyed while the request is pending.
    QPointer self(this);
    showLook(Look::loading);
    // The service lives in this frame, which outlasts the request even when the picker goes.
    SubscriptionsService service(m_api);
    std::optional<QList<Subscription>> fetched;
    QString failure;
    try {
        fetched = co_await service.fetchMySubscriptions();
    } catch (...) {
        failure = failureText(std::current_exception(), kLoadFailed);
    }
    // After the wait, this check has to come before any use of a member.
    if (!self)
        co_return;
    if (!fetched) {
        m_failure->setText(shownLine(failure));
        showLook(Look::failed);
        co_return;
    }
    showCards(*fetched);
}

void NewTabPicker::showCards(const QList<Subscription> &subscriptions)
{
    // Cards of an earlier load go first, or a reload would show them twice. Deleting a widget also
    // takes it out of its layout.
    qDeleteAll(m_cards);
    m_cards.clear();
    QLayout *wrap = m_cardBox->layout();
    for (const Subscription &subscription : subscriptions) {
        if (!isPickable(subscription))
            continue;
        auto *card = new PickerCard(subscription);
        wrap->addWidget(card);
        m_cards << card;
    }
    // Done before the look changes, so the cards do not appear with an empty status.
    refreshStatuses();
    showLook(m_cards.isEmpty() ? Look::empty : Look::cards);
}

void NewTabPicker::refreshStatuses()
{
    for (PickerCard *card : std::as_const(m_cards)) {
        const Subscription &subscription = card->subscription();
        // Present for every card, because showCards skips subscriptions that isPickable refuses.
        const Workspace &workspace = *subscription.workspace;
        const std::optional<WorkspaceTabId> open = m_findTab(subscription.id);
        const TabPlacement placement = m_placeTab(subscription, workspace);
        // The title is asked for only when a tab would be replaced; otherwise pickerStatus does
        // not read it.
        const QString replaceTitle =
            placement.replaceTab ? shownLine(m_titleOfTab(*placement.replaceTab)) : QString();
        const PickerStatus status =
            pickerStatus(open, placement, replaceTitle, subscription.daysRemaining);
        // Subscription and workspace are captured as copies, so the action does not depend on
        // references into the card. The placement is not passed along: it only served the status
        // text.
        card->setStatus(status, [this, subscription, workspace] { m_onPick(subscription, workspace); });
    }
}

void NewTabPicker::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Tabs may have been opened or closed while the picker was hidden, which changes what each
    // card should say. Before the first load ends there are no cards and this does nothing.
    refreshStatuses();
}

// Exactly one of the four blocks is visible for each look. The signal goes out last, so a listener
// already sees the new state.
void NewTabPicker::showLook(Look look)
{
    m_look = look;
    m_spinner->setVisible(look == Look::loading);
    m_failureBlock->setVisible(look == Look::failed);
    m_empty->setVisible(look == Look::empty);
    m_cardBox->setVisible(look == Look::cards);
    emit changed();
}

} // namespace tarovel
