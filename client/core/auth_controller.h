#pragma once

#include "auth_api.h"
#include "login_result.h"
#include "profile_api.h"
#include "session_hooks.h"
#include "session_probes.h"
#include "user_profile.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QTimer>

#include <chrono>

#include <optional>

namespace tarovel {

class ApiClient;
class SettingsStore;

enum class AuthStatus { unknown = 0, authenticated = 1, unauthenticated = 2, offline = 3 };

// Why the start-up check ended offline: the panel did not answer, or the
// secure store did not, so nothing could be asked of the panel.
enum class OfflineReason { network, secureStore };

// The app-wide sign-in state: decides at start whether a stored session still
// holds, signs in and out, and ends the session when the server says this
// device's access is over.
class AuthController : public QObject
{
    Q_OBJECT
public:
    static inline const QString accessEndedText = QStringLiteral(
        "دسترسی این دستگاه پایان یافت. اگر از پنل وب دستگاه را حذف کرده\u200cاید، دوباره وارد شوید.");

    // Starts the start-up check at once.
    AuthController(ApiClient &api, SettingsStore &settings, SessionProbes probes, SessionHooks &hooks,
                   QObject *parent = nullptr);
    ~AuthController() override;

    static AuthController &instance();

    AuthStatus status() const { return m_status; }
    const std::optional<UserProfile> &profile() const { return m_profile; }
    bool checking() const { return m_checking; }
    const std::optional<QString> &message() const { return m_message; }
    // Meaningful while offline; set with the status.
    OfflineReason offlineReason() const { return m_offlineReason; }
    // Signed in without a profile, and the silent retries have reached their
    // last, longest spacing.
    bool profileRetriesAtLongest() const { return m_profileRetriesAtLongest; }

    QCoro::Task<> bootstrap();
    QCoro::Task<> recheck();
    QCoro::Task<bool> probeServer();

    QCoro::Task<int> requestCode(QString phone);
    QCoro::Task<LoginResult> verifyCode(QString phone, QString code);
    QCoro::Task<LoginResult> passwordLogin(QString phone, QString password);
    QCoro::Task<> freeDeviceAndSignIn(QString pendingToken, QString deviceId);
    QCoro::Task<> establishSession(LoginSession session);
    QCoro::Task<> refreshProfile();
    QCoro::Task<> signOut();

    // Runs synchronously inside the API client's error mapping.
    void handleDeviceAccessEnded();

    // The waits between silent profile retries while signed in without a
    // profile; the last one repeats. Tests shorten them.
    void setProfileRetryDelays(QList<std::chrono::milliseconds> delays) { m_retryDelays = std::move(delays); }

signals:
    void changed();

private:
    enum class Reach { answered, unreachable, storeUnanswered };
    QCoro::Task<Reach> reachServer();
    void goOffline(OfflineReason reason);
    QCoro::Task<> clearLocalSession();
    void notify();
    void updateProfileRetry();
    void retryProfile();

    ApiClient &m_api;
    SettingsStore &m_settings;
    SessionProbes m_probes;
    SessionHooks &m_hooks;
    AuthApi m_authApi;
    ProfileApi m_profileApi;

    AuthStatus m_status = AuthStatus::unknown;
    std::optional<UserProfile> m_profile;
    bool m_checking = false;
    std::optional<QString> m_message;
    OfflineReason m_offlineReason = OfflineReason::network;
    bool m_profileRetriesAtLongest = false;

    int m_profileRefreshes = 0;   // refreshProfile calls under way
    QTimer m_profileRetry;
    int m_profileRetryAttempt = 0;
    QList<std::chrono::milliseconds> m_retryDelays{std::chrono::seconds(2),  std::chrono::seconds(4),
                                                   std::chrono::seconds(8),  std::chrono::seconds(16),
                                                   std::chrono::seconds(32), std::chrono::seconds(60)};
};

} // namespace tarovel
