/*
 * Chooses one of three notices from the recommended server and the direct route's figure: neither
 * exists, only the direct figure exists, or there is a server to recommend. The result depends on
 * the arguments alone, so the page can ask again at each refresh. A step is added last, and only
 * where the connection state leaves something to do.
 */
#include "client/proxy/proxy_route_advice.h"

#include "client/core/persian_format.h"
#include "client/ui/shown_text.h"

namespace tarovel {

namespace {
const QString kNoRouteText = QStringLiteral("هیچ مسیری پاسخ نداد؛ اینترنتِ دستگاه را بررسی کن و دوباره پینگ بگیر.");
const QString kDirectFasterTitle = QStringLiteral("اتصالِ مستقیم برای تو سریع\u200cتر است (");
const QString kDirectFasterText =
    QStringLiteral("هیچ سروری مسیرِ تو را کوتاه\u200cتر نمی\u200cکند؛ پروکسی را خاموش بگذار.");
const QString kSwitchOffLabel = QStringLiteral("پروکسی را خاموش کن");
const QString kBestRouteTitle = QStringLiteral("بهترین مسیر برای تو: ");
const QString kDirectSilentText = QStringLiteral("اتصالِ مستقیم پاسخ نداد؛ از راهِ این سرور وصل شو.");
const QString kFasterThanDirectHead = QStringLiteral("از اتصالِ مستقیم (");
const QString kFasterThanDirectTail = QStringLiteral(" ms) سریع\u200cتر است.");
const QString kConnectHead = QStringLiteral("از راهِ ");
const QString kConnectTail = QStringLiteral(" وصل شو");

// Supplies the closing bracket for a title that has already opened one: 120 becomes the Persian
// figure followed by " ms)".
QString milliseconds(int ms)
{
    return formatPersianNumber(ms) + QStringLiteral(" ms)");
}
} // namespace

RouteAdvice routeAdvice(const QList<ProxyServer> &servers, const PingResults &results, bool connected, bool busy,
                        const std::optional<QString> &proxyId)
{
    const std::optional<ProxyServer> best = recommendedServer(servers, results);
    // A route missing from the results and one that gave no answer both end up as nullopt here, so
    // the two get the same advice.
    const std::optional<int> direct = results.value(kDirectRouteKey);
    RouteAdvice advice;
    if (!best) {
        if (!direct) {
            advice.tone = Tone::warning;
            advice.text = kNoRouteText;
            return advice;
        }
        advice.tone = Tone::info;
        advice.title = kDirectFasterTitle + milliseconds(*direct);
        advice.text = kDirectFasterText;
        // Without a connection the direct route is already in use, so the notice stands without a
        // button.
        if (connected && !busy) {
            advice.step = RouteAdvice::Step::switchOff;
            advice.stepLabel = kSwitchOffLabel;
        }
        return advice;
    }

    // recommendedServer only names a server that has a figure.
    const int bestMs = results.value(best->id).value_or(0);
    advice.tone = Tone::success;
    // Cut before it is embedded, so the figure after it still shows.
    const QString label = shownLine(best->label);
    advice.title = kBestRouteTitle + label + QStringLiteral(" (") + milliseconds(bestMs);
    advice.text = direct ? kFasterThanDirectHead + formatPersianNumber(*direct) + kFasterThanDirectTail
                         : kDirectSilentText;
    // The id counts only while connected. When connected through another server, or with no id at
    // all, the comparison is false and the connect step is still offered.
    const bool throughBest = connected && proxyId == best->id;
    if (!throughBest && !busy) {
        advice.step = RouteAdvice::Step::connect;
        advice.stepLabel = kConnectHead + label + kConnectTail;
        // Set together with the connect step only, so the other outcomes leave server empty.
        advice.server = best;
    }
    return advice;
}

} // namespace tarovel
