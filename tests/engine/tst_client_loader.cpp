/*
 * Checks two ways in which loading the client library fails: the folder holds no such file, or the
 * file is no library. Each time load() must return false, log a critical message and leave a text
 * in errorString().
 */
#include "engine/client_loader.h"
#include "engine/local_messenger.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using engine::ClientLoader;

class TestClientLoader : public QObject
{
    Q_OBJECT

private slots:
    void missingLibrary();
    void notALibrary();
};

void TestClientLoader::missingLibrary()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    engine::LocalMessenger messenger;
    ClientLoader loader;
    // Has to be registered before load(); the test also fails if the message never comes.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("client library not found")));
    QVERIFY(!loader.load(dir.path(), messenger.clientEnd(), nullptr));
    QVERIFY(loader.errorString().contains(ClientLoader::libraryFileName()));
}

void TestClientLoader::notALibrary()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The expected file name gets the loader past its "not found" case.
    QFile file(dir.filePath(ClientLoader::libraryFileName()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a shared object");
    // Writes the buffered text to disk before the loader opens the file.
    file.close();

    engine::LocalMessenger messenger;
    ClientLoader loader;
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("cannot load the client library")));
    QVERIFY(!loader.load(dir.path(), messenger.clientEnd(), nullptr));
    QVERIFY(!loader.errorString().isEmpty());
}

QTEST_GUILESS_MAIN(TestClientLoader)
#include "tst_client_loader.moc"
