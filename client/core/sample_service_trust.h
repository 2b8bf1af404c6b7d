#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>

namespace tarovel {

// A build for a loopback test panel also reaches the panel's sample service
// site, whose names and throw-away CA scripts/run hands over. Every other
// build answers nothing here, whatever the environment says.

// The sample service site's CA; empty outside such a build.
QList<QSslCertificate> sampleServiceRoots();

// A host of the sample service domain; false outside such a build.
bool isSampleServiceHost(const QString &host);

} // namespace tarovel
