#pragma once

#include "tests/support/sample_org.h"
#include "tests/support/sample_service_site.h"
#include "tests/support/sample_store.h"
#include "tests/support/test_panel_server.h"

#include "client/build_config.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace testsupport {

// The panel API with seeded sample data, in memory: sign-in by code or
// password, the device-slot step, profile, heartbeat, the store (SampleStore:
// catalogue, wallet, subscriptions, purchases, renewals, orders, reviews and
// the payment page), announcements, support contacts, the client version, the
// inbox counts, the proxy servers with their sealed configurations, and "/ping".
// Used by the tarovel-test-panel program and by tests that want a believable
// panel; scripted routes can still be added on server().
//
// Sign-in: any phone matching 09 and nine digits; code "12345" or password
// "password". The sample accounts below show one flow each; any other phone
// is a new account whose profile stays incomplete until a PATCH "/profile"
// fills all four fields. docs/test-panel.md lists them for people.
class SamplePanel : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 kDefaultPort = 18780;
    static constexpr char kValidCode[] = "12345";
    static constexpr char kValidPassword[] = "password";

    // Names, messenger and past purchases from the start; also the account
    // that holds the store's sample wallet, subscriptions, orders and review.
    static constexpr const char *kCompletePhone = SampleStore::kStorePhone;
    // Every sign-in asks to free one of two devices first (one never seen).
    // Phones ending in "9999" behave the same.
    static constexpr char kDeviceSlotsFullPhone[] = "09120000002";
    // Request-code answers 429 with the server's own "error" text.
    static constexpr char kRateLimitedPhone[] = "09120000003";
    // The service workspace's samples (SampleStore::kWorkspacePhone).
    static constexpr const char *kWorkspacePhone = SampleStore::kWorkspacePhone;
    // Complete from the start as well; kept for the tests that already use it.
    static constexpr char kSeededPhone[] = "09121234567";

    struct SampleAccount
    {
        QString phone;
        QString shows; // what the account shows, for people
    };
    // The sample accounts in the order docs/test-panel.md lists them.
    static QList<SampleAccount> sampleAccounts();

    explicit SamplePanel(QObject *parent = nullptr);

    // The client version "/version" reports; the client's own version by
    // default, so no update notice shows unless one is asked for.
    static constexpr char kDefaultLatestVersion[] = TAROVEL_APP_VERSION;
    void setLatestVersion(const QString &version) { m_latestVersion = version; }

    // The sample proxy servers "de-1", "nl-1" and "tr-1" all lead to one
    // loopback proxy server core: vless over tcp, no security, this user id.
    // The stand-alone program starts that core when v2ray is installed;
    // without it the links still exist and connecting through them fails.
    static constexpr quint16 kDefaultProxyCorePort = 18781;
    static constexpr char kProxyCoreUserId[] = "6f1c3a52-8d4e-4b7a-9c21-5e0d7f3b8a64";
    static QStringList sampleProxyIds();
    // Every sample server's host, port and link then point at a core on
    // 127.0.0.1:port; links set with setProxyLink are replaced.
    void setProxyCorePort(quint16 port);
    quint16 proxyCorePort() const { return m_proxyCorePort; }
    // What "/proxies/config" seals for id, so a test can point a server at a
    // core of its own; id must be a sample server's.
    void setProxyLink(const QString &id, const QByteArray &link);
    QByteArray proxyLink(const QString &id) const;
    // The device public key the phone last registered; empty when none.
    QString deviceKey(const QString &phone) const;

    TestPanelServer &server();
    // Also starts the service site on a free port unless it already listens.
    bool listen(quint16 port = 0);

    // The HTTPS site every workspace and pinned address of the sample
    // subscriptions names, with its own CA; once it listens, those addresses
    // carry its port. The stand-alone program puts it on kDefaultServicePort.
    static constexpr quint16 kDefaultServicePort = 18782;
    SampleServiceSite &serviceSite() { return *m_site; }
    bool listenServiceSite(quint16 port = 0);

    // Signs phone in without the API and returns its token, for tests that start signed in.
    QByteArray createSession(const QString &phone);
    bool hasSession(const QByteArray &token) const;
    QJsonArray products() const;
    SampleStore &store() { return *m_store; }
    SampleOrg &org() { return *m_org; }
    // The presale of the sample catalogue ends this many minutes after the
    // panel was made (SampleStore::kDefaultPresaleMinutes unless set).
    void setPresaleMinutes(int minutes) { m_store->setPresaleMinutes(minutes); }

private:
    struct Profile
    {
        QString firstName;
        QString lastName;
        QString phone;
        QString contactType;
        QString contactId;
        QDateTime createdAt;
        int purchaseCount = 0;
        qint64 totalSpent = 0; // toman

        bool complete() const;
        QJsonObject toJson() const;
    };

    void installRoutes();
    ScriptedAnswer requestCode(const RecordedRequest &request);
    ScriptedAnswer verifyCode(const RecordedRequest &request);
    ScriptedAnswer passwordLogin(const RecordedRequest &request);
    ScriptedAnswer freeDevice(const RecordedRequest &request);
    ScriptedAnswer logout(const RecordedRequest &request);
    ScriptedAnswer profile(const RecordedRequest &request);
    ScriptedAnswer updateProfile(const RecordedRequest &request);
    ScriptedAnswer heartbeat(const RecordedRequest &request);
    ScriptedAnswer announcements(const RecordedRequest &request);
    ScriptedAnswer markAnnouncementsRead(const RecordedRequest &request);
    ScriptedAnswer support(const RecordedRequest &request);
    ScriptedAnswer version(const RecordedRequest &request);
    ScriptedAnswer inbox(const RecordedRequest &request);
    ScriptedAnswer proxies(const RecordedRequest &request);
    ScriptedAnswer registerDeviceKey(const RecordedRequest &request);
    ScriptedAnswer proxyConfig(const RecordedRequest &request);

    // The answer for a phone whose credentials were right.
    ScriptedAnswer signedIn(const QString &phone);
    ScriptedAnswer sessionAnswer(const QString &phone);
    void seedCompleteProfile(const QString &phone, const QString &firstName, const QString &lastName,
                             const QString &contactId, const QDateTime &createdAt, int purchaseCount,
                             qint64 totalSpent);
    Profile &profileFor(const QString &phone);
    // The phone of the request's session, or empty when its token is unknown.
    QString sessionPhone(const RecordedRequest &request) const;

    TestPanelServer *m_server;
    SampleServiceSite *m_site;
    QHash<QByteArray, QString> m_sessions; // token -> phone
    QHash<QByteArray, QString> m_pendingTokens; // device-slot token -> phone
    QHash<QString, Profile> m_profiles;
    QHash<QString, QSet<QString>> m_readAnnouncements; // phone -> ids read
    QString m_latestVersion = QString::fromLatin1(kDefaultLatestVersion);
    quint16 m_proxyCorePort = kDefaultProxyCorePort;
    QHash<QString, QByteArray> m_proxyLinks; // proxy id -> link
    QHash<QString, QString> m_deviceKeys; // phone -> device public key
    std::unique_ptr<SampleStore> m_store;
    std::unique_ptr<SampleOrg> m_org;
};

} // namespace testsupport
