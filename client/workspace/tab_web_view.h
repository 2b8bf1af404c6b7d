#pragma once

#include "client/core/timers.h"
#include "client/workspace/tab_web_view_args.h"
#include "client/workspace/web_view_environment.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class QStackedLayout;
class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineView;

namespace tarovel {

class ApiClient;
class LoadingOverlay;
class SettingsStore;
class TabDownloads;
class TabErrorPanel;

struct TabTimings
{
    // A load that never ends stops counting as loading after this.
    std::chrono::milliseconds loadWatchdog{25000};
    std::chrono::milliseconds heartbeat{300000};
    std::chrono::milliseconds cookieConfirm = kCookieConfirmWait;
    // Failures this soon after the tab cancelled a navigation are that cancel's.
    std::chrono::milliseconds cancelEcho{1500};
};

// What a service tab reaches beyond its own arguments.
struct TabWebViewServices
{
    ApiClient &api;
    SettingsStore &settings;
    Timers &timers = systemTimers();
    TabTimings timings = {};
};

// The content of one service tab: prepares the browser session, then shows
// the workspace in a web view, keeps the session alive and closes the tab
// when the panel says the subscription or the session has ended.
class TabWebView : public QWidget
{
    Q_OBJECT

public:
    TabWebView(TabWebViewArgs args, TabWebViewServices services, QWidget *parent = nullptr);
    ~TabWebView() override;

    // Called for every main-frame navigation the tab refuses, so the failure
    // that the cancel reports is not shown as a load error.
    void noteCancelledNavigation(const QUrl &url);

    // Closes the tab once, after the current event, while it is still mounted.
    void closeTabFromView(std::optional<QString> message = std::nullopt);
    void showTabToast(const QString &message, int seconds = 4);

    // nullptr until the session is ready.
    QWebEngineView *webView() const;
    QWebEnginePage *webPage() const;
    bool isReady() const { return m_ready; }
    bool isLoading() const { return m_loading; }
    bool loadedOnce() const { return m_loadedOnce; }
    std::optional<QString> fatalMessage() const { return m_fatalMessage; }
    std::optional<QString> loadError() const { return m_loadError; }
    // The panels as they stand; the error panels are nullptr while not shown.
    TabErrorPanel *startErrorPanel() const;
    TabErrorPanel *loadErrorPanel() const;
    LoadingOverlay *loadingOverlay() const { return m_overlay; }

Q_SIGNALS:
    // The tab's page is made; its settings and first load follow at once.
    void pageCreated(QWebEnginePage *page);

protected:
    void changeEvent(QEvent *event) override;

private:
    class WorkspacePage;
    class NewWindowPage;

    // Past this many, the set of refused addresses starts again.
    static constexpr int kCancelledUrlsKept = 16;

    // Whether the page may go there, after doing what the address asks of the tab.
    bool decide(const QUrl &url, bool mainFrame, bool redirect);
    void watchDownloads(WebViewEnvironment &environment, QWebEnginePage *page);

    bool mounted() const;
    SessionCookieTarget cookieTarget() const;

    QCoro::Task<> startTabSession();
    void createWebView(WebViewEnvironment &environment);
    void setLoading(bool value);
    QCoro::Task<> runWatchdog(int generation);
    void updateOverlayFlag();
    QCoro::Task<> endTabSession();
    QCoro::Task<> heartbeatTick();
    void followTheme();

    void onLoadingChanged(const QWebEngineLoadingInfo &info);
    void onLoadFailed(const QUrl &url, const QString &description);
    void onProgress(int percent);
    void retryStart();
    void retryLoad();
    void refreshLook();

    TabWebViewArgs m_args;
    TabWebViewServices m_services;

    QPointer<WebViewEnvironment> m_environment;
    QPointer<QWebEngineView> m_controller;
    bool m_ready = false;
    std::optional<QString> m_fatalMessage;
    std::optional<QString> m_loadError;
    bool m_loading = true;
    bool m_loadedOnce = false;
    // A new number cancels the watchdog that waits with an older one.
    int m_watchdogGeneration = 0;
    std::unique_ptr<RepeatingTimer> m_heartbeat;
    bool m_closing = false;
    bool m_sessionEnding = false;
    QSet<QString> m_cancelledUrls;
    QDateTime m_lastCancelTime;
    std::optional<bool> m_lastDark;
    TabDownloads *m_downloads = nullptr;

    QStackedLayout *m_stack;
    QWidget *m_spinnerLook;
    TabErrorPanel *m_startError;
    QWidget *m_viewLayer;
    LoadingOverlay *m_overlay;
    TabErrorPanel *m_loadErrorPanel;
};

} // namespace tarovel
