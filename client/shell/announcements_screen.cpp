#include "announcements_screen.h"

#include "announcement_card.h"

#include "client/core/api_error.h"
#include "client/core/failure_text.h"
#include "client/core/start_detached.h"
#include "client/ui/app_tokens.h"
#include "client/ui/empty_state.h"
#include "client/ui/error_state.h"
#include "client/ui/lazy_column.h"
#include "client/ui/loading_spinner.h"
#include "client/ui/page_body.h"
#include "client/ui/page_header.h"
#include "client/ui/page_refresh.h"
#include "client/ui/section_page.h"
#include "client/ui/shown_text.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcAnnouncements, "tarovel.shell.announcements")

namespace tarovel {

namespace {

const QString kTitle = QStringLiteral("اطلاعیه\u200cها");
const QString kSubtitle =
    QStringLiteral("اطلاع\u200cرسانی\u200cهای تارول؛ همهٔ اطلاعیه\u200cهای قبلی هم اینجا می\u200cمانند");
const QString kEmptyTitle = QStringLiteral("فعلاً اطلاعیه\u200cای نیست");
const QString kEmptyMessage = QStringLiteral("هر خبری که لازم باشد بدانید، همین\u200cجا برایتان می\u200cآید.");
// For every failure that is not the API client's own (a wrongly shaped
// answer above all): never the internal detail, which only the log gets.
const QString kLoadFailedText = QStringLiteral("دریافت اطلاعیه\u200cها ممکن نشد.");

QWidget *makeSpinnerBlock()
{
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("loadingBlock"));
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, tokens::announcementsPage::spinnerMargin, 0,
                               tokens::announcementsPage::spinnerMargin);
    column->setSpacing(0);
    column->addWidget(new LoadingSpinner, 0, Qt::AlignHCenter);
    return block;
}

} // namespace

AnnouncementsScreen::AnnouncementsScreen(ApiClient &api, std::function<void()> onRead, QWidget *parent)
    : QWidget(parent)
    , m_service(api)
    , m_onRead(std::move(onRead))
    , m_body(new PageBody(PageBody::kNarrow))
    , m_page(new SectionPage(kTitle, m_body, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_page);
    m_body->addChild(new PageHeader(kTitle, kSubtitle));

    connectPageRefresh(this, m_body,
                       [this] { startDetached(loadAnnouncements(), lcAnnouncements, "loading the announcements"); });

    startDetached(loadAnnouncements(), lcAnnouncements, "loading the announcements");
}

AnnouncementsScreen::~AnnouncementsScreen() = default;

QCoro::Task<> AnnouncementsScreen::loadAnnouncements()
{
    QPointer self(this);
    m_loading = true;
    m_error.reset();
    rebuild();
    std::optional<AnnouncementFeed> feed;
    std::optional<QString> error;
    try {
        feed = co_await m_service.fetchAnnouncements();
    } catch (...) {
        error = failureText(std::current_exception(), kLoadFailedText);
    }
    if (!self)
        co_return;
    m_error = error;
    if (feed) {
        m_items = std::move(feed->items);
        // Replaced, not merged: what the server now reports read loses its mark.
        m_unreadIds.clear();
        for (const Announcement &item : std::as_const(m_items)) {
            if (item.unread)
                m_unreadIds.insert(item.id);
        }
    }
    m_loading = false;
    rebuild();
    if (feed)
        startDetached(markShownAnnouncementsRead(), lcAnnouncements, "marking the announcements read");
}

QCoro::Task<> AnnouncementsScreen::markShownAnnouncementsRead()
{
    if (m_unreadIds.isEmpty())
        co_return;
    // Copied first: the page may be gone by the time the server answers.
    const std::function<void()> onRead = m_onRead;
    // Any failure is silent: the shell keeps its count until its next refresh.
    try {
        co_await m_service.markAllAnnouncementsRead();
    } catch (const ApiError &e) {
        qCDebug(lcAnnouncements) << "marking announcements read failed, status" << e.statusCode().value_or(0);
        co_return;
    } catch (const std::exception &e) {
        qCDebug(lcAnnouncements) << "marking announcements read failed:" << e.what();
        co_return;
    } catch (...) {
        co_return;
    }
    if (onRead)
        onRead();
}

void AnnouncementsScreen::rebuild()
{
    if (m_content)
        m_body->discardChild(m_content);
    m_content = buildContent();
    m_body->addChild(m_content);
    // At once, not on the layout's next turn, so no frame shows the page bare.
    m_content->show();
    emit changed();
}

QWidget *AnnouncementsScreen::buildContent()
{
    if (m_loading)
        return makeSpinnerBlock();
    if (m_error)
        return new ErrorState(shownLine(*m_error), [this] {
            startDetached(loadAnnouncements(), lcAnnouncements, "loading the announcements");
        });
    if (m_items.isEmpty())
        return new EmptyState(Icon::campaign, kEmptyTitle, kEmptyMessage);

    // Cards are made as they come near the view: a long feed opens as fast as
    // a short one. The copies share the data, and stay what this list shows
    // while a reload replaces the page's own.
    const auto makeCard = [items = m_items, unreadIds = m_unreadIds](int index) -> QWidget * {
        const Announcement &item = items[index];
        return new AnnouncementCard(item, unreadIds.contains(item.id));
    };
    auto *list = new LazyColumn(makeCard, int(m_items.size()));
    list->setObjectName(QStringLiteral("announcementList"));
    list->setRowGap(tokens::announcementsPage::cardGap);
    return list;
}

} // namespace tarovel
