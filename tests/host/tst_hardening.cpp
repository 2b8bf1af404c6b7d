/*
 * Checks that hardenProcess() removes a list of environment variables that steer the web engine,
 * and that it leaves the sandbox switch in place for root alone.
 */
#include "host/platform/hardening.h"

#include <QTest>

#include <unistd.h>

class TestHardening : public QObject
{
    Q_OBJECT

private slots:
    // Every way to hand the web engine options from outside is gone before it starts.
    void clearsInjectionPoints_data()
    {
        QTest::addColumn<QByteArray>("name");
        for (const char *name :
             {"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER",
              "WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", "WEBVIEW2_USER_DATA_FOLDER", "WEBVIEW2_PIPE_FOR_SCRIPT_DEBUGGER",
              "WEBVIEW2_WAIT_FOR_SCRIPT_DEBUGGER", "QTWEBENGINE_CHROMIUM_FLAGS", "QTWEBENGINE_REMOTE_DEBUGGING",
              "QTWEBENGINEPROCESS_PATH"})
            QTest::newRow(name) << QByteArray(name);
    }

    void clearsInjectionPoints()
    {
        QFETCH(QByteArray, name);
        // Set first, because a variable that was never there would pass the check below even if
        // nothing had been cleared.
        qputenv(name.constData(), "--remote-debugging-port=9222");
        host::hardenProcess();
        QVERIFY(!qEnvironmentVariableIsSet(name.constData()));
    }

    void sandboxSwitchOnlyForRoot()
    {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        host::hardenProcess();
        // Expects the variable to survive exactly when the effective user is root.
        QCOMPARE(qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"), geteuid() == 0);
        // As root it is still set here and would otherwise stay for the rest of the process.
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    }
};

QTEST_GUILESS_MAIN(TestHardening)
#include "tst_hardening.moc"
