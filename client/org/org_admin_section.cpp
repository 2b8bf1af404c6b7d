/*
 * Draws the administrator's part of the organisation page (figures, account cards, members) and
 * runs the flows its controls start. setView stores a view and rebuilds the widgets from it; the
 * buttons and tappable cards are registered through addControl, so setBusy can disable them
 * without a redraw. A tap starts a coroutine that opens a sheet, waits for the answer and builds a
 * body with orgaction or a confirmation, which the runner then sends. A new view may arrive or the
 * section may go away during such a wait, so flows work on copies and test both the section and
 * the page afterwards.
 */
#include "org_admin_section.h"

#include "invite_text.h"
#include "member_access_editor.h"
#include "org_account_purchase_form.h"
#include "org_actions.h"
#include "org_admin_texts.h"
#include "text_prompt_form.h"

#include "client/store/card_content.h"
#include "client/ui/divider_line.h"

#include "client/core/persian_format.h"
#include "client/core/start_detached.h"
#include "client/ui/chevron_icon.h"
#include "client/ui/empty_state.h"
#include "client/ui/fit_label.h"
#include "client/ui/icon_action.h"
#include "client/ui/icon_box.h"
#include "client/ui/kit_label.h"
#include "client/ui/make_kit_label.h"
#include "client/ui/meter_bar.h"
#include "client/ui/notice_box.h"
#include "client/ui/option_tile.h"
#include "client/ui/panel_button.h"
#include "client/ui/panel_card.h"
#include "client/ui/panel_sheet.h"
#include "client/ui/responsive_grid.h"
#include "client/ui/section_header.h"
#include "client/ui/service_logo.h"
#include "client/ui/shown_text.h"
#include "client/ui/snackbar.h"
#include "client/ui/status_badge.h"

#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QPainter>
#include <QVBoxLayout>

#include <memory>

Q_LOGGING_CATEGORY(lcOrgAdmin, "tarovel.org.admin")

namespace tarovel {

namespace {

namespace st = tokens::orgAdmin;
using namespace orgadmin;

// Counts parsed people, not lines: 50 pass and 51 are refused. The number is also written out in
// kTooMany, so change the two together.
constexpr qsizetype kMaxInvites = 50;

// Compared with the status text of an account as received. An account with a status outside these
// four gets neither a notice nor a status line on its card.
const QString kActive = QStringLiteral("active");
const QString kRequested = QStringLiteral("requested");
const QString kExpired = QStringLiteral("expired");
const QString kRejected = QStringLiteral("rejected");

const QString kWallet = QStringLiteral("کیف پول");
const QString kRenewals = QStringLiteral("تمدیدهای ماه");
const QString kActiveAccounts = QStringLiteral("اکانت\u200cهای فعال");
const QString kMembers = QStringLiteral("اعضا");
const QString kAccounts = QStringLiteral("اکانت\u200cها");
const QString kNewAccount = QStringLiteral("اکانت جدید");
const QString kInvite = QStringLiteral("دعوت");
const QString kHistory = QStringLiteral("تاریخچهٔ گفت\u200cوگوها");
const QString kNoAccountsTitle = QStringLiteral("هنوز اکانتی فعال نشده است");
const QString kNoAccountsText =
    QStringLiteral("نخستین اکانت اختصاصی سازمان را فعال کنید؛ هزینه از کیف پول کسر می\u200cشود.");
const QString kOptions = QStringLiteral("گزینه\u200cها");
const QString kSeatsHeading = QStringLiteral("اعضای این اکانت");
const QString kOpenAccount = QStringLiteral("ورود به اکانت");
const QString kAddMember = QStringLiteral("افزودن عضو");
const QString kFull = QStringLiteral("ظرفیت پر است");
const QString kRenew = QStringLiteral("تمدید");

const QString kSave = QStringLiteral("ذخیره");
const QString kMemberNameTitle = QStringLiteral("نام عضو");
const QString kAccountNameTitle = QStringLiteral("نام اکانت");
const QString kAccessSubtitle = QStringLiteral(
    "بخش\u200cهای خاموش برای این عضو نمایش داده نمی\u200cشود و قابل استفاده نیست. تغییر بلافاصله اعمال می\u200cشود.");
const QString kNoCandidates = QStringLiteral("همهٔ اعضا به این اکانت دسترسی دارند؛ ابتدا عضو جدید دعوت کنید.");
const QString kInviteTitle = QStringLiteral("دعوت اعضا");
const QString kInviteSubtitle = QStringLiteral(
    "در هر خط یک شماره وارد کنید؛ نوشتن نام پس از شماره اختیاری است. دعوت از طریق پیامک ارسال می\u200cشود و عضویت پس از پذیرش دعوت ثبت می\u200cگردد.");
const QString kInviteButton = QStringLiteral("ارسال دعوت");
// One sample line with a name and one without, both in a form that parseInviteText splits as
// intended.
const QString kInviteHint = QStringLiteral("09123456789 سینا نمونه\n09351234567");
const QString kTooMany = QStringLiteral("هر بار حداکثر ۵۰ شماره.");
const QString kPurchaseTitle = QStringLiteral("اکانت اختصاصی جدید");
const QString kNoPlans = QStringLiteral("در حال حاضر سرویسی برای سازمان\u200cها ارائه نمی\u200cشود.");

// Written by addControl and read by control(), so both must use this one name.
const char *const kFocusKey = "focusKey";

// A seat's row, whose badge may take at most a share of the window's width
// however wide the card is.
class SeatRow : public QWidget
{
public:
    explicit SeatRow(StatusBadge *badge)
        : m_badge(badge)
    {
    }

protected:
    // The share is taken from the top-level window's width, but the limit is worked out again only
    // when this row itself is resized. The badge sits in the row's own layout, so it lives as long
    // as the row does.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        m_badge->setMaximumWidth(int(window()->width() * st::seatBadgeMaxShare));
    }

private:
    StatusBadge *m_badge;
};

KitLabel *label(const QString &text, TextStyle style, QColor AppPalette::*colour = &AppPalette::text)
{
    KitLabel *shown = makeKitLabel(text, style, nullptr, colour);
    return shown;
}

// Installs the layout on the host, and a widget takes one layout only, so call it once per host.
// For a column inside another layout use stack().
QVBoxLayout *column(QWidget *host, int spacing = 0)
{
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A column to nest in another layout.
QVBoxLayout *stack()
{
    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

QHBoxLayout *row(int spacing = 0)
{
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

StatusBadge *badge(const BadgeLook &look, bool dot)
{
    auto *shown = new StatusBadge(look.label, look.tone);
    shown->setDot(dot);
    return shown;
}

IconAction *optionsButton(const QString &name)
{
    auto *button = new IconAction(Icon::moreVert, kOptions);
    button->setObjectName(name);
    button->setTabStop(true);
    return button;
}

// Fills a list row: the title over an optional detail line, then the badge.
// Returns the row's line, for a button at its end.
QHBoxLayout *fillListRow(QWidget *host, int padV, const QString &title, const QString &detail, StatusBadge *status)
{
    auto *line = new QHBoxLayout(host);
    line->setContentsMargins(0, padV, 0, padV);
    line->setSpacing(st::badgeGap);
    QVBoxLayout *texts = stack();
    KitLabel *titleLabel = label(title, st::rowTitle);
    titleLabel->setObjectName(QStringLiteral("rowTitle"));
    titleLabel->setMaxLines(1);
    texts->addWidget(titleLabel);
    if (!detail.isEmpty()) {
        KitLabel *detailLabel = label(detail, st::rowDetail, &AppPalette::textMuted);
        detailLabel->setObjectName(QStringLiteral("rowDetail"));
        detailLabel->setLineHeight(st::rowLineHeight);
        texts->addWidget(detailLabel);
    }
    // The texts take the spare width, which pushes the badge, and a button the caller adds after
    // it, to the end of the row.
    line->addLayout(texts, 1);
    line->addWidget(status, 0, Qt::AlignVCenter);
    return line;
}

// Deletes the layout's widgets and nested layouts, leaving it empty.
void clearLayout(QLayout *layout)
{
    // takeAt hands the item over to the caller, so whatever is not deleted here would leak.
    // Widgets are deleted at once and not later, so old and new rows do not stand side by side
    // during a rebuild.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            delete widget;
        // A nested layout is its own layout item: item and inner are the same object, so one
        // delete must do for both. It is emptied first because deleting a layout leaves its
        // widgets alive.
        if (QLayout *inner = item->layout()) {
            clearLayout(inner);
            delete inner;
        } else {
            delete item;
        }
    }
}

Icon optionIcon(OrgOption option)
{
    // There is no default label, so a compiler can warn when an option is added without an icon.
    // The return after the switch covers values outside the enum.
    switch (option) {
    case OrgOption::memberAccess: return Icon::lock;
    case OrgOption::memberRename:
    case OrgOption::accountRename: return Icon::edit;
    case OrgOption::memberReinvite: return Icon::send;
    case OrgOption::memberRemove:
    case OrgOption::accountCancel: return Icon::deleteIcon;
    case OrgOption::accountAutoRenew:
    case OrgOption::seatAutoRenew: return Icon::sync;
    case OrgOption::seatExtend: return Icon::event;
    case OrgOption::seatRevoke: return Icon::cancel;
    case OrgOption::seatRestore: return Icon::refresh;
    }
    return Icon::none;
}

} // namespace

// The runner is held by reference and must outlive the section. The layout starts without a
// parent, until the page puts it into its own column.
OrgAdminSection::OrgAdminSection(OrgActionRunner &runner, QObject *parent)
    : QObject(parent)
    , m_runner(runner)
    , m_layout(new QVBoxLayout)
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

OrgAdminSection::~OrgAdminSection()
{
    // The page's column owns the layout once it holds it; a layout deleted
    // here leaves that column on its own.
    clearWidgets();
    // The widgets had to go first: deleting a QLayout does not delete the widgets it manages.
    delete m_layout.data();
}

QVBoxLayout *OrgAdminSection::layout() const
{
    return m_layout;
}

// An equal view with the same suspended flag returns early, so a reload that brings nothing new
// keeps the existing widgets. Otherwise both values are stored before rebuild(), because the
// builders read them from the members. The first call draws in any case, since m_view is still
// empty.
void OrgAdminSection::setView(const OrgView &view, bool suspended)
{
    if (m_view && *m_view == view && m_suspended == suspended)
        return;
    m_view = view;
    m_suspended = suspended;
    rebuild();
}

void OrgAdminSection::clear()
{
    // Forgotten too, so the next view is drawn even when it is the last one.
    m_view.reset();
    clearWidgets();
}

// Drops the registered controls together with their widgets, so setBusy and control() see no
// entries of the old rows. The layout may already be gone with the page, hence the test.
void OrgAdminSection::clearWidgets()
{
    m_controls.clear();
    if (m_layout)
        clearLayout(m_layout);
}

// Gives or takes away the taps of the existing controls without a rebuild, so the widgets stay.
// Controls built while m_busy is set get the same treatment in addControl.
void OrgAdminSection::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    for (const Control &control : std::as_const(m_controls))
        applyControl(control);
}

// Keys are made from ids and not from positions, for example "member:42:options", so a key taken
// before a rebuild finds the new widget for the same member. The result is null when that control
// is not drawn now.
QWidget *OrgAdminSection::control(const QString &focusKey) const
{
    for (const Control &c : m_controls) {
        if (c.widget && c.widget->property(kFocusKey).toString() == focusKey)
            return c.widget;
    }
    return nullptr;
}

QList<QWidget *> OrgAdminSection::controls() const
{
    QList<QWidget *> widgets;
    for (const Control &c : m_controls) {
        if (c.widget)
            widgets << c.widget;
    }
    return widgets;
}

// The common way to make a widget tappable here; an action set directly on the widget would escape
// setBusy. "allowed" is fixed for the life of the widget, such as false for a suspended
// organisation, while the busy state comes and goes. "whileBusy" exempts a control from the busy
// state.
void OrgAdminSection::addControl(TappableWidget *widget, const QString &focusKey, std::function<void()> action,
                                 bool allowed, bool whileBusy)
{
    widget->setProperty(kFocusKey, focusKey);
    Control control{widget, std::move(action), allowed, whileBusy};
    // Applied at once, so a control built in the middle of a running action starts out disabled.
    applyControl(control);
    m_controls << control;
}

void OrgAdminSection::applyControl(const Control &control)
{
    if (!control.widget)
        return;
    // With allowed true and whileBusy false, the action is cleared when m_busy turns true and set
    // again from the stored copy when it turns false. With allowed false the widget stays without
    // an action in both states.
    if (control.allowed && (control.whileBusy || !m_busy))
        control.widget->setAction(control.action);
    else
        control.widget->clearAction();
}

// Lets a plain callback start a flow it cannot await. The callback returns while the flow still
// waits, so the flows take their arguments by value and not by reference.
void OrgAdminSection::start(QCoro::Task<> task)
{
    startDetached(std::move(task), lcOrgAdmin, "an organisation flow");
}

// False once the page is gone. It reads a member, so after a wait the flows test their pointer to
// the section before they call this.
bool OrgAdminSection::mounted() const
{
    return m_runner.context() != nullptr;
}

// Draws everything again from m_view, top to bottom: figures, accounts, members. There is no
// partial update, so the widgets of the previous view must not be used after this call.
void OrgAdminSection::rebuild()
{
    clearWidgets();
    if (!m_view || !m_layout)
        return;
    const OrgView &view = *m_view;

    m_layout->addLayout(buildStats());

    m_layout->addSpacing(st::sectionGap);
    auto *accountsHeader = new SectionHeader(kAccounts);
    accountsHeader->setObjectName(QStringLiteral("orgAccountsHeader"));
    auto *newAccount = new PanelButton(kNewAccount, PanelButtonVariant::ghost, PanelButtonSize::sm);
    newAccount->setObjectName(QStringLiteral("orgNewAccount"));
    newAccount->setIcon(Icon::add);
    accountsHeader->setAction(newAccount);
    // In a suspended organisation the button is still drawn but has no action. The options buttons
    // of the rows are left out altogether in that case.
    addControl(newAccount, QStringLiteral("org:newAccount"), [this] { start(requestOrgAccount()); }, !m_suspended);
    m_layout->addWidget(accountsHeader);

    if (view.accounts.isEmpty()) {
        auto *empty = new EmptyState(Icon::business, kNoAccountsTitle, kNoAccountsText);
        empty->setObjectName(QStringLiteral("orgNoAccounts"));
        m_layout->addWidget(empty);
    } else {
        // The grid is a layout and not a widget, so clearLayout has to go into it to delete the
        // cards.
        auto *grid = new ResponsiveGrid(st::accountMinTile, st::accountGap);
        for (const OrgAccount &account : view.accounts)
            grid->addWidget(buildOrgAccountCard(account));
        m_layout->addLayout(grid);
    }

    m_layout->addSpacing(st::sectionGap);
    auto *membersHeader = new SectionHeader(kMembers);
    membersHeader->setObjectName(QStringLiteral("orgMembersHeader"));
    auto *invite = new PanelButton(kInvite, PanelButtonVariant::ghost, PanelButtonSize::sm);
    invite->setObjectName(QStringLiteral("orgInvite"));
    invite->setIcon(Icon::add);
    membersHeader->setAction(invite);
    addControl(invite, QStringLiteral("org:invite"), [this] { start(inviteMembers()); }, !m_suspended);
    m_layout->addWidget(membersHeader);

    // Not offered to a suspended organisation or to one without features. The two true arguments
    // keep it usable while an action runs, since it opens another page and sends no action.
    if (!m_suspended && !view.features.isEmpty()) {
        auto *history = new PanelButton(kHistory, PanelButtonVariant::ghost);
        history->setObjectName(QStringLiteral("orgHistory"));
        history->setIcon(Icon::forum);
        history->setExpand(true);
        addControl(history, QStringLiteral("org:history"), [this] { m_runner.openHistory(); }, true, true);
        m_layout->addWidget(history);
        m_layout->addSpacing(st::historyGap);
    }
    m_layout->addWidget(buildMembersCard());
}

// One low-balance flag highlights both the wallet and the renewals figure. The wallet card alone
// gets an action; its amount of 0 opens the wallet page with the amount left empty.
QLayout *OrgAdminSection::buildStats()
{
    const OrgView &view = *m_view;
    const bool low = lowBalance(view);
    auto *grid = new ResponsiveGrid(st::statMinTile, st::statGap);
    grid->addWidget(buildStatCard(Icon::accountBalanceWallet, kWallet, formatToman(view.wallet), low,
                                  [this] { start(m_runner.openWallet(0)); }));
    grid->addWidget(buildStatCard(Icon::sync, kRenewals, formatToman(view.nextBill), low, {}, renewalsHint(view)));
    grid->addWidget(
        buildStatCard(Icon::dashboard, kActiveAccounts, formatPersianNumber(activeAccountCount(view))));
    grid->addWidget(
        buildStatCard(Icon::person, kMembers, formatPersianNumber(activeMemberCount(view)), false, {}, membersHint(view)));
    return grid;
}

QWidget *OrgAdminSection::buildStatCard(Icon icon, const QString &title, const QString &value, bool highlight,
                                        std::function<void()> onTap, const QString &hint)
{
    auto *card = new PanelCard;
    card->setObjectName(QStringLiteral("orgStatCard"));
    card->setPadding(st::statPadding, st::statPadding);
    auto *content = new QWidget;
    QVBoxLayout *col = column(content);

    auto *box = new IconBox(icon, st::statIconBox);
    box->setObjectName(QStringLiteral("statIcon"));
    if (highlight) {
        box->setIconColor(paletteSlot(&AppPalette::warning));
        // A function of the palette is passed and not a finished colour, so the tint is derived
        // from whichever palette it is called with.
        box->setFill([](const AppPalette &p) { return withAlpha(p.warning, 0.14); });
    }
    col->addWidget(box, 0, Qt::AlignLeading);
    col->addSpacing(st::statIconGap);
    KitLabel *titleLabel = label(title, st::statTitle, &AppPalette::textMuted);
    titleLabel->setObjectName(QStringLiteral("statTitle"));
    titleLabel->setMaxLines(1);
    col->addWidget(titleLabel);

    auto *valueLabel = new FitLabel(value);
    valueLabel->setObjectName(QStringLiteral("statValue"));
    valueLabel->setPixelSize(st::statValue.px);
    valueLabel->setWeight(st::statValue.weight);
    col->addWidget(valueLabel);

    // A blank line where there is no hint keeps the cards of a run level.
    KitLabel *hintLabel = label(hint.isEmpty() ? QStringLiteral(" ") : hint, st::statHint,
                                highlight ? &AppPalette::warning : &AppPalette::textFaint);
    hintLabel->setObjectName(QStringLiteral("statHint"));
    hintLabel->setLineHeight(st::statHintLineHeight);
    hintLabel->setMaxLines(st::statHintLines);
    col->addWidget(hintLabel);
    // Takes up extra height at the bottom, so the contents stay at the top when the card is made
    // taller than it needs.
    col->addStretch(1);
    card->setChild(content);
    // A card without an action is not registered and so has no focus key. The key ends in the
    // title, so the titles of tappable cards must differ.
    if (onTap)
        addControl(card, QStringLiteral("org:stat:") + title, std::move(onTap));
    return card;
}

// The status decides the parts: an active account has a status line, an options button and an add
// button; a requested one a line and options; an expired one a notice; a rejected one a line only.
// Usage, seats and the buttons at the bottom depend on accountShowsSeats as well.
QWidget *OrgAdminSection::buildOrgAccountCard(const OrgAccount &account)
{
    const QString key = QStringLiteral("account:") + account.id;
    const bool active = account.status == kActive;
    auto *card = new PanelCard;
    card->setObjectName(QStringLiteral("orgAccountCard"));
    // Lets a card be matched to its account by id, as the object name is the same for the cards of
    // all accounts.
    card->setProperty("accountId", account.id);
    // Padding inside the content, so the primary button's glow is not cut.
    QVBoxLayout *col = setPaddedContent(*card, st::cardPadding);
    col->setSpacing(st::blockGap);

    // Head: logo, label over product, badge, options.
    QHBoxLayout *head = row(st::logoGap);
    auto *logo = new ServiceLogo(account.type, account.productName, st::logoSize);
    logo->setSvg(account.icon);
    head->addWidget(logo, 0, Qt::AlignTop);
    QVBoxLayout *names = stack();
    KitLabel *labelText = label(shownLine(account.label), st::accountLabel);
    labelText->setObjectName(QStringLiteral("accountLabel"));
    labelText->setLineHeight(st::accountLabelLineHeight);
    labelText->setMaxLines(st::accountLabelLines);
    names->addWidget(labelText);
    KitLabel *product = label(shownLine(account.productName), st::productName, &AppPalette::textMuted);
    product->setObjectName(QStringLiteral("accountProduct"));
    product->setMaxLines(1);
    names->addWidget(product);
    head->addLayout(names, 1);
    StatusBadge *status = badge(accountBadge(account), true);
    status->setObjectName(QStringLiteral("accountBadge"));
    head->addWidget(status, 0, Qt::AlignTop);
    if (!m_suspended && (active || account.status == kRequested)) {
        IconAction *options = optionsButton(QStringLiteral("accountOptions"));
        // The lambda copies the account. A later setView replaces m_view, and a reference into its
        // list would then point at freed data.
        addControl(options, key + QStringLiteral(":options"), [this, account] {
            start(offerOptions(shownLine(account.label), orgadmin::accountOptions(account), {{}, account, {}}));
        });
        head->addWidget(options, 0, Qt::AlignTop);
    }
    col->addLayout(head);

    // The status's own lines.
    if (account.status == kExpired) {
        auto *notice = new NoticeBox(Tone::warning, expiredNoticeText(account));
        notice->setObjectName(QStringLiteral("accountNotice"));
        col->addWidget(notice);
    } else if (active || account.status == kRequested || account.status == kRejected) {
        KitLabel *line = label(accountStatusLine(account), st::statusLine, &AppPalette::textMuted);
        line->setObjectName(QStringLiteral("accountStatusLine"));
        line->setLineHeight(st::statusLineHeight);
        col->addWidget(line);
    }

    // The open, add and renew buttons are inside this block too, so an account that shows no seats
    // has none of them, whatever its renewal price or subscription.
    if (accountShowsSeats(account)) {
        auto *usage = new QWidget;
        QVBoxLayout *usageCol = column(usage, st::usageBarGap);
        QHBoxLayout *usageLine = row(st::badgeGap);
        usageLine->addWidget(label(kSeatsHeading, st::usageLine), 1);
        KitLabel *count = label(seatUsageText(account), st::usageLine, &AppPalette::textMuted);
        count->setObjectName(QStringLiteral("seatUsage"));
        usageLine->addWidget(count);
        usageCol->addLayout(usageLine);
        // The share of the account's capacity in use; empty when it has none.
        auto *bar = new MeterBar(st::usageBarHeight);
        bar->setBrandFill(true);
        bar->setFraction(seatUsageFraction(account));
        bar->setObjectName(QStringLiteral("seatUsageBar"));
        // The value is read back from the bar, so the property holds the fraction the bar itself
        // reports.
        bar->setProperty("fraction", bar->fraction());
        usageCol->addWidget(bar);
        col->addWidget(usage);

        if (!account.members.isEmpty()) {
            auto *seats = new QWidget;
            QVBoxLayout *seatsCol = column(seats);
            for (qsizetype i = 0; i < account.members.size(); ++i) {
                // Lines go between rows and not around them: three seats give two dividers.
                if (i > 0)
                    seatsCol->addWidget(new DividerLine);
                seatsCol->addWidget(buildSeatRow(account, account.members[i]));
            }
            col->addWidget(seats);
        }

        if (account.openSub && !m_suspended) {
            auto *open = new PanelButton(kOpenAccount, PanelButtonVariant::ghost);
            open->setObjectName(QStringLiteral("accountOpen"));
            open->setIcon(Icon::login);
            open->setExpand(true);
            // The id is copied out of the optional after the test above, so the lambda has no need
            // of the account.
            const QString sub = *account.openSub;
            addControl(open, key + QStringLiteral(":open"), [this, sub] { start(m_runner.openSubscription(sub)); });
            col->addWidget(open);
        }

        QHBoxLayout *buttons = row(st::buttonGap);
        if (active) {
            // A full account keeps the button with another text, so the reason can be read in
            // place; the action is withheld further down.
            const bool full = accountFull(account);
            auto *add = new PanelButton(full ? kFull : kAddMember, PanelButtonVariant::primary);
            add->setObjectName(QStringLiteral("accountAddMember"));
            add->setExpand(true);
            addControl(add, key + QStringLiteral(":add"), [this, account] { start(addMemberToAccount(account)); },
                       !m_suspended && !full);
            buttons->addWidget(add, 1);
        }
        if (account.renewPrice) {
            // The card has one primary button. On an active account that is the add button, and
            // renew is a ghost at its natural width; on any other account renew is primary and
            // takes the whole row.
            auto *renew = new PanelButton(kRenew, active ? PanelButtonVariant::ghost : PanelButtonVariant::primary);
            renew->setObjectName(QStringLiteral("accountRenew"));
            renew->setExpand(!active);
            addControl(renew, key + QStringLiteral(":renew"),
                       [this, account] { start(confirm(renewConfirmation(account))); }, !m_suspended);
            buttons->addWidget(renew, active ? 0 : 1);
        }
        // Without an add button and a renewal price the row stays empty. It was not added to the
        // card and has no owner, so it is deleted by hand.
        if (buttons->count() > 0)
            col->addLayout(buttons);
        else
            delete buttons;
    }
    // Cards in one run of the grid may differ in content; the stretch keeps the content of a
    // taller cell at its top.
    col->addStretch(1);
    return card;
}

// The badge is made first because two parts need it: SeatRow limits its width and fillListRow puts
// it into the row's layout, which also makes it the row's child.
QWidget *OrgAdminSection::buildSeatRow(const OrgAccount &account, const OrgSeat &seat)
{
    StatusBadge *seatStatus = badge(seatBadge(seat), false);
    seatStatus->setObjectName(QStringLiteral("seatBadge"));
    auto *seatRow = new SeatRow(seatStatus);
    seatRow->setObjectName(QStringLiteral("orgSeatRow"));
    seatRow->setProperty("seatId", seat.id);
    // Without a name the phone is the title already.
    const QString phone = seat.memberName.isEmpty() ? QString() : shownLine(seat.phone);
    QHBoxLayout *line = fillListRow(seatRow, st::seatRowPadV, seatName(seat), phone, seatStatus);
    if (!m_suspended && seatHasOptions(seat, account)) {
        IconAction *options = optionsButton(QStringLiteral("seatOptions"));
        addControl(options, QStringLiteral("seat:") + seat.id + QStringLiteral(":options"),
                   [this, account, seat] {
                       // The target's member stays empty. The seat options need the seat and, for
                       // its price, the account around it.
                       start(offerOptions(seatName(seat), orgadmin::seatOptions(seat, account), {{}, account, seat}));
                   });
        line->addWidget(options, 0, Qt::AlignVCenter);
    }
    return seatRow;
}

QWidget *OrgAdminSection::buildMembersCard()
{
    auto *card = new PanelCard;
    card->setObjectName(QStringLiteral("orgMembersCard"));
    card->setPadding(st::membersPadH, st::membersPadV);
    auto *content = new QWidget;
    QVBoxLayout *col = column(content);
    // Reading m_view without a test is right here because rebuild() returns before this point when
    // there is none. Without members the card is drawn empty.
    const QList<OrgMember> &members = m_view->members;
    for (qsizetype i = 0; i < members.size(); ++i) {
        if (i > 0)
            col->addWidget(new DividerLine);
        col->addWidget(buildMemberRow(members[i]));
    }
    card->setChild(content);
    return card;
}

QWidget *OrgAdminSection::buildMemberRow(const OrgMember &member)
{
    auto *memberRow = new QWidget;
    memberRow->setObjectName(QStringLiteral("orgMemberRow"));
    memberRow->setProperty("memberId", member.id);
    StatusBadge *status = badge(memberBadge(member), true);
    status->setObjectName(QStringLiteral("memberBadge"));
    QHBoxLayout *line = fillListRow(memberRow, st::memberRowPadV, memberTitle(member), memberSecondLine(member), status);
    if (!m_suspended) {
        IconAction *options = optionsButton(QStringLiteral("memberOptions"));
        addControl(options, QStringLiteral("member:") + member.id + QStringLiteral(":options"),
                   [this, member] {
                       // Looked up at the tap and not when the row was built. After clear() there
                       // is no view, and the access option is treated as if there were no
                       // features.
                       const bool hasFeatures = m_view && !m_view->features.isEmpty();
                       start(offerOptions(displayName(member), orgadmin::memberOptions(member, hasFeatures),
                                          {member, {}, {}}));
                   });
        line->addWidget(options, 0, Qt::AlignVCenter);
    }
    return memberRow;
}

// Shows the items as tiles, waits for a choice and runs the chosen item's action. The sheet
// returns just the index of the tile; the actions stay here in the coroutine, which owns its copy
// of the items.
QCoro::Task<> OrgAdminSection::showOrgOptions(QString title, QList<OrgOptionItem> items)
{
    QWidget *context = m_runner.context();
    if (!context)
        co_return;
    // The section may be destroyed while the sheet is open. The coroutine goes on regardless, and
    // this pointer is how it finds out.
    QPointer self(this);
    const QList<OrgOptionItem> shown = items;
    const PanelSheetBuilder builder = [shown](QWidget *) {
        QList<QWidget *> tiles;
        for (qsizetype i = 0; i < shown.size(); ++i) {
            auto *tile = new OptionTile(shown[i].label);
            tile->setObjectName(QStringLiteral("orgOption"));
            tile->setIcon(shown[i].icon);
            const int index = int(i);
            // Closing hands the index to the co_await below as the sheet's result: tapping the
            // third tile gives 2.
            tile->setAction([tile, index] { closePanelSheet(tile, index); });
            tiles << tile;
        }
        return tiles;
    };
    const QVariant chosen = co_await showPanelSheet(context, title, builder);
    // The order matters: self is tested before mounted(), which uses a member. A result that is
    // not an int means no tile was tapped, so nothing is run.
    if (!self || !mounted() || chosen.typeId() != QMetaType::Int)
        co_return;
    const int index = chosen.toInt();
    if (index < 0 || index >= items.size())
        co_return;
    // Runs after the sheet has given its answer, so an action may open a sheet or dialog of its
    // own.
    items[index].action();
}

// Asks for one line of text in a sheet. Returns nullopt when there is no context, when no text
// came back or when the section or page went away meanwhile, so callers have a single case to stop
// on.
QCoro::Task<std::optional<QString>> OrgAdminSection::promptOrgText(QString title, QString initialText)
{
    QWidget *context = m_runner.context();
    if (!context)
        co_return std::nullopt;
    QPointer self(this);
    TextPromptForm::Options options;
    options.initialText = initialText;
    options.buttonLabel = kSave;
    options.lines = 1;
    options.maxLength = st::nameMaxLength;
    const PanelSheetBuilder builder = [options](QWidget *sheet) {
        // The form's callback keeps a guarded pointer, so a submit that arrives after the sheet is
        // gone does nothing.
        QPointer<QWidget> into(sheet);
        auto *form = new TextPromptForm(options, [into](QString text) {
            if (into)
                closePanelSheet(into, text);
        });
        form->setObjectName(QStringLiteral("orgTextPrompt"));
        return QList<QWidget *>{form};
    };
    const QVariant text = co_await showPanelSheet(context, title, builder);
    // The type is tested and not the content: a sheet that ends without a submitted text gives no
    // QString, whereas a submitted text is passed on as it is.
    if (!self || !mounted() || text.typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return text.toString();
}

QCoro::Task<> OrgAdminSection::send(OrderedJsonObject body, std::optional<QString> successText)
{
    // The returned bool is dropped, because the flows here end with the send and have nothing left
    // to do on either outcome.
    co_await m_runner.sendOrgAction(std::move(body), std::move(successText));
}

QCoro::Task<> OrgAdminSection::confirm(OrgConfirmedAction action)
{
    co_await m_runner.confirmOrgAction(std::move(action));
}

QCoro::Task<> OrgAdminSection::offerOptions(QString title, QList<OrgOptionEntry> entries, OptionTarget target)
{
    QList<OrgOptionItem> items;
    for (const OrgOptionEntry &entry : entries) {
        const OrgOption option = entry.option;
        // Each item holds its own copy of the target, so the rows the menu was opened from may be
        // rebuilt while it is open. Using "this" is fine because showOrgOptions checks that the
        // section still exists before it runs an item.
        items << OrgOptionItem{optionIcon(option), entry.label, [this, option, target] { runOption(option, target); }};
    }
    co_await showOrgOptions(title, items);
}

// Just the parts of the target that fit the option are filled, so a case may read only its own:
// member options the member, account options the account, seat options the seat, and seatExtend
// the account too.
void OrgAdminSection::runOption(OrgOption option, const OptionTarget &target)
{
    const OrgMember &member = target.member;
    const OrgAccount &account = target.account;
    const OrgSeat &seat = target.seat;
    // Removing, cancelling, revoking and the priced extension go through confirm(). Switches of
    // automatic renewal, a repeated invitation and a restored seat are sent without a question.
    switch (option) {
    case OrgOption::memberAccess: start(editMemberAccess(member)); break;
    case OrgOption::memberRename: start(renameMember(member)); break;
    // A repeated invitation is an ordinary invite for one phone. The name is left empty, so the
    // body does not contain it, and no success text is given.
    case OrgOption::memberReinvite: start(send(orgaction::invite({InvitePerson{member.phone, {}}}), {})); break;
    case OrgOption::memberRemove: start(confirm(removeMemberConfirmation(member))); break;
    case OrgOption::accountRename: start(renameAccount(account)); break;
    case OrgOption::accountAutoRenew:
        // The message takes the negated value, the same one autoRenewAccount sends: with autoRenew
        // true, "on": false goes out and the text for switching off is shown.
        start(send(orgaction::autoRenewAccount(account), autoRenewSuccess(!account.autoRenew)));
        break;
    case OrgOption::accountCancel: start(confirm(cancelRequestConfirmation(account))); break;
    case OrgOption::seatExtend: start(confirm(extendSeatConfirmation(seat, account))); break;
    case OrgOption::seatAutoRenew: start(send(orgaction::autoRenewSeat(seat), autoRenewSuccess(!seat.autoRenew))); break;
    case OrgOption::seatRevoke: start(confirm(revokeSeatConfirmation(seat))); break;
    case OrgOption::seatRestore: start(send(orgaction::restoreSeat(seat.id), kRestoredText)); break;
    }
}

QCoro::Task<> OrgAdminSection::renameMember(OrgMember member)
{
    QPointer self(this);
    // A member without a name starts with an empty field.
    const QString initial = member.name.value_or(QString());
    const std::optional<QString> text = co_await promptOrgText(kMemberNameTitle, initial);
    // send() uses members of the section, so it is tested again after the wait, in addition to the
    // test inside promptOrgText.
    if (!text || !self)
        co_return;
    OrderedJsonObject body = orgaction::renameMember(member.id, *text);
    const std::optional<QString> success = kSavedText;
    co_await send(std::move(body), success);
}

QCoro::Task<> OrgAdminSection::renameAccount(OrgAccount account)
{
    QPointer self(this);
    const QString initial = account.label;
    const std::optional<QString> text = co_await promptOrgText(kAccountNameTitle, initial);
    // As in renameMember, no text means the sheet was left without saving, and the account keeps
    // its name.
    if (!text || !self)
        co_return;
    OrderedJsonObject body = orgaction::renameAccount(account.id, *text);
    const std::optional<QString> success = kSavedText;
    co_await send(std::move(body), success);
}

// Opens the access editor for one member and sends the result after a save. Without a save nothing
// is sent; a save without changes still sends the full list.
QCoro::Task<> OrgAdminSection::editMemberAccess(OrgMember member)
{
    QWidget *context = m_runner.context();
    if (!context || !m_view)
        co_return;
    QPointer self(this);
    struct Choice
    {
        QStringList denied;
        bool all = false;
    };
    // The sheet's own result is just true, so the keys and the flag travel through this shared
    // slot. Both the coroutine and the editor's callback own it, so it remains valid whichever of
    // them ends first.
    auto choice = std::make_shared<std::optional<Choice>>();
    // Copied before the wait, so the editor and its indexes do not depend on a view that may be
    // replaced while the sheet is open.
    const QList<OrgFeature> features = m_view->features;
    const QStringList denied = member.denied;
    const PanelSheetBuilder builder = [features, denied, choice](QWidget *sheet) {
        QPointer<QWidget> into(sheet);
        // The callback stores the choice before it closes the sheet, because the waiting coroutine
        // looks at the slot as soon as it resumes.
        auto *editor = new MemberAccessEditor(features, denied, [into, choice](QStringList keys, bool all) {
            *choice = Choice{keys, all};
            if (into)
                closePanelSheet(into, true);
        });
        editor->setObjectName(QStringLiteral("orgAccessEditor"));
        return QList<QWidget *>{editor};
    };
    const QString title = accessTitle(member);
    co_await showPanelSheet(context, title, builder, kAccessSubtitle);
    // An empty slot means the sheet was closed without a save. The tests before it cover a section
    // or page that went away in the meantime.
    if (!self || !mounted() || !*choice)
        co_return;
    OrderedJsonObject body = orgaction::setFeatures(member.id, (*choice)->denied, (*choice)->all);
    const std::optional<QString> success = kAccessSavedText;
    co_await send(std::move(body), success);
}

QCoro::Task<> OrgAdminSection::addMemberToAccount(OrgAccount account)
{
    QWidget *context = m_runner.context();
    if (!context || !m_view)
        co_return;
    QPointer self(this);
    // The tiles and the lookup after the wait use this same list, so index 2 still means the same
    // member when a new view has arrived in between.
    const QList<OrgMember> candidates = candidatesFor(account, eligibleMembers(*m_view));
    const PanelSheetBuilder builder = [candidates](QWidget *) {
        QList<QWidget *> parts;
        // Without candidates the sheet shows a sentence and no tile. No index can come back, so
        // the flow ends at the type test below.
        if (candidates.isEmpty()) {
            KitLabel *text = label(kNoCandidates, st::sheetText, &AppPalette::textMuted);
            text->setObjectName(QStringLiteral("orgNoCandidates"));
            text->setLineHeight(st::sheetTextLineHeight);
            parts << text;
            return parts;
        }
        for (qsizetype i = 0; i < candidates.size(); ++i) {
            auto *tile = new OptionTile(displayName(candidates[i]), candidateLine(candidates[i]));
            tile->setObjectName(QStringLiteral("orgCandidate"));
            tile->setIcon(Icon::person);
            tile->setTrailing(new ChevronIcon);
            const int index = int(i);
            tile->setAction([tile, index] { closePanelSheet(tile, index); });
            parts << tile;
        }
        return parts;
    };
    const QString title = addMemberTitle(account);
    const QString subtitle = addMemberSubtitle(account);
    const QVariant chosen = co_await showPanelSheet(context, title, builder, subtitle);
    if (!self || !mounted() || chosen.typeId() != QMetaType::Int)
        co_return;
    const int index = chosen.toInt();
    if (index < 0 || index >= candidates.size())
        co_return;
    // A seat has a price, so the choice is not sent directly: confirm() passes it to the runner's
    // wallet rule and question first.
    OrgConfirmedAction action = addSeatConfirmation(account, candidates[index]);
    co_await confirm(std::move(action));
}

// Takes a pasted text from a sheet, splits it into people with parseInviteText and sends them as
// one invite action. The parser accepts any piece that is not blank, so the count is the one check
// made here.
QCoro::Task<> OrgAdminSection::inviteMembers()
{
    QWidget *context = m_runner.context();
    if (!context)
        co_return;
    QPointer self(this);
    TextPromptForm::Options options;
    options.buttonLabel = kInviteButton;
    options.hint = kInviteHint;
    options.lines = st::inviteLines;
    const PanelSheetBuilder builder = [options](QWidget *sheet) {
        QPointer<QWidget> into(sheet);
        auto *form = new TextPromptForm(options, [into](QString text) {
            if (into)
                closePanelSheet(into, text);
        });
        form->setObjectName(QStringLiteral("orgInviteForm"));
        return QList<QWidget *>{form};
    };
    const QVariant text = co_await showPanelSheet(context, kInviteTitle, builder, kInviteSubtitle);
    if (!self || !mounted() || text.typeId() != QMetaType::QString)
        co_return;
    const QList<InvitePerson> people = parseInviteText(text.toString());
    // A text of blanks and separators alone gives no people, and the flow ends without a message.
    if (people.isEmpty())
        co_return;
    if (people.size() > kMaxInvites) {
        // Nothing is sent, not even the first 50. The sheet has closed by now, so the message
        // needs the page, and the context is asked for again because the pointer from before the
        // wait may be out of date.
        showSnackText(m_runner.context(), kTooMany);
        co_return;
    }
    // No success text: the runner shows the answer's invite summary.
    OrderedJsonObject body = orgaction::invite(people);
    const std::optional<QString> noText;
    co_await send(std::move(body), noText);
}

// Lets the user pick a plan and a name in a sheet, then asks for confirmation. The request itself
// is sent by the runner, after its wallet rule and question.
QCoro::Task<> OrgAdminSection::requestOrgAccount()
{
    QWidget *context = m_runner.context();
    if (!context || !m_view)
        co_return;
    QPointer self(this);
    // Filled by the form's callback and read after the wait, as in editMemberAccess: the sheet
    // result only says that it closed, while the plan and the name are kept here.
    auto picked = std::make_shared<std::optional<std::pair<OrgPlan, QString>>>();
    const QList<OrgPlan> plans = m_view->plans;
    const PanelSheetBuilder builder = [plans, picked](QWidget *sheet) {
        // The purchase form expects at least one plan, so without plans a sentence is shown in its
        // place. The slot then stays empty and the flow ends after the sheet.
        if (plans.isEmpty()) {
            KitLabel *text = label(kNoPlans, st::sheetText, &AppPalette::textMuted);
            text->setObjectName(QStringLiteral("orgNoPlans"));
            text->setLineHeight(st::sheetTextLineHeight);
            return QList<QWidget *>{text};
        }
        QPointer<QWidget> into(sheet);
        auto *form = new OrgAccountPurchaseForm(plans, [into, picked](OrgPlan plan, QString label) {
            *picked = std::pair(plan, label);
            if (into)
                closePanelSheet(into, true);
        });
        form->setObjectName(QStringLiteral("orgPurchaseForm"));
        return QList<QWidget *>{form};
    };
    co_await showPanelSheet(context, kPurchaseTitle, builder);
    // Dereferencing the slot below relies on this test; it is empty when the sheet was closed
    // without pressing continue.
    if (!self || !mounted() || !*picked)
        co_return;
    OrgConfirmedAction action = requestAccountConfirmation((*picked)->first, (*picked)->second);
    co_await confirm(std::move(action));
}

} // namespace tarovel
