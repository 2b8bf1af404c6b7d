#pragma once

#include "tests/support/test_panel_server.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

namespace testsupport {

// The panel API with seeded sample data, in memory: sign-in by code or
// password, the device-slot step, profile, heartbeat and the product list.
// Used by the tarovel-test-panel program and by tests that want a believable
// panel; scripted routes can still be added on server().
//
// Sign-in: any phone matching 09 and nine digits; code "12345" or password
// "password". A phone ending in "9999" must free a device slot first.
// 09121234567 has a complete profile from the start; other phones begin with
// empty names and profileComplete false.
class SamplePanel : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 kDefaultPort = 18780;
    static constexpr char kValidCode[] = "12345";
    static constexpr char kValidPassword[] = "password";

    explicit SamplePanel(QObject *parent = nullptr);

    TestPanelServer &server();
    bool listen(quint16 port = 0);

    // Signs phone in without the API and returns its token, for tests that start signed in.
    QByteArray createSession(const QString &phone);
    bool hasSession(const QByteArray &token) const;
    QJsonArray products() const;

private:
    struct Profile
    {
        QString firstName;
        QString lastName;
        QString phone;
        QString contactType = QStringLiteral("telegram");
        QString contactId;
        QDateTime createdAt;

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

    // The answer for a phone whose credentials were right.
    ScriptedAnswer signedIn(const QString &phone);
    Profile &profileFor(const QString &phone);
    // The phone of the request's session, or empty when its token is unknown.
    QString sessionPhone(const RecordedRequest &request) const;

    TestPanelServer *m_server;
    QHash<QByteArray, QString> m_sessions; // token -> phone
    QHash<QByteArray, QString> m_pendingTokens; // device-slot token -> phone
    QHash<QString, Profile> m_profiles;
};

} // namespace testsupport
