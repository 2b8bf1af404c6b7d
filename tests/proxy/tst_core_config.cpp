/*
 * Checks the core configuration that buildCoreConfig writes for a share link. A link goes through
 * buildOutbound, and the outbound it gives goes into buildCoreConfig with a local port and the
 * panel's domain. One test compares the resulting bytes with a full expected text, another pipes
 * them into an installed v2ray and looks at its exit. A further test ties the built-in panel
 * domain to the host of the configured API address.
 */
#include "client/build_config.h"
#include "client/proxy/core_config.h"
#include "client/proxy/proxy_link.h"
#include "tests/support/skip_or_fail.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QUrl>

using namespace tarovel;

namespace {

const QString kV2ray = QStringLiteral("/usr/bin/v2ray");

QString vmessLink(const QJsonObject &json)
{
    // The payload is compact JSON in standard Base64 with its padding kept.
    return QStringLiteral("vmess://") + QString::fromLatin1(QJsonDocument(json).toJson(QJsonDocument::Compact).toBase64());
}

} // namespace

class TestCoreConfig : public QObject
{
    Q_OBJECT

private slots:
    void wholeText();
    void builtInDomainHoldsTheApiHost();
    void coreAcceptsTheText_data();
    void coreAcceptsTheText();
};

// The comparison is by bytes, so key order counts as well as content. The link gives no path,
// security or encryption, and these come out as "/", "none" and "none". The core takes the first
// routing rule that matches, so the domain rule has to stand before the one that sends all tcp and
// udp out directly.
void TestCoreConfig::wholeText()
{
    const OrderedJsonObject outbound = buildOutbound(QStringLiteral("vless://uuid@h.example:443?type=ws&host=h.example"));

    QCOMPARE(buildCoreConfig(outbound, 10808, QStringLiteral("tarovel.example")),
             QByteArray(R"({"log":{"loglevel":"warning"},)"
                        R"("inbounds":[{"listen":"127.0.0.1","port":10808,"protocol":"http","settings":{}}],)"
                        R"("outbounds":[{"protocol":"vless","settings":{"vnext":[{"address":"h.example","port":443,)"
                        R"("users":[{"id":"uuid","encryption":"none"}]}]},"streamSettings":{"network":"ws",)"
                        R"("security":"none","wsSettings":{"path":"/","headers":{"Host":"h.example"}}},"tag":"proxy"},)"
                        R"({"protocol":"freedom","tag":"direct"}],)"
                        R"("routing":{"domainStrategy":"AsIs","rules":[)"
                        R"({"type":"field","domain":["domain:tarovel.example"],"outboundTag":"proxy"},)"
                        R"({"type":"field","network":"tcp,udp","outboundTag":"direct"}]}})"));
}

// The rule for the panel's domain is what sends the client's own requests
// through the tunnel; a domain that does not hold the API host would leave
// them direct without any error.
void TestCoreConfig::builtInDomainHoldsTheApiHost()
{
    const QString domain = builtInPanelDomain();
    const QString host = QUrl(QStringLiteral(TAROVEL_API_BASE_URL)).host();

    QVERIFY(!domain.isEmpty());
    // The added dot keeps a mere text suffix from passing: for example.org, api.example.org holds
    // but badexample.org does not.
    QVERIFY2(host == domain || host.endsWith(u'.' + domain), qPrintable(host + u' ' + domain));
    // No domain is passed here, so the rule found must come from the built-in one.
    QVERIFY(buildCoreConfig(OrderedJsonObject(), 1).contains(("\"domain:" + domain + '"').toUtf8()));
}

void TestCoreConfig::coreAcceptsTheText_data()
{
    QTest::addColumn<QString>("link");

    QTest::newRow("vless over tcp")
        << QStringLiteral("vless://0b5a1a3e-4c1d-4f7e-9a51-2f6f0c3d9e11@127.0.0.1:10443?type=tcp&host=h.example");
    QTest::newRow("vmess over ws with tls")
        << vmessLink(QJsonObject{{"add", "127.0.0.1"},
                                 {"port", "10444"},
                                 {"id", "0b5a1a3e-4c1d-4f7e-9a51-2f6f0c3d9e11"},
                                 {"aid", "0"},
                                 {"net", "ws"},
                                 {"host", "h.example"},
                                 {"path", "/ws"},
                                 {"tls", "tls"},
                                 {"alpn", "h2,http/1.1"}});
}

// The machine's v2ray stands in for the core in tests; it must take the text
// as the client writes it.
void TestCoreConfig::coreAcceptsTheText()
{
    QFETCH(QString, link);
    if (!QFileInfo::exists(kV2ray))
        TAROVEL_SKIP_OR_FAIL("v2ray is not installed");

    QProcess core;
    // With -test the core loads the configuration and exits without serving, so nothing has to
    // listen at the addresses in the links.
    core.start(kV2ray, {QStringLiteral("-test"), QStringLiteral("-config"), QStringLiteral("stdin:"),
                        QStringLiteral("-format"), QStringLiteral("json")});
    QVERIFY(core.waitForStarted());
    core.write(buildCoreConfig(buildOutbound(link), 10808, QStringLiteral("tarovel.example")));
    // Closing the channel is the end of input for the core; without it the core would wait for
    // more text until the 20 seconds ran out.
    core.closeWriteChannel();
    QVERIFY(core.waitForFinished(20000));
    QVERIFY2(core.exitStatus() == QProcess::NormalExit && core.exitCode() == 0,
             core.readAllStandardOutput().constData());
}

QTEST_GUILESS_MAIN(TestCoreConfig)
#include "tst_core_config.moc"
