// The three forms of the version the client and the Windows resources carry
// are made from one; this checks what the build generated agrees with itself.

#include "client/core/api_client.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using tarovel::ApiClient;

namespace {

QString generated(const QString &name)
{
    // Reads from the tree named by TAROVEL_BUILD_DIR, which the run has to set. A file that can't
    // be opened gives a null string, and the isEmpty check in the test turns that into a failure.
    QFile file(qEnvironmentVariable("TAROVEL_BUILD_DIR") + QStringLiteral("/generated/host/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString captured(const QString &text, const QString &pattern)
{
    // Without a match, captured(1) is a null string, so a missing entry ends in a failed check
    // further on.
    return QRegularExpression(pattern).match(text).captured(1);
}

} // namespace

class TestVersion : public QObject
{
    Q_OBJECT

private slots:
    void theThreeFormsComeFromOneVersion()
    {
        const QString app = ApiClient::appVersion;
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(app).hasMatch(), qPrintable(app));

        const QString manifest = generated(QStringLiteral("TarovelPanel.manifest"));
        const QString header = generated(QStringLiteral("version.h"));
        QVERIFY2(!manifest.isEmpty() && !header.isEmpty(), "the generated resources are missing");

        // For an app version A.B.C and build N, the manifest must say A.B.C.N, the header's number
        // list A, B, C, N and its text A.B.C+N. N is read from the manifest and the other forms
        // are held against it.
        const QString fileVersion = captured(manifest, QStringLiteral("assemblyIdentity[^>]*version=\"([^\"]+)\""));
        const QString build = captured(fileVersion, QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.(\\d+)$"));
        QVERIFY2(!build.isEmpty(), qPrintable(fileVersion));
        QCOMPARE(fileVersion, app + QLatin1Char('.') + build);

        const QString commas = captured(header, QStringLiteral("TAROVEL_FILE_VERSION_COMMAS ([0-9, ]+)\\n"));
        QCOMPARE(commas.split(QStringLiteral(", ")).join(QLatin1Char('.')), fileVersion);
        QCOMPARE(captured(header, QStringLiteral("TAROVEL_VERSION_TEXT \"([^\"]+)\"")), app + QLatin1Char('+') + build);
    }
};

QTEST_GUILESS_MAIN(TestVersion)
#include "tst_version.moc"
