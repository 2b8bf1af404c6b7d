#include "web_route_gate.h"

namespace tarovel {

void routeWorkspacePage(QWebEnginePage &, const WebViewEnvironment &)
{
}

} // namespace tarovel
