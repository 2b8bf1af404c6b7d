/*
 * With TAROVEL_SAMPLE_SERVICES defined, both functions read their environment variable afresh on
 * each call; otherwise they ignore the environment and answer with an empty list and false.
 */
#include "sample_service_trust.h"

#include "client/build_config.h"

#include <QFile>

namespace tarovel {

#ifdef TAROVEL_SAMPLE_SERVICES

QList<QSslCertificate> sampleServiceRoots()
{
    const QString path = qEnvironmentVariable("TAROVEL_SAMPLE_SERVICE_CA");
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QSslCertificate> roots = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    // One throw-away root, nothing else.
    return roots.size() == 1 ? roots : QList<QSslCertificate>();
}

bool isSampleServiceHost(const QString &host)
{
    QString domain = qEnvironmentVariable("TAROVEL_SAMPLE_SERVICE_DOMAIN").toLower();
    // A leading dot is dropped, so ".panel.test" and "panel.test" configure the same domain.
    if (domain.startsWith(u'.'))
        domain.remove(0, 1);
    if (domain.isEmpty())
        return false;
    const QString name = host.toLower();
    // The joined dot keeps the match on a label boundary: for "panel.test", "a.panel.test" matches
    // and "mypanel.test" does not.
    return name == domain || name.endsWith(u'.' + domain);
}

#else

QList<QSslCertificate> sampleServiceRoots()
{
    return {};
}

bool isSampleServiceHost(const QString &)
{
    return false;
}

#endif

} // namespace tarovel
