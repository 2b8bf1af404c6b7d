#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QStringList>

namespace testsupport {

// Throw-away certificates for the TLS tests, made fresh in memory with OpenSSL.
// EC P-256 keys, SHA-256 signatures, valid from one day ago to 30 days ahead.
// Failures throw std::runtime_error with OpenSSL's reason.
struct TestCa
{
    QSslCertificate cert;
    QSslKey key;
};

struct TestLeaf
{
    QSslCertificate cert;
    QSslKey key;
};

// Self-signed root: CA:TRUE, keyCertSign and cRLSign.
TestCa makeTestCa(const QString &commonName = QStringLiteral("Tarovel Test CA"));
// A CA signed by issuer, for chains of root, intermediate and leaf.
TestCa makeIntermediateCa(const TestCa &issuer, const QString &commonName = QStringLiteral("Tarovel Test Intermediate"));
// A server certificate signed by ca, for serverAuth. subjectAltNames are
// OpenSSL's notation ("IP:127.0.0.1", "DNS:localhost").
TestLeaf makeLeaf(const TestCa &ca, const QString &commonName = QStringLiteral("127.0.0.1"),
                  const QStringList &subjectAltNames = {QStringLiteral("IP:127.0.0.1"), QStringLiteral("DNS:localhost")});

} // namespace testsupport
