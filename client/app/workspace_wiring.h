#pragma once

class QWidget;

namespace tarovel {

class ApiClient;
class AuthController;
class ProxyController;
class SettingsStore;
class WindowChrome;
class WorkspaceController;

// The service workspace as the app runs it: real web views on the
// environment of the proxy's route, the chrome, and the window's shortcut slot.
QWidget *makeWorkspaceHost(WorkspaceController &controller, AuthController &auth, ProxyController &proxy,
                           ApiClient &api, SettingsStore &settings, WindowChrome &chrome, QWidget *parent);

} // namespace tarovel
