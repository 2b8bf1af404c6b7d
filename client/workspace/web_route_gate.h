#pragma once

class QWebEnginePage;

namespace tarovel {

class WebViewEnvironment;

// Sets a tab's page up to reach the network on its environment's route.
void routeWorkspacePage(QWebEnginePage &page, const WebViewEnvironment &environment);

} // namespace tarovel
