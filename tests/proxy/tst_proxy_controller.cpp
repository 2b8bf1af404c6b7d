#include "client/core/api_error.h"
#include "client/core/settings_store.h"
#include "client/proxy/proxy_choice.h"
#include "client/proxy/proxy_controller.h"
#include "tests/support/await_task.h"
#include "tests/support/client_fixture.h"

#include <QTest>

#include <optional>

using namespace tarovel;
using testsupport::ClientFixture;

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

const QString kNone = QStringLiteral("<none>");

QString shown(const std::optional<QString> &value)
{
    return value.value_or(kNone);
}

// A controller over the fixture's store, recording busy at every notification.
struct Controller
{
    ClientFixture client;
    ProxyController proxy{*client.api, *client.settings};
    QList<bool> busyAtChange;

    Controller()
    {
        QObject::connect(&proxy, &ProxyController::changed, &proxy, [this] { busyAtChange << proxy.busy(); });
    }

    void store(const QString &key, const std::optional<QString> &value)
    {
        if (value)
            client.memory->values.insert(key, *value);
        else
            client.memory->values.remove(key);
    }
    QString stored(const QString &key) const { return client.memory->values.value(key, kNone); }
};

} // namespace

class TestProxyController : public QObject
{
    Q_OBJECT

private slots:
    void startsDirect()
    {
        Controller c;
        QVERIFY(!c.proxy.connected());
        QVERIFY(!c.proxy.busy());
        QCOMPARE(shown(c.proxy.proxyId()), kNone);
        QCOMPARE(shown(c.proxy.error()), kNone);
        QCOMPARE(c.proxy.generation(), 0);
        QCOMPARE(c.proxy.opCounter(), 0);
        QVERIFY(!c.proxy.healthTimerActive());
        QVERIFY(!c.proxy.localProxyPort());
    }

    void disconnectSwitchesOffAndNotifies_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::addColumn<int>("generation");
        QTest::newRow("plain") << false << 0;
        QTest::newRow("with reset") << true << 1;
    }

    void disconnectSwitchesOffAndNotifies()
    {
        QFETCH(bool, reset);
        QFETCH(int, generation);
        Controller c;
        c.store(SettingsKeys::proxyOn, QStringLiteral("1"));
        c.store(SettingsKeys::proxyId, QStringLiteral("srv-1"));
        c.proxy.setApiProxyPort(18090);
        c.client.memory->delayMs = 20;

        testsupport::await(c.proxy.disconnect(reset));
        QCOMPARE(c.busyAtChange, (QList<bool>{true, false}));
        QVERIFY(!c.proxy.busy());
        QVERIFY(!c.proxy.connected());
        QVERIFY(!c.client.api->proxyPort());
        QCOMPARE(c.stored(SettingsKeys::proxyOn), QStringLiteral("0"));
        // Switching off keeps the last server for the next time.
        QCOMPARE(c.stored(SettingsKeys::proxyId), QStringLiteral("srv-1"));
        QCOMPARE(c.client.memory->writes.value(SettingsKeys::proxyId), 0);
        QCOMPARE(c.proxy.generation(), generation);
        QCOMPARE(c.proxy.opCounter(), 1);
    }

    void failedWriteReachesTheCallerAfterBusyClears()
    {
        Controller c;
        c.client.memory->failWrite.insert(SettingsKeys::proxyOn);
        bool thrown = false;
        try {
            testsupport::await(c.proxy.disconnect(true));
        } catch (const LocalError &) {
            thrown = true;
            // Listeners heard the end before the caller heard of the failure.
            QVERIFY(!c.proxy.busy());
            QCOMPARE(c.busyAtChange, (QList<bool>{true, false}));
        }
        QVERIFY(thrown);
        QCOMPARE(c.proxy.generation(), 1);
        QVERIFY(!c.proxy.connected());

        // The controller is not stuck: the next disconnect runs again.
        c.client.memory->failWrite.clear();
        testsupport::await(c.proxy.disconnect());
        QCOMPARE(c.stored(SettingsKeys::proxyOn), QStringLiteral("0"));
        QCOMPARE(c.busyAtChange.size(), 4);
    }

    void disconnectDuringADisconnect()
    {
        Controller c;
        c.client.memory->delayMs = 150;
        auto first = c.proxy.disconnect();
        QVERIFY(c.proxy.busy());
        // Returns at once; only its reset takes effect.
        testsupport::await(c.proxy.disconnect(true), 50);
        QCOMPARE(c.proxy.generation(), 1);
        QCOMPARE(c.proxy.opCounter(), 2);
        QVERIFY(c.proxy.busy());
        testsupport::await(std::move(first));
        QCOMPARE(c.client.memory->writes.value(SettingsKeys::proxyOn), 1);
        QCOMPARE(c.busyAtChange, (QList<bool>{true, false}));
    }

    void restoreRemembersTheSavedServer_data()
    {
        QTest::addColumn<std::optional<QString>>("on");
        QTest::addColumn<std::optional<QString>>("id");
        QTest::addColumn<QString>("proxyId");
        const std::optional<QString> none;
        QTest::newRow("on") << std::optional<QString>("1") << std::optional<QString>("srv-1") << "srv-1";
        QTest::newRow("off") << std::optional<QString>("0") << std::optional<QString>("srv-1") << "srv-1";
        QTest::newRow("never switched") << none << std::optional<QString>("srv-2") << "srv-2";
        QTest::newRow("on without server") << std::optional<QString>("1") << none << kNone;
        QTest::newRow("nothing saved") << none << none << kNone;
    }

    void restoreRemembersTheSavedServer()
    {
        QFETCH(std::optional<QString>, on);
        QFETCH(std::optional<QString>, id);
        QFETCH(QString, proxyId);
        Controller c;
        c.store(SettingsKeys::proxyOn, on);
        c.store(SettingsKeys::proxyId, id);

        testsupport::await(c.proxy.restoreSaved());
        QCOMPARE(shown(c.proxy.proxyId()), proxyId);
        QVERIFY(!c.proxy.connected());
        QVERIFY(!c.proxy.busy());
        QCOMPARE(c.busyAtChange.size(), id ? 1 : 0);
        QVERIFY(c.client.memory->writes.isEmpty());
        QCOMPARE(c.client.server.requests().size(), 0);
    }

    void restoreReadFailurePropagates()
    {
        Controller c;
        c.store(SettingsKeys::proxyId, QStringLiteral("srv-1"));
        c.client.memory->failRead.insert(SettingsKeys::proxyOn);
        bool thrown = false;
        try {
            testsupport::await(c.proxy.restoreSaved());
        } catch (const LocalError &) {
            thrown = true;
        }
        QVERIFY(thrown);
        QCOMPARE(shown(c.proxy.proxyId()), kNone);
    }

    void healthCheckWithoutCoreDoesNothing()
    {
        Controller c;
        testsupport::await(c.proxy.checkHealth());
        QVERIFY(c.busyAtChange.isEmpty());
        QVERIFY(c.client.memory->reads.isEmpty());
        QVERIFY(!c.proxy.localProxyPort());
    }

    void readChoice_data()
    {
        QTest::addColumn<std::optional<QString>>("on");
        QTest::addColumn<bool>("expected");
        QTest::newRow("one") << std::optional<QString>("1") << true;
        QTest::newRow("zero") << std::optional<QString>("0") << false;
        QTest::newRow("true") << std::optional<QString>("true") << false;
        QTest::newRow("padded") << std::optional<QString>(" 1") << false;
        QTest::newRow("empty") << std::optional<QString>("") << false;
        QTest::newRow("absent") << std::optional<QString>() << false;
    }

    void readChoice()
    {
        QFETCH(std::optional<QString>, on);
        QFETCH(bool, expected);
        Controller c;
        c.store(SettingsKeys::proxyOn, on);
        c.store(SettingsKeys::proxyId, QStringLiteral("srv-9"));
        const ProxyChoice choice = testsupport::await(readProxyChoice(*c.client.settings));
        QCOMPARE(choice.on, expected);
        QCOMPARE(shown(choice.proxyId), QStringLiteral("srv-9"));
    }

    void saveChoice_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<std::optional<QString>>("id");
        QTest::addColumn<QString>("storedOn");
        QTest::addColumn<QString>("storedId");
        QTest::newRow("on with server") << true << std::optional<QString>("srv-2") << "1" << "srv-2";
        QTest::newRow("on without server") << true << std::optional<QString>() << "1" << "srv-1";
        QTest::newRow("off keeps the server") << false << std::optional<QString>() << "0" << "srv-1";
        QTest::newRow("off with server") << false << std::optional<QString>("srv-3") << "0" << "srv-3";
    }

    void saveChoice()
    {
        QFETCH(bool, on);
        QFETCH(std::optional<QString>, id);
        QFETCH(QString, storedOn);
        QFETCH(QString, storedId);
        Controller c;
        c.store(SettingsKeys::proxyId, QStringLiteral("srv-1"));
        testsupport::await(saveProxyChoice(*c.client.settings, on, id));
        QCOMPARE(c.stored(SettingsKeys::proxyOn), storedOn);
        QCOMPARE(c.stored(SettingsKeys::proxyId), storedId);
    }

    void saveChoiceFailurePropagates()
    {
        Controller c;
        c.client.memory->failWrite.insert(SettingsKeys::proxyId);
        bool thrown = false;
        try {
            testsupport::await(saveProxyChoice(*c.client.settings, true, QStringLiteral("srv-2")));
        } catch (const LocalError &) {
            thrown = true;
        }
        QVERIFY(thrown);
        // "proxy_on" was written first.
        QCOMPARE(c.stored(SettingsKeys::proxyOn), QStringLiteral("1"));
    }
};

QTEST_MAIN(TestProxyController)
#include "tst_proxy_controller.moc"
