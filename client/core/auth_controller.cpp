/*
 * Runs the app's sign-in state: a start-up check settles on authenticated, unauthenticated or
 * offline, and later sign-ins, sign-outs, a forbidden profile or an unauthorized answer move it
 * on. The work is done in coroutines, and those that touch members after a wait hold a QPointer
 * and stop once it is null, because the controller may be destroyed meanwhile. Members are written
 * first and then announced through notify, which also starts or stops the timer that retries a
 * missing profile. Sessions end through clearLocalSession, while the status itself is set by its
 * callers.
 */
#include "auth_controller.h"

#include "api_client.h"
#include "api_error.h"
#include "settings_store.h"
#include "start_detached.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcAuth, "tarovel.auth")

namespace tarovel {

AuthController::AuthController(ApiClient &api, SettingsStore &settings, SessionProbes probes, SessionHooks &hooks,
                               QObject *parent)
    : QObject(parent),
      m_api(api),
      m_settings(settings),
      m_probes(std::move(probes)),
      m_hooks(hooks),
      m_authApi(api),
      m_profileApi(api)
{
    m_profileRetry.setSingleShot(true);
    connect(&m_profileRetry, &QTimer::timeout, this, &AuthController::retryProfile);
    m_api.setOnUnauthorized([self = QPointer(this)] {
        if (self)
            self->handleDeviceAccessEnded();
    });
    startDetached(bootstrap(), lcAuth, "the session bootstrap");
}

AuthController::~AuthController()
{
    // The client is only referenced and may live longer than the controller, so the callback is
    // taken back.
    m_api.setOnUnauthorized({});
}

AuthController &AuthController::instance()
{
    // Allocated once and never deleted, so no destructor runs at static teardown, when the
    // singletons it refers to may already be gone.
    static auto *controller =
        new AuthController(ApiClient::instance(), SettingsStore::instance(), sessionProbes(), sessionHooks());
    return *controller;
}

QCoro::Task<> AuthController::bootstrap()
{
    QPointer self(this);
    // A copy in the frame: the controller may go during the check.
    const VpnCheck vpnCheck = m_probes.vpnActive;
    bool vpnActive = false;
    if (vpnCheck)
        vpnActive = co_await vpnCheck();
    if (!self)
        co_return;
    if (vpnActive) {
        // The token stays: the sign-in screen asks for the VPN to go, not for a new sign-in.
        m_status = AuthStatus::unauthenticated;
        notify();
        co_return;
    }

    std::optional<QString> token;
    try {
        token = co_await m_settings.readAccessToken();
    } catch (const std::exception &) {
        // Offline rather than a splash for ever: its retry runs the check again.
        qCWarning(lcAuth) << "stored token could not be read";
        if (self)
            goOffline(OfflineReason::secureStore);
        co_return;
    }
    if (!self)
        co_return;

    // With no token there is nothing to verify, but the sign-in state is announced only if the
    // server can be reached; otherwise the result is offline with the matching reason.
    if (!token || token->isEmpty()) {
        const Reach reach = co_await reachServer();
        if (!self)
            co_return;
        if (reach == Reach::answered) {
            m_status = AuthStatus::unauthenticated;
            notify();
        } else {
            goOffline(reach == Reach::storeUnanswered ? OfflineReason::secureStore : OfflineReason::network);
        }
        co_return;
    }

    enum class Outcome { alive, accessEnded, offline, storeUnanswered };
    Outcome outcome = Outcome::alive;
    try {
        const auto heartbeat = m_probes.heartbeat;
        if (!heartbeat)
            throw ApiError(QString()); // no answer, as without a network
        co_await heartbeat(m_api);
    } catch (const HeadersUnreadableError &) {
        outcome = Outcome::storeUnanswered;
    } catch (const ApiError &e) {
        // No status means no answer arrived. Only 401 ends the session; with a 500, say, the
        // outcome stays alive, so the user remains signed in and the token is kept.
        if (!e.statusCode())
            outcome = Outcome::offline;
        else if (*e.statusCode() == 401)
            outcome = Outcome::accessEnded;
    } catch (...) {
        outcome = Outcome::offline;
    }
    if (!self)
        co_return;

    switch (outcome) {
    case Outcome::alive:
        m_status = AuthStatus::authenticated;
        notify();
        co_await refreshProfile();
        break;
    case Outcome::accessEnded:
        co_await clearLocalSession();
        if (!self)
            co_return;
        m_status = AuthStatus::unauthenticated;
        notify();
        break;
    case Outcome::offline:
        goOffline(OfflineReason::network);
        break;
    case Outcome::storeUnanswered:
        goOffline(OfflineReason::secureStore);
        break;
    }
}

void AuthController::goOffline(OfflineReason reason)
{
    // Set before notify, so a listener that sees offline reads the reason belonging to it.
    m_offlineReason = reason;
    m_status = AuthStatus::offline;
    notify();
}

QCoro::Task<> AuthController::recheck()
{
    // A second call returns at once instead of waiting for the first. The flag marks rechecks
    // only, not the check the constructor starts.
    if (m_checking)
        co_return;
    QPointer self(this);
    m_checking = true;
    notify();
    co_await bootstrap();
    if (!self)
        co_return;
    m_checking = false;
    notify();
}

QCoro::Task<bool> AuthController::probeServer()
{
    co_return co_await reachServer() == Reach::answered;
}

QCoro::Task<AuthController::Reach> AuthController::reachServer()
{
    try {
        const auto productsProbe = m_probes.productsProbe;
        if (!productsProbe)
            co_return Reach::unreachable;
        co_await productsProbe(m_api);
        co_return Reach::answered;
    } catch (const HeadersUnreadableError &) {
        co_return Reach::storeUnanswered;
    } catch (const ApiError &e) {
        // Any status proves the server is there, so a 404 or 500 counts as answered; an ApiError
        // without a status does not.
        co_return e.statusCode() ? Reach::answered : Reach::unreachable;
    } catch (...) {
        co_return Reach::unreachable;
    }
}

QCoro::Task<int> AuthController::requestCode(QString phone)
{
    co_return co_await m_authApi.requestCode(std::move(phone));
}

QCoro::Task<LoginResult> AuthController::verifyCode(QString phone, QString code)
{
    QPointer self(this);
    LoginResult result = co_await m_authApi.verifyCode(std::move(phone), std::move(code));
    if (!self)
        co_return result;
    // A DeviceSlotRequired result changes nothing here: the caller goes on with its pendingToken
    // through freeDeviceAndSignIn. Errors from the request pass to the caller.
    if (const auto *success = std::get_if<LoginSuccess>(&result))
        co_await establishSession(success->session);
    co_return result;
}

QCoro::Task<LoginResult> AuthController::passwordLogin(QString phone, QString password)
{
    QPointer self(this);
    LoginResult result = co_await m_authApi.passwordLogin(std::move(phone), std::move(password));
    if (!self)
        co_return result;
    if (const auto *success = std::get_if<LoginSuccess>(&result))
        co_await establishSession(success->session);
    co_return result;
}

QCoro::Task<> AuthController::freeDeviceAndSignIn(QString pendingToken, QString deviceId)
{
    QPointer self(this);
    const LoginSession session = co_await m_authApi.freeDevice(std::move(pendingToken), std::move(deviceId));
    if (!self)
        co_return;
    co_await establishSession(session);
}

QCoro::Task<> AuthController::establishSession(LoginSession session)
{
    QPointer self(this);
    // Saved before any state changes, so an exception from the store reaches the caller with the
    // status still as it was.
    co_await m_settings.saveAccessToken(session.accessToken);
    if (!self)
        co_return;
    m_api.startSessionGeneration();
    m_message.reset();
    m_status = AuthStatus::authenticated;
    notify();
    co_await refreshProfile();
}

void AuthController::notify()
{
    // First, so listeners read the spacing the retries have now reached.
    updateProfileRetry();
    emit changed();
}

// Signed in without a profile leaves the preparing look up for ever; a silent
// retry with a growing wait gets the user in once the server answers again.
void AuthController::updateProfileRetry()
{
    const bool wanted = m_status == AuthStatus::authenticated && !m_profile;
    if (!wanted) {
        // Leaving the state starts the spacing over, so the next spell without a profile begins
        // with the shortest wait again.
        m_profileRetry.stop();
        m_profileRetryAttempt = 0;
        m_profileRetriesAtLongest = false;
        return;
    }
    // A refresh under way calls notify when it ends and so comes back here. A running timer keeps
    // its remaining time, however often notify is called, and an empty list turns the retries off.
    if (m_profileRefreshes > 0 || m_profileRetry.isActive() || m_retryDelays.isEmpty())
        return;
    const qsizetype last = m_retryDelays.size() - 1;
    // With the default delays, attempt 0 waits 2 s, attempt 1 waits 4 s and attempt 5 waits 60 s;
    // attempt 6 and later are held at index 5, so 60 s repeats.
    const qsizetype step = std::min<qsizetype>(m_profileRetryAttempt, last);
    m_profileRetriesAtLongest = step == last;
    m_profileRetry.start(m_retryDelays.at(step));
}

void AuthController::retryProfile()
{
    if (m_status != AuthStatus::authenticated || m_profile || m_profileRefreshes > 0)
        return;
    // Counted before the refresh, because the notify at its end picks the next delay: the first
    // retry raises 0 to 1, and if it fails the next wait is 4 s.
    ++m_profileRetryAttempt;
    startDetached(refreshProfile(), lcAuth, "the profile retry");
}

QCoro::Task<> AuthController::refreshProfile()
{
    QPointer self(this);
    // A counter, not a flag, because calls can overlap: the retry timer is started only after the
    // last of them has finished.
    ++m_profileRefreshes;
    m_profileRetry.stop();
    bool forbidden = false;
    try {
        UserProfile profile = co_await m_profileApi.fetchProfile();
        if (!self)
            co_return;
        m_profile = std::move(profile);
    } catch (const ApiError &e) {
        // Compares an optional with a number, so a failure without a status is never taken for a
        // 403.
        forbidden = e.statusCode() == 403;
    } catch (...) {
        // Any other failure keeps the profile as it was.
    }
    if (!self)
        co_return;
    // Must come before notify, or updateProfileRetry would still see a refresh under way and start
    // no timer.
    --m_profileRefreshes;
    if (forbidden) {
        co_await clearLocalSession();
        if (!self)
            co_return;
        m_status = AuthStatus::unauthenticated;
    }
    notify();
}

QCoro::Task<> AuthController::signOut()
{
    QPointer self(this);
    try {
        co_await m_authApi.logout();
    } catch (...) {
        // The server not hearing of it never keeps the user signed in here.
    }
    if (!self)
        co_return;
    co_await clearLocalSession();
    if (!self)
        co_return;
    m_message.reset();
    m_status = AuthStatus::unauthenticated;
    notify();
}

void AuthController::handleDeviceAccessEnded()
{
    // When several requests are refused together, only the first resets the proxy and sets the
    // message; the rest find the status already changed.
    if (m_status == AuthStatus::unauthenticated)
        return;
    if (m_hooks.disconnectProxyWithReset)
        m_hooks.disconnectProxyWithReset();
    m_message = accessEndedText;
    m_status = AuthStatus::unauthenticated;
    // Dropped before notify so listeners do not see the old profile; clearLocalSession resets it
    // again after its waits.
    m_profile.reset();
    notify();
    startDetached(clearLocalSession(), lcAuth, "clearing the local session");
}

// Failures while deleting the token or clearing cookies are swallowed, so one failed step does not
// hold up the next.
QCoro::Task<> AuthController::clearLocalSession()
{
    // Every way a session ends comes through here, so whoever signs in next
    // starts from nothing, even when the logout request failed.
    if (m_hooks.sessionEnded)
        m_hooks.sessionEnded();
    QPointer self(this);
    try {
        co_await m_settings.deleteAccessToken();
    } catch (const std::exception &) {
        // The store has already dropped the token for this run; the session still ends.
        qCWarning(lcAuth) << "access token could not be deleted from the secure store";
    }
    if (!self)
        co_return;
    if (m_hooks.clearWebViewCookies) {
        try {
            co_await m_hooks.clearWebViewCookies();
        } catch (...) {
        }
    }
    if (self)
        m_profile.reset();
}

} // namespace tarovel
