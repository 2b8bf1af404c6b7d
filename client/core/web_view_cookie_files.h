#pragma once

#include <QCoroTask>
#include <QStringList>

namespace tarovel {

// Per profile in order: the Windows web-view layout's two cookie files, then
// Qt WebEngine's own two in the profile's storage folder.
QStringList webViewCookieFilePaths();

// Removes the cookie files the previous run left behind, before any web view
// exists. Each file's failure is skipped; it never throws.
QCoro::Task<> deleteWebViewCookieFiles();

} // namespace tarovel
