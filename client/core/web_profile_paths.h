#pragma once

#include <QString>

#include <array>

namespace tarovel {

// The direct profile first, then the one that goes through the local proxy.
inline constexpr char kDirectProfileName[] = "WebView";
inline constexpr char kProxiedProfileName[] = "WebViewP";
inline constexpr std::array<const char *, 2> kWebViewProfileNames = {kDirectProfileName, kProxiedProfileName};

// Sub-folder of a profile folder that Qt WebEngine uses as persistent storage.
inline constexpr char kWebViewStorageFolder[] = "storage";

// LOCALAPPDATA when set; else the per-user data folder (XDG_DATA_HOME or
// ~/.local/share, created with mode 0700 when missing); the temporary folder
// only when there is no home at all.
QString webViewProfileBase();

// <base>/Tarovel/Panel/<profileName>
QString webViewProfileFolder(const QString &profileName);

// <profile folder>/storage
QString webViewStorageFolder(const QString &profileName);

} // namespace tarovel
