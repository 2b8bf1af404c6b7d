#pragma once

#include <QCoroTask>
#include <QtGlobal>

class QWidget;

namespace tarovel {

class ApiClient;

// Pushes the wallet as a page of its own, titled "کیف پول", over the context's
// window, with the amount written into its field (0 leaves it empty). The
// task ends when that page is closed, so a caller can await it and then
// reload what it shows:
//
//     co_await openWalletPage(this, api, shortfall);
//     if (self) startDetached(self->load(true), ...);
//
// It ends at once when the context has no WindowLayers.
QCoro::Task<> openWalletPage(QWidget *context, ApiClient &api, qint64 amount);

} // namespace tarovel
