/*
 * Shows an organisation's conversation history page by page, filtered by one member and a title
 * search, and opens a chosen conversation. Every load goes through startLoad into the
 * loadOrgHistory coroutine, which stores the answer in m_chats, m_members and m_next, and then
 * showMembers and refreshLook bring the widgets in line with that state. List rows are built by
 * index out of m_chats, so the vector has to be updated before the list is told of a change. Two
 * guards cover overlapping work: m_generation drops answers that a newer load has overtaken, and
 * m_opening allows one conversation to be opening at a time.
 */
#include "org_history_page.h"

#include "org_history_row.h"

#include "client/core/failure_text.h"
#include "client/core/persian_format.h"
#include "client/core/start_detached.h"
#include "client/store/gift_product_row.h"
#include "client/store/pill_chip.h"
#include "client/ui/app_palette.h"
#include "client/ui/empty_state.h"
#include "client/ui/error_state.h"
#include "client/ui/icon_action.h"
#include "client/ui/icons.h"
#include "client/ui/kit_label.h"
#include "client/ui/lazy_column.h"
#include "client/ui/loading_spinner.h"
#include "client/ui/page_body.h"
#include "client/ui/page_header.h"
#include "client/ui/page_refresh.h"
#include "client/ui/panel_button.h"
#include "client/ui/panel_card.h"
#include "client/ui/shown_text.h"
#include "client/ui/snackbar.h"
#include "client/ui/wrap_row.h"
#include "client/workspace/open_subscription_in_workspace.h"

#include <QAction>
#include <QEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <utility>

Q_LOGGING_CATEGORY(lcOrgHistory, "tarovel.org.history")

namespace tarovel {

namespace {

namespace st = tokens::orgHistory;

const QString kTitle = QStringLiteral("تاریخچهٔ گفت\u200cوگوها");
const QString kSubtitle = QStringLiteral("گفت\u200cوگوهای انجام\u200cشده روی اکانت\u200cهای سازمان، به تفکیک هر کاربر.");
const QString kSearchHint = QStringLiteral("جست\u200cوجو در عنوان");
const QString kSearch = QStringLiteral("جست\u200cوجو");
const QString kMore = QStringLiteral("نمایش بیشتر");
const QString kEmptyTitle = QStringLiteral("گفت\u200cوگویی یافت نشد");
const QString kEmptyMessage =
    QStringLiteral("گفت\u200cوگوهای اعضا پس از نخستین پیام در اینجا نمایش داده می\u200cشوند.");
// For every failure that is not the API client's own, above all an answer of the wrong shape.
const QString kLoadFailed = QStringLiteral("تاریخچه خوانده نشد");
const QString kSeparator = QStringLiteral(" · ");

// A search field whose Enter key reads "search" on an on-screen keyboard.
class SearchField : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override
    {
        if (query == Qt::ImEnterKeyType)
            return Qt::EnterKeySearch;
        return QLineEdit::inputMethodQuery(query);
    }
};

// The space above a block, shown and hidden with it.
QWidget *withGapAbove(QWidget *block, int gap)
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, gap, 0, 0);
    column->setSpacing(0);
    column->addWidget(block);
    return holder;
}

QString chipLabel(const HistoryMember &member)
{
    return isolatedName(shownLine(member.name)) + kSeparator + formatPersianNumber(member.chats);
}

// True when the chips stand for the same ids in the same order. Names and counts are not compared,
// and members without an id are left out first because they never get a chip. Chips a, b against
// members b, a give false, so a changed order also leads to a rebuild.
bool sameChips(const QList<PillChip *> &chips, const QList<HistoryMember> &members)
{
    QStringList ids;
    for (const HistoryMember &member : members) {
        if (!member.id.isEmpty())
            ids << member.id;
    }
    return std::equal(chips.cbegin(), chips.cend(), ids.cbegin(), ids.cend(),
                      [](const PillChip *chip, const QString &id) { return chip->property("memberId").toString() == id; });
}

// Puts the widgets' Tab stops, in order, just before the anchor's: widgets
// made later come last in the window's chain, wherever they stand.
void placeBeforeInFocusChain(const QList<PillChip *> &widgets, QWidget *anchor)
{
    // Walks backwards from the anchor to the nearest widget that takes focus and is not one of
    // those being moved. The chain is a ring, so coming back to the anchor means there is none and
    // the order stays as it was.
    QWidget *after = nullptr;
    for (QWidget *w = anchor->previousInFocusChain(); w != anchor && !after; w = w->previousInFocusChain()) {
        if (w->focusPolicy() != Qt::NoFocus && !widgets.contains(w))
            after = w;
    }
    if (!after)
        return;
    // Each widget becomes the predecessor of the next: with X before the anchor and chips A and B,
    // the result is X, A, B, anchor.
    for (QWidget *widget : widgets) {
        QWidget::setTabOrder(after, widget);
        after = widget;
    }
}

} // namespace

OrgHistoryPage::OrgHistoryPage(ApiClient &api, OpenChat openChat, QWidget *parent)
    : SectionPage(kTitle, new QWidget, parent)
    , m_service(api)
    , m_openChat(std::move(openChat))
    , m_body(new PageBody(PageBody::kWide))
{
    // Without an opener from the caller, conversations open in the workspace.
    if (!m_openChat) {
        m_openChat = [this](QString subscriptionId, QString path) {
            return openSubscriptionInWorkspace(this, std::move(subscriptionId), std::move(path));
        };
    }
    auto *frame = new QVBoxLayout(child());
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(m_body);

    m_body->addChild(new PageHeader(kTitle, kSubtitle));

    m_chipRun = new QWidget;
    m_chipRun->setObjectName(QStringLiteral("memberChips"));
    new WrapRow(st::chipGap, st::chipRunGap, m_chipRun);
    m_body->addChild(m_chipRun);

    m_search = new SearchField;
    m_search->setObjectName(QStringLiteral("historySearch"));
    m_search->setProperty("focusKey", QStringLiteral("history:search"));
    m_search->setPlaceholderText(kSearchHint);
    m_search->setAccessibleName(kSearchHint);
    m_search->setMaxLength(st::searchMaxLength);
    m_search->setFont(KitLabel::kitFont(tokens::kitLabel::text));
    m_searchAction = new QAction(m_search);
    m_searchAction->setObjectName(QStringLiteral("historySearchButton"));
    m_searchAction->setText(kSearch);
    m_searchAction->setToolTip(kSearch);
    m_search->addAction(m_searchAction, QLineEdit::TrailingPosition);
    // Typing alone loads nothing; Enter and the icon both start again from the first page with the
    // field's text.
    connect(m_search, &QLineEdit::returnPressed, this, [this] { startLoad(false); });
    connect(m_searchAction, &QAction::triggered, this, [this] { startLoad(false); });
    m_body->addChild(withGapAbove(m_search, st::searchGap));
    m_body->addSpacing(st::listGap);

    m_errorState = new ErrorState(QString(), [this] { startLoad(false); });
    m_errorState->setObjectName(QStringLiteral("historyError"));
    m_body->addChild(m_errorState);

    m_spinner = new LoadingSpinner;
    m_spinner->setObjectName(QStringLiteral("historySpinner"));
    m_body->addChild(m_spinner);

    // Rows are made as they come near the view, so ten thousand chats open
    // as fast as a hundred.
    m_list = new LazyColumn([this](int index) { return makeRow(index); });
    m_list->setObjectName(QStringLiteral("historyList"));
    m_listCard = new PanelCard(CardVariant::normal);
    m_listCard->setObjectName(QStringLiteral("historyCard"));
    m_listCard->setRadius(st::cardRadius);
    m_listCard->setPadding(st::cardPadH, st::cardPadV);
    m_listCard->setChild(m_list);
    m_body->addChild(m_listCard);

    m_more = new PanelButton(kMore, PanelButtonVariant::ghost, PanelButtonSize::md);
    m_more->setObjectName(QStringLiteral("historyMore"));
    m_more->setProperty("focusKey", QStringLiteral("history:more"));
    m_more->setExpand(true);
    // refreshLook shows and hides this holder rather than the button, so the gap goes away with
    // it.
    m_moreBlock = withGapAbove(m_more, st::moreGap);
    m_body->addChild(m_moreBlock);

    m_empty = new EmptyState(Icon::forum, kEmptyTitle, kEmptyMessage);
    m_empty->setObjectName(QStringLiteral("historyEmpty"));
    m_body->addChild(m_empty);

    connectPageRefresh(this, m_body, [this] { startLoad(false); });

    refreshSearchIcon();
    refreshLook();
    // Has to come last: the coroutine runs at once up to its first suspension and already reads
    // the search field and updates the widgets made above.
    startLoad(false);
}

OrgHistoryPage::~OrgHistoryPage() = default;

// Null when there is no OrgHistoryRow at the index, which refreshOpenActions checks for.
OrgHistoryRow *OrgHistoryPage::row(int index) const
{
    return qobject_cast<OrgHistoryRow *>(m_list->row(index));
}

void OrgHistoryPage::startLoad(bool more)
{
    startDetached(loadOrgHistory(more), lcOrgHistory, "loading the organisation's history");
}

// Fetches the first page, or with more set the page after m_next, which is added to the rows
// already there.
QCoro::Task<> OrgHistoryPage::loadOrgHistory(bool more)
{
    // The page may be destroyed while the request is under way, so no member may be touched after
    // the co_await until this pointer has been tested.
    QPointer self(this);
    // Makes every earlier load stale. If load 5 is waiting when a chip starts load 6, the answer
    // to 5 finds m_generation at 6 and returns without touching the rows or m_loading, which now
    // belong to 6.
    const int load = ++m_generation;
    // The query is taken only for a first page. Further pages reuse it, so text typed since but
    // not submitted cannot mix two searches in one list.
    if (!more)
        m_query = m_search->text().trimmed();
    m_loading = true;
    m_error.reset();
    refreshLook();

    // The cursor is copied and m_next stays set, so a failed further page can be asked for again.
    std::optional<QString> after;
    if (more)
        after = m_next;
    std::optional<OrgHistoryResult> fetched;
    QString failure;
    try {
        fetched = co_await m_service.fetchOrgHistory(after, m_memberFilter, m_query);
    } catch (...) {
        failure = failureText(std::current_exception(), kLoadFailed);
    }
    if (!self || load != m_generation)
        co_return;

    m_loading = false;
    // Only a failed first page takes over the view with the error; a failed further page leaves
    // the rows in place and is reported in a snackbar below.
    if (!more && !fetched)
        m_error = failure;
    if (fetched) {
        if (more) {
            // The list is told only how many rows were added: 100 chats growing to 150 gives
            // append(50).
            const int shown = int(m_chats.size());
            m_chats.append(std::move(fetched->chats));
            m_list->append(int(m_chats.size()) - shown);
        } else {
            m_chats = std::move(fetched->chats);
            m_list->reset(int(m_chats.size()));
        }
        // Members with the most chats come first, and equal counts keep the server's order: A 2, B
        // 7, C 7 becomes B, C, A.
        std::stable_sort(fetched->members.begin(), fetched->members.end(),
                         [](const HistoryMember &a, const HistoryMember &b) { return a.chats > b.chats; });
        // Further pages replace the members and the cursor too, so an answer without a cursor ends
        // the paging.
        m_members = std::move(fetched->members);
        m_next = std::move(fetched->next);
        showMembers();
    }
    refreshLook();
    if (more && !fetched)
        showSnackText(this, shownLine(failure));
}

// The chat is taken by value because a load may replace m_chats while the opener is still running.
QCoro::Task<> OrgHistoryPage::openOrgChat(OrgChat chat)
{
    if (m_opening || !chat.openSub)
        co_return;
    QPointer self(this);
    m_opening = true;
    // Takes the action off the existing rows until the opener has finished.
    refreshOpenActions();
    emit changed();
    // Named locals: g++ 12 destroys temporaries passed straight into a co_await twice.
    QString subscriptionId = *chat.openSub;
    QString path = chat.path;
    // A local copy keeps the callable alive until it finishes, even if the page is destroyed
    // meanwhile.
    OpenChat open = m_openChat;
    co_await open(std::move(subscriptionId), std::move(path));
    if (!self)
        co_return;
    m_opening = false;
    refreshOpenActions();
    emit changed();
}

void OrgHistoryPage::toggleMember(const QString &memberId)
{
    // Clicking the selected member clears the filter: with "a" set, "a" gives the empty string and
    // "b" gives "b". Empty means no filter and matches no chip, since chips always have an id.
    m_memberFilter = m_memberFilter == memberId ? QString() : memberId;
    for (PillChip *chip : std::as_const(m_chips))
        chip->setSelected(chip->property("memberId").toString() == m_memberFilter);
    startLoad(false);
}

void OrgHistoryPage::showMembers()
{
    // The chips are rebuilt only when the ids or their order changed; otherwise they stay, and so
    // does the keyboard focus on them.
    if (!sameChips(m_chips, m_members)) {
        auto *run = static_cast<WrapRow *>(m_chipRun->layout());
        // The focused chip is remembered by its key before the old chips go, because its
        // replacement is a different widget.
        QWidget *focused = focusWidget();
        const QString focusKey =
            focused && m_chipRun->isAncestorOf(focused) ? focused->property("focusKey").toString() : QString();
        for (PillChip *chip : std::as_const(m_chips)) {
            run->removeWidget(chip);
            // Deletion waits for the event loop, so the old chip is hidden now to keep it from
            // showing beside the new ones.
            chip->hide();
            chip->deleteLater();
        }
        m_chips.clear();
        for (const HistoryMember &member : std::as_const(m_members)) {
            if (member.id.isEmpty())
                continue;
            const QString id = member.id;
            auto *chip = new PillChip(QString(), false, [this, id] { toggleMember(id); });
            chip->setObjectName(QStringLiteral("memberChip"));
            chip->setProperty("memberId", id);
            chip->setProperty("focusKey", QStringLiteral("member:") + id);
            run->addWidget(chip);
            m_chips << chip;
        }
        placeBeforeInFocusChain(m_chips, m_search);
        // Focus returns to the chip of the same member, if that member is still listed.
        for (PillChip *chip : std::as_const(m_chips)) {
            if (!focusKey.isEmpty() && chip->property("focusKey").toString() == focusKey)
                chip->setFocus(Qt::OtherFocusReason);
        }
    }
    // Same members in the same order: only the counts may have changed.
    qsizetype i = 0;
    // The chip index moves on only for members with an id: for a, one without an id, then b, the
    // label of b goes to chip 1.
    for (const HistoryMember &member : std::as_const(m_members)) {
        if (!member.id.isEmpty())
            m_chips[i++]->setLabel(chipLabel(member));
    }
    // New chips are made unselected, so the current filter is applied to them here.
    for (PillChip *chip : std::as_const(m_chips))
        chip->setSelected(chip->property("memberId").toString() == m_memberFilter);
}

std::function<void()> OrgHistoryPage::openActionFor(int index)
{
    // An empty function leaves the row without an action while a conversation is opening.
    if (m_opening)
        return {};
    // The index is looked up in m_chats on the click, and the chat is copied into the coroutine
    // there.
    return [this, index] { startDetached(openOrgChat(m_chats[index]), lcOrgHistory, "opening a conversation"); };
}

QWidget *OrgHistoryPage::makeRow(int index)
{
    auto *row = new OrgHistoryRow(m_chats[index], index > 0);
    // Rows without an open button get no action. A row made while a conversation is opening starts
    // without one too, and gets it from refreshOpenActions afterwards.
    if (row->openButton()) {
        row->openButton()->setProperty("focusKey", QStringLiteral("chat:%1:open").arg(index));
        row->setOpenAction(openActionFor(index));
    }
    return row;
}

void OrgHistoryPage::refreshOpenActions()
{
    for (int i = 0; i < m_list->count(); ++i) {
        if (OrgHistoryRow *r = row(i))
            r->setOpenAction(openActionFor(i));
    }
}

// Derives what is visible from m_error, m_chats, m_loading and m_next, so it must run after any of
// them changes. An error hides the list, spinner and empty text; otherwise chats show the list,
// and with no chats m_loading decides between spinner and empty text.
void OrgHistoryPage::refreshLook()
{
    const bool failed = m_error.has_value();
    const bool listShown = !failed && !m_chats.isEmpty();
    if (failed)
        m_errorState->setMessage(shownLine(*m_error));
    m_errorState->setVisible(failed);
    // Shown only with nothing to list, so a reload keeps the old rows in view until the answer
    // arrives.
    m_spinner->setVisible(!failed && m_chats.isEmpty() && m_loading);
    m_listCard->setVisible(listShown);
    m_moreBlock->setVisible(listShown && m_next.has_value());
    // Without an action during a load, a second click cannot ask for the same cursor again and
    // append its rows twice.
    if (m_loading)
        m_more->clearAction();
    else
        m_more->setAction([this] { startLoad(true); });
    m_empty->setVisible(!failed && m_chats.isEmpty() && !m_loading);
    m_chipRun->setVisible(!m_members.isEmpty());
    emit changed();
}

void OrgHistoryPage::refreshSearchIcon()
{
    // The colour is fixed when the icon is made, so a palette change needs a new icon.
    m_searchAction->setIcon(Icons::icon(Icon::search, st::searchIconPx, AppPalette::current().textMuted));
}

void OrgHistoryPage::changeEvent(QEvent *event)
{
    SectionPage::changeEvent(event);
    // The theme reaches the page as a new application palette.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        refreshSearchIcon();
}

} // namespace tarovel
