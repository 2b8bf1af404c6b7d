#pragma once

#include <QList>
#include <QWebEngineScript>

namespace tarovel {

// The scripts a service tab's page runs as each document is made, in the
// page's own world, in the main frame only, on every origin: first the one
// that delays the revocation of blob addresses, then the one that keeps the
// chat services on the system's theme.
QList<QWebEngineScript> workspacePageScripts();

} // namespace tarovel
