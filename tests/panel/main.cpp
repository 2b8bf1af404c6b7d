// tarovel-test-panel: the sample panel API on 127.0.0.1, for scripts/run and for people.

#include "tests/support/sample_panel.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTcpServer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarovel-test-panel"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Serves the sample panel API over plain HTTP on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (default %1).")
                                                                    .arg(testsupport::SamplePanel::kDefaultPort),
                                        QStringLiteral("N"));
    parser.addOption(portOption);
    parser.process(app);

    quint16 port = testsupport::SamplePanel::kDefaultPort;
    if (parser.isSet(portOption)) {
        bool ok = false;
        const uint value = parser.value(portOption).toUInt(&ok);
        if (!ok || value == 0 || value > 65535) {
            std::fprintf(stderr, "invalid port \"%s\": expected a number from 1 to 65535\n",
                         qPrintable(parser.value(portOption)));
            return 1;
        }
        port = quint16(value);
    }

    testsupport::SamplePanel panel;
    if (!panel.listen(port)) {
        std::fprintf(stderr, "port %u is already in use\n", unsigned(port));
        return 2;
    }
    // One line per request, without bodies or secret headers: those carry codes and tokens.
    QObject::connect(&panel.server(), &testsupport::TestPanelServer::requestReceived, &app,
                     [](const testsupport::RecordedRequest &request) {
                         std::fprintf(stdout, "%s %s  [%s]\n", request.method.constData(), qPrintable(request.path),
                                      request.rawHeader("user-agent").constData());
                         std::fflush(stdout);
                     });
    // The listening line comes first: scripts and tests wait for it.
    std::fprintf(stdout, "test panel listening on %s\n", qPrintable(panel.server().baseUrl()));
    std::fprintf(stdout, "sign in with code %s or password \"%s\"; sample accounts:\n",
                 testsupport::SamplePanel::kValidCode, testsupport::SamplePanel::kValidPassword);
    for (const testsupport::SamplePanel::SampleAccount &account : testsupport::SamplePanel::sampleAccounts())
        std::fprintf(stdout, "  %-12s %s\n", qPrintable(account.phone), qPrintable(account.shows));
    std::fflush(stdout);
    return app.exec();
}
