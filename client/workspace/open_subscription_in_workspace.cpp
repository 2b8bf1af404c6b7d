/*
 * Finds one of the user's subscriptions by id in a freshly fetched list and hands it to the
 * workspace controller, once the window's layers are popped back to the first. The shorter
 * overload only fills in the shared API client and controller. One flag, common to both, lets a
 * single run proceed at a time, and a run that fails reports it as a snack bar line while the
 * window still exists.
 */
#include "open_subscription_in_workspace.h"

#include "client/core/api_client.h"
#include "client/core/api_error.h"
#include "client/store/subscriptions_service.h"
#include "client/ui/shown_text.h"
#include "client/ui/snackbar.h"
#include "client/ui/window_layers.h"
#include "client/workspace/workspace_controller.h"

#include <QPointer>

#include <algorithm>

namespace tarovel {

namespace {

bool s_opening = false;

// However the run ends, the next one may start.
struct OpeningFlag
{
    OpeningFlag() { s_opening = true; }
    ~OpeningFlag() { s_opening = false; }
    OpeningFlag(const OpeningFlag &) = delete;
    OpeningFlag &operator=(const OpeningFlag &) = delete;
};

} // namespace

QCoro::Task<> openSubscriptionInWorkspace(QWidget *context, QString subscriptionId, QString path)
{
    co_await openSubscriptionInWorkspace(context, ApiClient::instance(), WorkspaceController::instance(),
                                         std::move(subscriptionId), std::move(path));
}

QCoro::Task<> openSubscriptionInWorkspace(QWidget *context, ApiClient &api, WorkspaceController &controller,
                                          QString subscriptionId, QString path)
{
    if (s_opening)
        co_return;
    // Set only after the test above, or the run would stop itself. It lives in the coroutine's
    // frame, so it is cleared on each co_return and after each handler alike.
    const OpeningFlag flag;
    // Taken before the first wait: the page that asked may be gone by the answer.
    const QPointer<WindowLayers> layers = WindowLayers::of(context);
    const auto say = [&layers](const QString &text) {
        if (layers)
            showSnackText(layers, text);
    };
    try {
        SubscriptionsService service(api);
        const QList<Subscription> subscriptions = co_await service.fetchMySubscriptions();
        if (!layers)
            co_return;
        const auto match = std::find_if(subscriptions.cbegin(), subscriptions.cend(),
                                        [&subscriptionId](const Subscription &s) { return s.id == subscriptionId; });
        // An id that is not listed and a subscription without a workspace get the same answer; the
        // second test also makes the dereference below valid.
        if (match == subscriptions.cend() || !match->workspace) {
            say(QStringLiteral("این اکانت اکنون در اپ باز نمی\u200cشود."));
            co_return;
        }
        layers->popToFirst();
        if (!controller.openService(*match, *match->workspace, path))
            say(QStringLiteral("اتصالِ پروکسی در حالِ برقراری است؛ چند لحظهٔ دیگر دوباره بزنید."));
    } catch (const ApiError &error) {
        say(shownLine(error.message()));
    } catch (...) {
        say(QStringLiteral("اکانت باز نشد؛ دوباره امتحان کنید."));
    }
}

} // namespace tarovel
