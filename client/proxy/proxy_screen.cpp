#include "client/proxy/proxy_screen.h"

#include "client/core/api_error.h"
#include "client/core/start_detached.h"
#include "client/proxy/proxy_advice_card.h"
#include "client/proxy/proxy_api.h"
#include "client/proxy/proxy_controller.h"
#include "client/proxy/proxy_route_advice.h"
#include "client/proxy/proxy_route_row.h"
#include "client/proxy/proxy_status_card.h"
#include "client/ui/app_tokens.h"
#include "client/ui/empty_state.h"
#include "client/ui/loading_spinner.h"
#include "client/ui/notice_box.h"
#include "client/ui/page_body.h"
#include "client/ui/page_header.h"
#include "client/ui/panel_button.h"
#include "client/ui/section_header.h"
#include "client/ui/section_page.h"
#include "client/ui/shown_text.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace tarovel {

namespace {

// What the page did, never a server's link or configuration (it has none).
Q_LOGGING_CATEGORY(lcProxyScreen, "tarovel.proxy.screen")

namespace st = tokens::proxyPage;

// A server without a figure sorts after every measured one.
constexpr int kUnmeasuredRank = 1073741824;

const QString kTitle = QStringLiteral("اتصال با پروکسی");
const QString kSubtitle = QStringLiteral(
    "اگر پنل یا فضای کاری برایت کند باز می\u200cشود، اتصال با پروکسی را روشن کن و سروری که پینگِ کمتری دارد را "
    "انتخاب کن. فضای کاری مثل قبل از پنل باز می\u200cشود؛ فقط مسیرِ دستگاهِ تو تا پنل عوض می\u200cشود.");
const QString kServersTitle = QStringLiteral("سرورها");
const QString kServersSubtitle = QStringLiteral(
    "پینگ از اینترنتِ خودت، از راهِ هر سرور تا سرورِ تارول. کم\u200cپینگ\u200cترین بالای فهرست است.");
const QString kPingAgain = QStringLiteral("پینگ دوباره");
const QString kPinging = QStringLiteral("در حال پینگ…");
const QString kEmptyTitle = QStringLiteral("سروری تعریف نشده");
const QString kEmptyMessage = QStringLiteral("فعلاً سروری برای اتصال با پروکسی تعریف نشده است.");
const QString kDirectTitle = QStringLiteral("اتصالِ مستقیم");
const QString kDirectSubtitle = QStringLiteral("بدونِ پروکسی");

// The block with its gap below, so a hidden block leaves no gap.
QWidget *spacedBlock(QWidget *child, int gapBelow = st::blockGap)
{
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, gapBelow);
    column->setSpacing(0);
    column->addWidget(child);
    return block;
}

void setBlockVisible(QWidget *child, bool visible)
{
    child->parentWidget()->setVisible(visible);
}

// Sets the action only when the row's tappability changes: setting one
// repaints the row.
void setTappable(ProxyRouteRow *row, bool tappable, std::function<void()> action)
{
    if (row->hasAction() != tappable)
        row->setTapAction(tappable ? std::move(action) : std::function<void()>());
}

// A row shows the server's label and country only; a server that kept them
// keeps its row.
bool rowShows(const ProxyRouteRow *row, const ProxyServer &server)
{
    return row->title() == shownLine(server.label)
        && row->subtitle() == shownLine(server.country.value_or(QString()));
}

} // namespace

ProxyScreen::ProxyScreen(ProxyController &controller, ApiClient &api, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_api(std::make_shared<ProxyApi>(api))
    , m_body(new PageBody(PageBody::kNarrow))
    , m_page(new SectionPage(kTitle, m_body, this))
    , m_status(new ProxyStatusCard)
    , m_errorNotice(new NoticeBox(Tone::danger))
    , m_pingNotice(new NoticeBox(Tone::warning))
    , m_advice(new ProxyAdviceCard)
    , m_serversHeader(new SectionHeader(kServersTitle, kServersSubtitle))
    , m_pingButton(new PanelButton(kPingAgain, PanelButtonVariant::ghost, PanelButtonSize::sm))
    , m_loadingBlock(new QWidget)
    , m_loadErrorNotice(new NoticeBox(Tone::danger))
    , m_empty(new EmptyState(Icon::cloudOff, kEmptyTitle, kEmptyMessage))
    , m_rows(new QWidget)
    , m_directRow(new ProxyRouteRow(Icon::publicIcon, kDirectRouteKey, kDirectTitle, kDirectSubtitle))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_page);

    m_body->addChild(new PageHeader(kTitle, kSubtitle));
    m_status->setObjectName(QStringLiteral("statusCard"));
    m_body->addChild(spacedBlock(m_status));
    m_errorNotice->setObjectName(QStringLiteral("errorNotice"));
    m_body->addChild(spacedBlock(m_errorNotice));
    m_pingNotice->setObjectName(QStringLiteral("pingNotice"));
    m_body->addChild(spacedBlock(m_pingNotice));
    m_advice->setObjectName(QStringLiteral("adviceCard"));
    m_body->addChild(spacedBlock(m_advice));

    m_pingButton->setObjectName(QStringLiteral("pingButton"));
    m_pingButton->setIcon(Icon::refresh);
    m_serversHeader->setAction(m_pingButton);
    m_body->addChild(m_serversHeader);

    m_loadingBlock->setObjectName(QStringLiteral("loadingBlock"));
    auto *spinnerColumn = new QVBoxLayout(m_loadingBlock);
    spinnerColumn->setContentsMargins(0, st::spinnerMargin, 0, st::spinnerMargin);
    spinnerColumn->addWidget(new LoadingSpinner, 0, Qt::AlignHCenter);
    m_body->addChild(m_loadingBlock);
    m_loadErrorNotice->setObjectName(QStringLiteral("loadErrorNotice"));
    m_body->addChild(m_loadErrorNotice);
    m_empty->setObjectName(QStringLiteral("emptyState"));
    m_body->addChild(m_empty);

    m_rows->setObjectName(QStringLiteral("routeList"));
    auto *rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(st::rowGap);
    m_directRow->setObjectName(QStringLiteral("directRow"));
    rows->addWidget(m_directRow);
    m_rowsByKey.insert(kDirectRouteKey, m_directRow);
    m_body->addChild(m_rows);
    m_body->column()->addStretch(1);

    QObject::connect(m_status, &ProxyStatusCard::switchRequested, this,
                     [this](bool on) { startDetached(onSwitchChanged(on), lcProxyScreen, "switching the proxy"); });
    QObject::connect(m_advice, &ProxyAdviceCard::switchOffRequested, this, [this] { switchOff(); });
    QObject::connect(m_advice, &ProxyAdviceCard::connectRequested, this,
                     [this](const ProxyServer &server) { connectThrough(server); });
    QObject::connect(m_body, &PageBody::refreshRequested, this,
                     [this] { startDetached(loadServers(), lcProxyScreen, "loading the servers"); });
    // Every change of the connection or of the figures shows at once.
    QObject::connect(&m_controller, &ProxyController::changed, this, &ProxyScreen::refresh);

    refresh();
}

ProxyScreen::~ProxyScreen() = default;

void ProxyScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each visit (the section selected again, the page on top again) reads the
    // list anew; a window coming back from the task bar is no visit.
    if (!event->spontaneous())
        startDetached(loadServers(), lcProxyScreen, "loading the servers");
}

QCoro::Task<> ProxyScreen::loadServers()
{
    QPointer self(this);
    // A refresh while one is on its way supersedes it: only the latest answer
    // may end the loading look.
    const quint64 generation = ++m_loadGeneration;
    m_loading = true;
    m_loadError.reset();
    refresh();

    const std::shared_ptr<ProxyApi> api = m_api;
    QList<ProxyServer> list;
    std::optional<QString> error;
    try {
        list = co_await api->fetchServers();
    } catch (const ApiError &e) {
        error = e.message();
    } catch (...) {
        // A list of the wrong shape: the details stay out of the log as well.
        qCWarning(lcProxyScreen) << "the server list could not be read";
        error = unknownErrorText;
    }
    if (!self || generation != m_loadGeneration)
        co_return;
    m_loading = false;
    if (error) {
        m_loadError = error;
        refresh();
        co_return;
    }
    m_servers = std::move(list);
    m_rowsStale = true;
    refresh();
    startDetached(pingServers(true), lcProxyScreen, "pinging the servers");
}

QCoro::Task<> ProxyScreen::pingServers(bool onlyIfStale)
{
    QPointer self(this);
    const bool figuresWillDo = onlyIfStale && !m_controller.pingRunning() && m_controller.hasFreshPing();
    if (!figuresWillDo) {
        try {
            co_await m_controller.ping(m_servers);
        } catch (...) {
            // The run keeps its own failure in pingError.
            qCWarning(lcProxyScreen) << "the latency run failed";
        }
        if (!self)
            co_return;
    }
    sortServersByLatency();
    refresh();
}

QCoro::Task<> ProxyScreen::onSwitchChanged(bool on)
{
    if (!on) {
        co_await m_controller.disconnect(false);
        co_return;
    }
    const std::optional<QString> &chosenId = m_controller.proxyId();
    std::optional<ProxyServer> server;
    if (chosenId) {
        const auto listed = std::find_if(m_servers.cbegin(), m_servers.cend(),
                                         [&chosenId](const ProxyServer &s) { return s.id == *chosenId; });
        if (listed != m_servers.cend())
            server = *listed;
    }
    if (!server)
        server = fastestServer(m_servers, m_controller.pingResults());
    if (!server && !m_servers.isEmpty())
        server = m_servers.first();
    // Switching on needs a listed server; without one the switch stays off.
    if (!server)
        co_return;
    co_await m_controller.connect(*server);
}

void ProxyScreen::switchOff()
{
    startDetached(m_controller.disconnect(false), lcProxyScreen, "switching the proxy off");
}

void ProxyScreen::connectThrough(const ProxyServer &server)
{
    startDetached(m_controller.connect(server), lcProxyScreen, "connecting through a server");
}

void ProxyScreen::sortServersByLatency()
{
    const PingResults &results = m_controller.pingResults();
    const auto rank = [&results](const ProxyServer &server) {
        return results.value(server.id).value_or(kUnmeasuredRank);
    };
    // Stable: servers of equal figures keep the panel's order.
    std::stable_sort(m_servers.begin(), m_servers.end(),
                     [&rank](const ProxyServer &a, const ProxyServer &b) { return rank(a) < rank(b); });
    m_rowsStale = true;
}

void ProxyScreen::syncServerRows()
{
    if (!m_rowsStale)
        return;
    m_rowsStale = false;

    // A server still listed keeps its row wherever it moves, so a sort or a
    // new visit moves rows instead of making them again: what a row holds
    // (focus, a press, its looks) stays with it.
    QMultiHash<QString, ProxyRouteRow *> spare;
    for (ProxyRouteRow *row : std::as_const(m_serverRows))
        spare.insert(row->key(), row);
    QList<ProxyRouteRow *> rows;
    rows.reserve(m_servers.size());
    for (const ProxyServer &server : std::as_const(m_servers)) {
        ProxyRouteRow *row = nullptr;
        for (auto it = spare.find(server.id); it != spare.end() && it.key() == server.id; ++it) {
            if (rowShows(it.value(), server)) {
                row = it.value();
                spare.erase(it);
                break;
            }
        }
        rows << (row ? row : makeServerRow(server));
    }

    auto *layout = static_cast<QVBoxLayout *>(m_rows->layout());
    for (ProxyRouteRow *row : std::as_const(spare)) {
        layout->removeWidget(row);
        m_rowsByKey.remove(row->key(), row);
        row->hide();
        // Later: the tap that led here may still be running inside the row.
        row->deleteLater();
    }
    if (rows != m_serverRows) {
        for (ProxyRouteRow *row : std::as_const(rows))
            layout->removeWidget(row);
        for (ProxyRouteRow *row : std::as_const(rows)) {
            layout->addWidget(row);
            // Stacked in list order, as rows made afresh would be: each row's
            // shadow (which follows it) then falls over the row above.
            row->raise();
        }
        m_serverRows = std::move(rows);
    }
    m_rowServers = m_servers;
}

ProxyRouteRow *ProxyScreen::makeServerRow(const ProxyServer &server)
{
    auto *row = new ProxyRouteRow(Icon::vpnKey, server.id, server.label, server.country.value_or(QString()));
    row->setObjectName(QStringLiteral("serverRow"));
    m_rowsByKey.insert(server.id, row);
    if (m_rowState)
        applyServerRowState(row, *m_rowState);
    row->setReading(m_shownFigures, m_shownRunGoing);
    return row;
}

void ProxyScreen::updateRowStates(const RowState &state)
{
    if (m_rowState == state)
        return;
    m_rowState = state;
    m_directRow->setSelected(!state.connected);
    setTappable(m_directRow, state.connected && !state.busy, [this] { switchOff(); });
    for (ProxyRouteRow *row : std::as_const(m_serverRows))
        applyServerRowState(row, state);
}

void ProxyScreen::applyServerRowState(ProxyRouteRow *row, const RowState &state)
{
    const bool selected = state.connected && state.proxyId == row->key();
    row->setSelected(selected);
    setTappable(row, !state.busy && !selected, [this, row] {
        // The row's server as listed now: a new visit may have moved it.
        const qsizetype at = m_serverRows.indexOf(row);
        if (at >= 0)
            connectThrough(m_rowServers.at(at));
    });
}

void ProxyScreen::updateReadings(const PingResults &results, bool runGoing)
{
    const auto showKey = [this, &results, runGoing](const QString &key) {
        for (auto it = m_rowsByKey.constFind(key); it != m_rowsByKey.cend() && it.key() == key; ++it)
            it.value()->setReading(results, runGoing);
    };
    if (runGoing != m_shownRunGoing) {
        // A run starting or ending changes every route not measured yet.
        m_shownRunGoing = runGoing;
        m_shownFigures.clear();
        for (auto it = results.cbegin(); it != results.cend(); ++it)
            m_shownFigures.insert(it.key(), it.value());
        for (ProxyRouteRow *row : std::as_const(m_rowsByKey))
            row->setReading(results, runGoing);
        return;
    }
    // Only the rows of routes whose figure came, changed or went are touched.
    // The copy goes entry by entry: sharing the controller's table would make
    // its next store copy the whole table.
    for (auto it = results.cbegin(); it != results.cend(); ++it) {
        const auto shown = m_shownFigures.constFind(it.key());
        if (shown != m_shownFigures.cend() && *shown == it.value())
            continue;
        m_shownFigures.insert(it.key(), it.value());
        showKey(it.key());
    }
    if (m_shownFigures.size() == results.size())
        return;
    for (auto it = m_shownFigures.begin(); it != m_shownFigures.end();) {
        if (results.contains(it.key())) {
            ++it;
            continue;
        }
        const QString key = it.key();
        it = m_shownFigures.erase(it);
        showKey(key);
    }
}

void ProxyScreen::refresh()
{
    const ProxyController &c = m_controller;
    const bool connected = c.connected();
    const bool busy = c.busy();
    const bool running = c.pingRunning();
    const PingResults &results = c.pingResults();

    // Switching off needs no list: a dead proxy that also hides the list must
    // not keep the user on it.
    const bool switchEnabled = !busy && (!m_servers.isEmpty() || connected);
    m_status->setState(connected, busy, c.proxyLabel(), switchEnabled);

    m_errorNotice->setText(shownLine(c.error().value_or(QString())));
    setBlockVisible(m_errorNotice, c.error().has_value());

    const bool showPingError = !running && c.pingError().has_value();
    m_pingNotice->setText(shownLine(c.pingError().value_or(QString())));
    setBlockVisible(m_pingNotice, showPingError);
    const bool showAdvice = !running && !c.pingError() && c.coreAvailable() && !results.isEmpty();
    if (showAdvice)
        m_advice->setAdvice(routeAdvice(m_servers, results, connected, busy, c.proxyId()));
    setBlockVisible(m_advice, showAdvice);

    m_pingButton->setLabel(running ? kPinging : kPingAgain);
    m_pingButton->setLoading(running);
    if (m_servers.isEmpty())
        m_pingButton->clearAction();
    else if (!m_pingButton->hasAction())
        m_pingButton->setAction([this] { startDetached(pingServers(false), lcProxyScreen, "pinging the servers"); });

    const bool showRows = !m_loading && !m_loadError && !m_servers.isEmpty();
    m_loadingBlock->setVisible(m_loading);
    m_loadErrorNotice->setText(shownLine(m_loadError.value_or(QString())));
    m_loadErrorNotice->setVisible(!m_loading && m_loadError.has_value());
    m_empty->setVisible(!m_loading && !m_loadError && m_servers.isEmpty());
    m_rows->setVisible(showRows);

    syncServerRows();
    m_directRow->setVisible(c.coreAvailable());
    updateRowStates(RowState{connected, busy, c.proxyId()});
    updateReadings(results, running);
    emit changed();
}

} // namespace tarovel
