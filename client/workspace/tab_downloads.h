#pragma once

#include "client/store/workspace_record.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWebEnginePage;

namespace tarovel {

class ApiClient;
class FetchCancel;
class SettingsStore;
class RepeatingTimer;
class Timers;

// A download as the web view reports it.
struct DownloadRequestInfo
{
    QUrl url;
    QString mimeType;
    // What the engine suggests; its generic "download" counts as no suggestion.
    QString suggestedFileName;
};

struct TabDownloadLimits
{
    std::chrono::milliseconds overall{180000};
    std::chrono::milliseconds blobPoll{200};
    std::chrono::milliseconds connect{20000};
    std::chrono::milliseconds answer{120000};
    qint64 blobCap = 20 * 1024 * 1024;
    qint64 directCap = 60 * 1024 * 1024;
};

// The downloads of one service tab: the app saves every file itself, one at a
// time, into the user's downloads folder, and says how it went in the
// workspace's toast.
class TabDownloads : public QObject
{
    Q_OBJECT

public:
    struct Context
    {
        Workspace workspace;
        QString subscriptionId;
        ApiClient &api;
        SettingsStore &settings;
        Timers &timers;
        // The local core's port while the proxy is connected with a running core.
        std::function<std::optional<quint16>()> proxyPort;
        // Downloads end the page's loading look.
        std::function<void()> endLoading;
        // Where files go; the user's downloads folder when empty.
        QString folder = {};
        TabDownloadLimits limits = {};
    };

    explicit TabDownloads(Context context, QObject *parent = nullptr);
    ~TabDownloads() override;

    bool inProgress() const { return m_inProgress; }

    void onDownloadStart(QWebEnginePage *page, const DownloadRequestInfo &request);

signals:
    // After the last toast of a download, its success's or its failure's.
    void finished();
    // The work of a download has stopped, also when its limit came first.
    void workStopped();

private:
    QCoro::Task<> download(QPointer<QWebEnginePage> page, DownloadRequestInfo request, int token);
    QCoro::Task<> work(QPointer<QWebEnginePage> page, DownloadRequestInfo request, int token);
    // The blob's type and its content as a data address, read out of the page.
    QCoro::Task<QVariantMap> readBlob(QPointer<QWebEnginePage> page, QUrl url, int token);
    void end(int token, const std::optional<QString> &failureToast);
    void stopLimit();

    Context m_context;
    bool m_inProgress = false;
    // Each download's number: a download that outlived its limit finds its number stale.
    int m_token = 0;
    // Ends the live download's fetch when its limit comes first.
    QPointer<FetchCancel> m_cancel;
    // The live download's overall limit; it ends with the download or with the tab.
    std::unique_ptr<RepeatingTimer> m_limit;
};

} // namespace tarovel
