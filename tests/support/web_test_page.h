#pragma once

#include <QSslCertificate>
#include <QString>
#include <QVariant>

#include <optional>

class QWebEnginePage;

namespace testsupport {

// Certificate errors of the page are accepted only for chains that end in root.
void trustOnly(QWebEnginePage &page, const QSslCertificate &root);

// Loads the address and waits for the load to end; false when it failed or never ended.
bool loadAndWait(QWebEnginePage &page, const QUrl &url, int timeoutMs = 60000);

// The value of a script run in the page's own world; none when it never answered.
std::optional<QVariant> runScript(QWebEnginePage &page, const QString &script, int timeoutMs = 60000);

} // namespace testsupport
