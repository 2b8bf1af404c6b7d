#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;

namespace tarovel {

class ApiClient;
class WorkspaceController;

// Opens one of the user's subscriptions, by id, in the workspace, and says in
// a snack bar of the context's window why it could not. While one run is on
// its way, further calls return at once.
QCoro::Task<> openSubscriptionInWorkspace(QWidget *context, QString subscriptionId, QString path = QStringLiteral("/"));
QCoro::Task<> openSubscriptionInWorkspace(QWidget *context, ApiClient &api, WorkspaceController &controller,
                                          QString subscriptionId, QString path = QStringLiteral("/"));

} // namespace tarovel
