/*
 * Fetches one file into memory with GET and follows redirects by hand, so that each new address
 * passes the caller's own-host test before the cookies are sent to it. The client is made for this
 * one fetch and carries its proxy port, time limits and body cap. Any end other than a 200 without
 * a transport failure is thrown, and the oversized body has an exception type of its own so that
 * callers can tell it apart.
 */
#include "own_file_fetch.h"

#include "client/core/api_client.h"
#include "client/core/http_transport.h"
#include "client/core/sample_service_trust.h"
#include "client/workspace/download_files.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>
#include <stdexcept>

namespace tarovel {

namespace {

constexpr int kMaxRedirects = 5;

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Gives a list rather than one value, so that the redirect step can refuse a response whose
// location is missing or repeated.
QList<QByteArray> headerValues(const HttpResponse &response, const QByteArray &name)
{
    QList<QByteArray> values;
    for (const auto &[key, value] : response.headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            values << value;
    }
    return values;
}

QNetworkRequest requestFor(const QUrl &url)
{
    // The test panel's sample names do not resolve: its build sends them to
    // loopback under their own name, as its web views do. No other build
    // knows such a host.
    if (!isSampleServiceHost(url.host()))
        return QNetworkRequest(url);
    QUrl loopback = url;
    loopback.setHost(QStringLiteral("127.0.0.1"));
    QNetworkRequest request(loopback);
    request.setRawHeader("Host", url.authority(QUrl::FullyEncoded).toUtf8());
    request.setPeerVerifyName(url.host());
    return request;
}

} // namespace

QCoro::Task<FetchedFile> fetchOwnFile(ApiClient &api, OwnFileRequest request)
{
    // The first address meets the same test as the redirects. An empty test function refuses the
    // fetch instead of being called.
    if (!request.isOwnHost || !request.isOwnHost(request.url))
        throw std::runtime_error("not own host");
    QStringList pairs;
    for (const auto &[name, value] : std::as_const(request.cookies))
        pairs << name + u'=' + value;
    const QByteArray cookieHeader = pairs.join(QStringLiteral("; ")).toUtf8();

    // Closed with every connection it holds however the fetch ends.
    const std::unique_ptr<HttpTransport> client
        = api.createPinnedHttpClient(request.proxyPort, HttpTimeouts{request.connectLimit, request.answerLimit});
    client->setMaxBodyBytes(request.maxBytes);
    bool cancelled = false;
    if (request.cancel) {
        // The client is the context object, so the connection ends with it and the captured flag
        // is not written after the fetch.
        QObject::connect(request.cancel, &FetchCancel::cancelled, client.get(), [&cancelled, manager = client->manager()] {
            cancelled = true;
            for (QNetworkReply *reply : manager->findChildren<QNetworkReply *>())
                reply->abort();
        });
    }

    QUrl url = request.url;
    for (int redirects = 0;; ++redirects) {
        QNetworkRequest get = requestFor(url);
        get.setRawHeader("cookie", cookieHeader);
        const HttpResponse response = co_await client->send("GET", get);
        // Tested before the response is read, so an aborted request is reported as cancelled
        // whatever its reply holds.
        if (cancelled)
            throw std::runtime_error("cancelled");
        if (response.tooLarge)
            throw DownloadTooBigError();
        // Without a status line this is 0, which is neither a redirect nor 200 and ends below as
        // "HTTP 0".
        const int status = response.status.value_or(0);
        if (isRedirect(status)) {
            // Qt's client keeps only the last of repeated "location" lines; the
            // own-host check below still holds for the one it keeps.
            const QList<QByteArray> locations = headerValues(response, "location");
            // The counter holds the hops already taken: redirects 0 to 4 are followed, and a sixth
            // redirect response finds it at 5 and throws.
            if (locations.size() != 1 || redirects >= kMaxRedirects)
                throw std::runtime_error("redirect");
            url = url.resolved(QUrl::fromEncoded(locations.first()));
            if (!request.isOwnHost(url))
                throw std::runtime_error("redirect off-host");
            continue;
        }
        if (status != 200 || response.failure != HttpFailure::none)
            throw std::runtime_error("HTTP " + std::to_string(status));
        FetchedFile file;
        file.bytes = response.body;
        if (!response.contentType.isEmpty())
            file.mimeType = QString::fromLatin1(response.contentType);
        const QList<QByteArray> disposition = headerValues(response, "content-disposition");
        if (!disposition.isEmpty())
            file.contentDisposition = QString::fromUtf8(disposition.first());
        co_return file;
    }
}

} // namespace tarovel
