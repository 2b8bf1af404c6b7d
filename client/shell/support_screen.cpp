/*
 * Builds the support page around a single load cycle: loadSupportContacts() sets the loading
 * state, calls rebuild(), waits for the service, stores a list or an error text and calls
 * rebuild() again. rebuild() switches between spinner and body and replaces m_content with
 * whatever buildContent() chooses from the stored state. The constructor, a page refresh and the
 * error look's retry start the same cycle, and they may overlap; m_generation decides which answer
 * counts.
 */
#include "support_screen.h"

#include "contact_card.h"

#include "client/core/failure_text.h"
#include "client/core/start_detached.h"
#include "client/ui/app_tokens.h"
#include "client/ui/empty_state.h"
#include "client/ui/error_state.h"
#include "client/ui/loading_spinner.h"
#include "client/ui/page_body.h"
#include "client/ui/page_header.h"
#include "client/ui/page_refresh.h"
#include "client/ui/responsive_grid.h"
#include "client/ui/section_header.h"
#include "client/ui/shown_text.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcSupport, "tarovel.shell.support")

namespace tarovel {

namespace {
const QString kTitle = QStringLiteral("پشتیبانی");
const QString kSubtitle = QStringLiteral("برای هر سؤال یا مشکلی از یکی از راه\u200cهای زیر با ما در تماس باشید.");
const QString kListTitle = QStringLiteral("راه\u200cهای ارتباطی");
const QString kEmptyTitle = QStringLiteral("راه ارتباطی ثبت نشده");
const QString kEmptyMessage =
    QStringLiteral("به\u200cزودی راه\u200cهای تماس با پشتیبانی در این صفحه نمایش داده می\u200cشوند.");
const QString kLoadFailedText = QStringLiteral("دریافت راه\u200cهای ارتباط ممکن نشد.");
} // namespace

SupportScreen::SupportScreen(ApiClient &api, QWidget *parent)
    : QWidget(parent)
    , m_service(api)
    , m_spinner(new LoadingSpinner(this))
    , m_body(new PageBody(PageBody::kWide, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_spinner, 1);
    layout->addWidget(m_body, 1);
    m_body->addChild(new PageHeader(kTitle, kSubtitle));

    connectPageRefresh(this, m_body,
                       [this] { startDetached(loadSupportContacts(), lcSupport, "loading the support contacts"); });

    // QCoro tasks start at once, so the first rebuild() runs inside this call and needs the
    // layout, spinner and body set up above. Its changed() goes out before a caller can connect.
    startDetached(loadSupportContacts(), lcSupport, "loading the support contacts");
}

SupportScreen::~SupportScreen() = default;

QCoro::Task<> SupportScreen::loadSupportContacts()
{
    QPointer self(this);
    // A refresh while one is on its way supersedes it: only the latest
    // answer may end the loading look.
    const quint64 generation = ++m_generation;
    m_loading = true;
    // m_contacts is left alone here, so contacts() still gives the previous list during a reload.
    m_error.reset();
    rebuild();
    std::optional<QString> error;
    QList<SupportContact> contacts;
    try {
        contacts = co_await m_service.fetchSupportContacts();
    } catch (...) {
        error = failureText(std::current_exception(), kLoadFailedText);
    }
    // The screen may be gone after the wait, so self is tested before a member is read. If a
    // refresh raised m_generation from 1 to 2 meanwhile, the first load leaves here and the second
    // one ends the loading.
    if (!self || generation != m_generation)
        co_return;
    if (error)
        m_error = std::move(error);
    else
        m_contacts = std::move(contacts);
    m_loading = false;
    rebuild();
}

void SupportScreen::rebuild()
{
    m_spinner->setVisible(m_loading);
    m_body->setVisible(!m_loading);
    // While loading, m_content stays null, so the second rebuild() of a cycle has nothing to
    // discard.
    if (m_content) {
        m_body->discardChild(m_content);
        m_content = nullptr;
    }
    if (!m_loading) {
        m_content = buildContent();
        m_body->addChild(m_content);
        // At once, not on the layout's queued show, so the look is complete
        // when changed() goes out.
        m_content->show();
    }
    emit changed();
}

QWidget *SupportScreen::buildContent()
{
    // Tested first because a failed reload leaves the earlier contacts in m_contacts.
    if (m_error)
        return new ErrorState(shownLine(*m_error), [this] {
            startDetached(loadSupportContacts(), lcSupport, "loading the support contacts");
        });
    if (m_contacts.isEmpty())
        return new EmptyState(Icon::contactSupport, kEmptyTitle, kEmptyMessage);

    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new SectionHeader(kListTitle));
    auto *tiles = new QWidget;
    auto *grid = new ResponsiveGrid(tokens::supportPage::minTileWidth, tokens::supportPage::tileGap, tiles);
    for (const SupportContact &contact : std::as_const(m_contacts))
        grid->addWidget(new ContactCard(contact));
    column->addWidget(tiles);
    return section;
}

} // namespace tarovel
