#pragma once

#include "tests/support/test_certificates.h"
#include "tests/support/test_panel_server.h"

#include <QLatin1String>
#include <QObject>
#include <QString>
#include <QUrl>

namespace testsupport {

// A small service web site for the web-view tests: HTTPS on 127.0.0.1 with a
// leaf for "tarovel.example" and "*.tarovel.example" from a throw-away CA, so
// every workspace host of the sample panel (chatgpt.tarovel.example,
// panel.tarovel.example, ...) is served by this one port. The names do not
// resolve: a client connects to 127.0.0.1 and names the host itself, in the
// Host header and as the TLS peer name (a web view needs a resolver rule or a
// proxy that sends every name to 127.0.0.1). A request whose host is outside
// the domain gets the not-found page.
//
// Pages, all Persian right-to-left HTML:
//   /                              links to every page below
//   /cookies                       the names and values of the Cookie header, escaped
//   /never-ending                  headers and part of the body, then nothing until the site goes
//   /unauthorized                  401
//   /server-error                  500
//   /other-host                    links to a sibling host and to a host outside the domain
//   /large                         a page of at least kLargePageBytes
//   /c/<36 hex digits or dashes>   a conversation
//   /api/workspace/<id>/proxy      the pinned page, on the panel host only;
//                                  a conversation path may follow it
//   /leave-beacon                  sends a beacon to beaconHostFor(its host) when it goes
//   /beacon                        204, for the beacon
//   /links                         links for each navigation rule of a service tab: a
//                                  sibling, the domain, www., the panel host's paths,
//                                  http, mailto and target="_blank"
//   /go-panel, /go-login           302 to the panel host's /panel and /login
//   /microphone                    buttons asking for the microphone (and camera)
//   /downloads                     blob, data and own-host file downloads, the files
//                                  below and one on the bare domain
//   /files/...                     the files of /downloads, see the paths below
class SampleServiceSite : public QObject
{
    Q_OBJECT

public:
    static constexpr QLatin1String kDomain{"tarovel.example"};
    static constexpr QLatin1String kCookieDomain{".tarovel.example"};
    static constexpr QLatin1String kPanelHost{"panel.tarovel.example"};
    static constexpr QLatin1String kOutsideHost{"outside.example"};

    static constexpr QLatin1String kHomePath{"/"};
    static constexpr QLatin1String kCookiesPath{"/cookies"};
    static constexpr QLatin1String kNeverEndingPath{"/never-ending"};
    static constexpr QLatin1String kUnauthorizedPath{"/unauthorized"};
    static constexpr QLatin1String kServerErrorPath{"/server-error"};
    static constexpr QLatin1String kOtherHostPath{"/other-host"};
    static constexpr QLatin1String kLargePath{"/large"};
    static constexpr qsizetype kLargePageBytes = 1024 * 1024;
    static constexpr QLatin1String kLeaveBeaconPath{"/leave-beacon"};
    static constexpr QLatin1String kBeaconPath{"/beacon"};

    static constexpr QLatin1String kLinksPath{"/links"};
    static constexpr QLatin1String kGoPanelPath{"/go-panel"};
    static constexpr QLatin1String kGoLoginPath{"/go-login"};
    static constexpr QLatin1String kMicrophonePath{"/microphone"};
    static constexpr QLatin1String kDownloadsPath{"/downloads"};

    // attachment; filename="report.pdf"
    static constexpr QLatin1String kReportFilePath{"/files/report.pdf"};
    // attachment; filename*=UTF-8'' and the Persian name kPersianReportName
    static constexpr QLatin1String kPersianReportFilePath{"/files/persian-report.pdf"};
    // 302 to /files/chain/2, then /files/chain/1, then kChainedFilePath
    static constexpr QLatin1String kRedirectChainPath{"/files/chain/3"};
    static constexpr QLatin1String kChainedFilePath{"/files/chained.txt"};
    // Exactly the direct download cap, and one byte over it. Built per request
    // (a HEAD too, for its Content-Length) and dropped once sent.
    static constexpr QLatin1String kCapFilePath{"/files/60mib.bin"};
    static constexpr QLatin1String kOverCapFilePath{"/files/60mib-and-1.bin"};
    static constexpr qint64 kCapFileBytes = 60 * 1024 * 1024;
    // attachment; filename*=UTF-8'' and longDownloadName()
    static constexpr QLatin1String kLongNameFilePath{"/files/long-name.txt"};
    // attachment; filename="con.txt"
    static constexpr QLatin1String kReservedNameFilePath{"/files/con.txt"};
    // No Content-Disposition: the link's download attribute names it.
    static constexpr QLatin1String kNotesFilePath{"/files/notes.txt"};

    // Makes its own CA.
    explicit SampleServiceSite(QObject *parent = nullptr);
    // Issues its leaf from ca, e.g. the one the test panel's client already trusts.
    explicit SampleServiceSite(const TestCa &ca, QObject *parent = nullptr);
    ~SampleServiceSite() override;

    // False when the port is taken or the site already listens.
    bool listen(quint16 port = 0);
    quint16 port() const;

    // The root a client must trust, and only it.
    const TestCa &ca() const;
    const TestLeaf &leaf() const;

    // "SLUG.tarovel.example".
    static QString hostFor(const QString &slug);
    // "https://HOST:PORT" + path, the address as a web view names it.
    QUrl url(const QString &host, const QString &path = kHomePath) const;
    // "https://127.0.0.1:PORT" + path, the address a client connects to.
    QUrl loopbackUrl(const QString &path = kHomePath) const;

    static QString conversationPath(const QString &conversationId);
    // "left-HOST": where the leave-beacon page of HOST sends its beacon, a
    // host of its own so that the beacon needs a connection of its own.
    static QString beaconHostFor(const QString &host);
    static QString pinnedPath(const QString &workspaceId);
    // "گزارش.pdf"
    static QString persianReportName();
    // 131 UTF-16 units ending in ".txt", with an emoji whose surrogate pair the
    // last 120 units split.
    static QString longDownloadName();

    // Every request arrives here; paths are recorded as sent.
    TestPanelServer &server();

private:
    ScriptedAnswer answer(const RecordedRequest &request) const;

    TestCa m_ca;
    TestLeaf m_leaf;
    TestPanelServer m_server;
};

} // namespace testsupport
