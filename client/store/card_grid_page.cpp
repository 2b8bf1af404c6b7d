/*
 * Reads a list through the function it was given and shows the spinner, the cards, an error or an
 * empty notice. load() sets the state fields, and redraw() turns them into the visible look and
 * emits changed(), so a change of state must be followed by redraw(). The cards are the exception:
 * showCards and dropCards keep the grid and m_cards in step, and redraw() only asks whether there
 * are some. Reads may overlap, and a counter lets just the newest one change the page.
 */
#include "card_grid_page.h"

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
#include "client/ui/section_page.h"
#include "client/ui/shown_text.h"

#include <QLoggingCategory>
#include <QStackedLayout>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcCardGrid, "tarovel.store.cardgrid")

namespace tarovel {

namespace {

namespace st = tokens::moneyCards;

QWidget *makeSpinnerBlock()
{
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("loadingBlock"));
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, st::spinnerMargin, 0, st::spinnerMargin);
    column->addWidget(new LoadingSpinner, 0, Qt::AlignHCenter | Qt::AlignTop);
    column->addStretch(1);
    return block;
}

} // namespace

CardGridPage::CardGridPage(Texts texts, std::optional<QString> sectionTitle, Read read, QWidget *parent)
    : QWidget(parent)
    , m_texts(std::move(texts))
    , m_read(std::move(read))
    , m_stack(new QStackedLayout)
    , m_spinnerBlock(makeSpinnerBlock())
    , m_body(new PageBody(PageBody::kWide))
    , m_grid(new ResponsiveGrid(st::minTileWidth, st::tileGap))
{
    auto *frame = new QWidget;
    frame->setLayout(m_stack);
    m_stack->addWidget(m_spinnerBlock);
    m_stack->addWidget(m_body);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (sectionTitle) {
        m_section = new SectionPage(*sectionTitle, frame);
        layout->addWidget(m_section);
    } else {
        layout->addWidget(frame);
    }

    m_body->addChild(new PageHeader(m_texts.title, m_texts.subtitle));
    // In the page's column itself, not in a widget of its own, which would cut
    // the cards' shadows off below the last row.
    m_body->column()->addLayout(m_grid);

    connectPageRefresh(this, m_body, [this] { startLoad(); });

    redraw();
    startLoad();
}

CardGridPage::~CardGridPage() = default;

void CardGridPage::startLoad()
{
    startDetached(load(), lcCardGrid, "loading a card grid");
}

QCoro::Task<> CardGridPage::load()
{
    QPointer self(this);
    // If load 2 starts while load 1 waits, m_loadsStarted is 2 but load 1 still holds 1, so its
    // late answer is dropped and load 2 is the one that ends the loading look.
    const int generation = ++m_loadsStarted;
    m_loading = true;
    m_error.reset();
    redraw();

    std::optional<CardRun> run;
    QString failure;
    try {
        QCoro::Task<CardRun> reading = m_read();
        run = co_await std::move(reading);
    } catch (...) {
        failure = failureText(std::current_exception(), m_texts.loadFailed);
    }
    // self is tested first: once the page is destroyed, m_loadsStarted may not be read.
    if (!self || generation != m_loadsStarted)
        co_return;
    m_loading = false;
    if (run) {
        showCards(*run);
    } else {
        dropCards();
        m_error = failure;
    }
    redraw();
}

void CardGridPage::showCards(const CardRun &run)
{
    dropCards();
    m_cards.reserve(run.count);
    for (qsizetype i = 0; i < run.count; ++i) {
        QWidget *card = run.make(i);
        m_grid->addWidget(card);
        // A child added to a parent that is already visible stays hidden until it is shown.
        card->show();
        m_cards << card;
    }
}

void CardGridPage::dropCards()
{
    // takeAt hands over the layout item only; deleting it leaves the card alive, and m_cards still
    // lists it for the loop below.
    while (QLayoutItem *item = m_grid->takeAt(0))
        delete item;
    for (QWidget *card : std::as_const(m_cards)) {
        // deleteLater waits for the event loop, so the card is hidden now and cannot paint over
        // the new look meanwhile.
        card->hide();
        card->deleteLater();
    }
    m_cards.clear();
}

void CardGridPage::redraw()
{
    // The old notice goes before a new look is chosen, so an error and an empty look cannot stand
    // together.
    if (m_notice) {
        m_body->discardChild(m_notice);
        m_notice = nullptr;
    }
    if (m_loading) {
        m_stack->setCurrentWidget(m_spinnerBlock);
        emit changed();
        return;
    }
    if (m_error) {
        auto *failed = new ErrorState(shownLine(*m_error), [this] { startLoad(); });
        failed->setObjectName(QStringLiteral("errorState"));
        m_notice = failed;
    } else if (m_cards.isEmpty()) {
        auto *empty = new EmptyState(m_texts.emptyIcon, m_texts.emptyTitle, m_texts.emptyMessage);
        empty->setObjectName(QStringLiteral("emptyState"));
        m_notice = empty;
    }
    if (m_notice) {
        m_body->addChild(m_notice);
        m_notice->show();
    }
    m_stack->setCurrentWidget(m_body);
    emit changed();
}

} // namespace tarovel
