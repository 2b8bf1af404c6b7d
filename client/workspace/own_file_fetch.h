#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace tarovel {

class ApiClient;

struct FetchedFile
{
    QByteArray bytes;
    std::optional<QString> mimeType;
    std::optional<QString> contentDisposition;
};

// Stops a fetch on its way: its open requests end at once and it fails.
class FetchCancel : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    void cancel() { emit cancelled(); }
signals:
    void cancelled();
};

struct OwnFileRequest
{
    QUrl url;
    // Sent as one "cookie" header, in this order.
    QList<QPair<QString, QString>> cookies;
    // The workspace's own hosts; every redirect must stay on them.
    std::function<bool(const QUrl &)> isOwnHost;
    // The local proxy core's port while the proxy is connected, else direct.
    std::optional<quint16> proxyPort;
    std::chrono::milliseconds connectLimit{20000};
    std::chrono::milliseconds answerLimit{120000};
    qint64 maxBytes = 60 * 1024 * 1024;
    // None: the fetch runs to its own limits.
    QPointer<FetchCancel> cancel = {};
};

// Fetches a file of the workspace's own hosts with the session's cookies, on
// a client of its own that trusts only the app's roots and follows at most
// five redirects itself. Throws DownloadTooBigError past the cap and a plain
// error for every other failure.
QCoro::Task<FetchedFile> fetchOwnFile(ApiClient &api, OwnFileRequest request);

} // namespace tarovel
