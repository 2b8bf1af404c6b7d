#pragma once

#include "client/proxy/latency.h"
#include "client/proxy/proxy_server.h"

#include <QCoroTask>
#include <QList>
#include <QMultiHash>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace tarovel {

class ApiClient;
class EmptyState;
class NoticeBox;
class PageBody;
class PanelButton;
class ProxyAdviceCard;
class ProxyApi;
class ProxyController;
class ProxyRouteRow;
class ProxyStatusCard;
class SectionHeader;
class SectionPage;

// The proxy page: the switch, the servers with their latency, the route
// advice and a new measurement. The connection and the figures belong to the
// controller; the page keeps only its server list, loaded on every visit.
class ProxyScreen : public QWidget
{
    Q_OBJECT
public:
    // For a list that fails otherwise than with the API client's own error.
    static inline const QString unknownErrorText = QStringLiteral("خطای ناشناخته رخ داد.");

    ProxyScreen(ProxyController &controller, ApiClient &api, QWidget *parent = nullptr);
    ~ProxyScreen() override;

    const QList<ProxyServer> &servers() const { return m_servers; }
    bool isLoading() const { return m_loading; }
    const std::optional<QString> &loadError() const { return m_loadError; }

    // Reads the server list again, then measures unless fresh figures exist.
    QCoro::Task<> loadServers();
    // Measures every listed server (onlyIfStale: not while fresh figures
    // exist), then sorts the list by latency.
    QCoro::Task<> pingServers(bool onlyIfStale = false);
    // On connects through the chosen, the fastest or the first server; off
    // switches the proxy off and passes on its failure.
    QCoro::Task<> onSwitchChanged(bool on);

    SectionPage *sectionPage() const { return m_page; }
    PageBody *body() const { return m_body; }
    ProxyStatusCard *statusCard() const { return m_status; }
    NoticeBox *errorNotice() const { return m_errorNotice; }
    NoticeBox *pingNotice() const { return m_pingNotice; }
    ProxyAdviceCard *adviceCard() const { return m_advice; }
    PanelButton *pingButton() const { return m_pingButton; }
    QWidget *loadingBlock() const { return m_loadingBlock; }
    NoticeBox *loadErrorNotice() const { return m_loadErrorNotice; }
    EmptyState *emptyState() const { return m_empty; }
    ProxyRouteRow *directRow() const { return m_directRow; }
    const QList<ProxyRouteRow *> &serverRows() const { return m_serverRows; }

signals:
    // After every update of the look.
    void changed();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // What the rows' selection and taps depend on.
    struct RowState
    {
        bool connected = false;
        bool busy = false;
        std::optional<QString> proxyId;
        bool operator==(const RowState &) const = default;
    };

    void refresh();
    void syncServerRows();
    ProxyRouteRow *makeServerRow(const ProxyServer &server);
    void updateRowStates(const RowState &state);
    void applyServerRowState(ProxyRouteRow *row, const RowState &state);
    void updateReadings(const PingResults &results, bool runGoing);
    void sortServersByLatency();
    void switchOff();
    void connectThrough(const ProxyServer &server);

    ProxyController &m_controller;
    // Shared with the running request, which may outlive the page.
    std::shared_ptr<ProxyApi> m_api;
    QList<ProxyServer> m_servers;
    bool m_loading = true;
    std::optional<QString> m_loadError;
    quint64 m_loadGeneration = 0;

    PageBody *m_body;
    SectionPage *m_page;
    ProxyStatusCard *m_status;
    NoticeBox *m_errorNotice;
    NoticeBox *m_pingNotice;
    ProxyAdviceCard *m_advice;
    SectionHeader *m_serversHeader;
    PanelButton *m_pingButton;
    QWidget *m_loadingBlock;
    NoticeBox *m_loadErrorNotice;
    EmptyState *m_empty;
    QWidget *m_rows;
    ProxyRouteRow *m_directRow;
    QList<ProxyRouteRow *> m_serverRows;
    // The server of each row, in the rows' order.
    QList<ProxyServer> m_rowServers;
    // m_servers has changed since the rows were laid out.
    bool m_rowsStale = false;
    // Every route's row under its key in the figures, the direct one included.
    QMultiHash<QString, ProxyRouteRow *> m_rowsByKey;
    // What every row shows now, so a notification touches only the rows it
    // changes (a run notifies once per route).
    std::optional<RowState> m_rowState;
    PingResults m_shownFigures;
    bool m_shownRunGoing = false;
};

} // namespace tarovel
