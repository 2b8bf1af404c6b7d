/*
 * Gives tests a web page that trusts one extra root, and turns its asynchronous loads and scripts
 * into blocking calls that run the event loop until an answer or a timeout. The trust handler has
 * to be connected before the first load it should cover.
 */
#include "web_test_page.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace testsupport {

void trustOnly(QWebEnginePage &page, const QSslCertificate &root)
{
    QObject::connect(&page, &QWebEnginePage::certificateError, &page, [root](const QWebEngineCertificateError &error) {
        QWebEngineCertificateError answer = error;
        const QList<QSslCertificate> chain = answer.certificateChain();
        if (!chain.isEmpty() && chain.last() == root)
            answer.acceptCertificate();
        else
            answer.rejectCertificate();
    });
}

bool loadAndWait(QWebEnginePage &page, const QUrl &url, int timeoutMs)
{
    QSignalSpy finished(&page, &QWebEnginePage::loadFinished);
    page.load(url);
    if (!finished.wait(timeoutMs) && finished.isEmpty())
        return false;
    return finished.first().first().toBool();
}

std::optional<QVariant> runScript(QWebEnginePage &page, const QString &script, int timeoutMs)
{
    // The callback shares ownership because it may still run after a timeout has ended this
    // function.
    auto result = std::make_shared<std::optional<QVariant>>();
    page.runJavaScript(script, QWebEngineScript::MainWorld, [result](const QVariant &value) { *result = value; });
    if (!QTest::qWaitFor([&result] { return result->has_value(); }, timeoutMs))
        return std::nullopt;
    return **result;
}

} // namespace testsupport
