/*
 * Checks which base folder the web profiles get from the environment, what mode a newly created
 * one has, and which cookie files are deleted below it. The functions under test read the process
 * environment, so every test first points the variables into a fresh temporary root and then calls
 * them. init() saves the variables and makes the root, and cleanup() puts both back, so no test
 * sees the folders or settings of another. The deletion tests lay out files under that root, wait
 * for the deletion task and then look at what is left on disk.
 */
#include "client/core/web_profile_paths.h"
#include "client/core/web_view_cookie_files.h"
#include "tests/support/await_task.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace tarovel;

namespace {

// init() and cleanup() both walk this array, and the index ties each saved value to its name. A
// test that changes a further variable must add it here, or the change leaks into the tests that
// follow.
constexpr const char *kTouchedVariables[] = {"LOCALAPPDATA", "XDG_DATA_HOME", "HOME", "TMPDIR"};
// Mode 0700. The execute bit is needed because on a folder it grants entry.
constexpr auto kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// Keeps null and empty apart: QString() removes the variable, while "" leaves it set with no text.
// The data rows rely on this to test both cases.
void setOrUnset(const char *name, const QString &value)
{
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value.toLocal8Bit());
}

// Makes the missing parent folders first, so a test can name a deep path directly. It returns true
// only if the one byte was accepted, which keeps a failed setup from passing as a deleted file
// later.
bool writeFile(const QString &path)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

// Keeps the group and other bits in the result, so comparing it with kOwnerOnly also proves that
// nobody else has access.
QFile::Permissions accessBits(const QString &path)
{
    // Qt reports user bits beside owner bits; the owner/group/other ones are the mode.
    return QFileInfo(path).permissions()
           & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup
              | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
}

} // namespace

class TestWebViewCookieFiles : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so every row
    // starts with its own empty root.
    void init()
    {
        m_saved.clear();
        // qgetenv() gives an empty array for an unset variable too, so the optional records
        // whether it was set at all.
        for (const char *name : kTouchedVariables)
            m_saved.append(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        m_root.emplace();
        QVERIFY(m_root->isValid());
    }

    // Runs after a failed test as well. The variables go back before the root is deleted, so none
    // of them still names a folder inside it.
    void cleanup()
    {
        for (qsizetype i = 0; i < m_saved.size(); ++i) {
            if (m_saved.at(i))
                qputenv(kTouchedVariables[i], *m_saved.at(i));
            else
                qunsetenv(kTouchedVariables[i]);
        }
        m_root.reset();
    }

    // Values are relative to the test's temporary root; a null value unsets the variable.
    void profileFolderFollowsEnvironment_data()
    {
        QTest::addColumn<QString>("localAppData");
        QTest::addColumn<QString>("xdgDataHome");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("expectedBase");

        QTest::newRow("LOCALAPPDATA wins") << "local" << "xdg" << "home" << "local";
        // The variable is set but has no text, and the choice must move on to XDG_DATA_HOME: the
        // expected base is <root>/xdg.
        QTest::newRow("empty LOCALAPPDATA counts as unset") << "" << "xdg" << "home" << "xdg";
        QTest::newRow("XDG_DATA_HOME") << QString() << "xdg" << "home" << "xdg";
        // The "@" keeps the root from being put in front, so the variable really holds
        // "relative/xdg". Being relative it is passed over, and HOME gives
        // <root>/home/.local/share.
        QTest::newRow("relative XDG_DATA_HOME is ignored")
            << QString() << "@relative/xdg" << "home" << "home/.local/share";
        QTest::newRow("home data folder") << QString() << QString() << "home" << "home/.local/share";
        QTest::newRow("no home: temporary folder") << QString() << QString() << QString() << "tmp";
        QTest::newRow("empty home: temporary folder") << QString() << QString() << "" << "tmp";
    }

    void profileFolderFollowsEnvironment()
    {
        QFETCH(QString, localAppData);
        QFETCH(QString, xdgDataHome);
        QFETCH(QString, home);
        QFETCH(QString, expectedBase);

        // "@" marks a value taken literally; an empty value stays empty (set, not unset).
        const auto under = [&](const QString &relative) {
            // Returned untouched so that setOrUnset() still sees the difference between null and
            // empty. filePath() would turn either one into the path of the root itself.
            if (relative.isNull() || relative.isEmpty())
                return relative;
            if (relative.startsWith(u'@'))
                return relative.mid(1);
            return m_root->filePath(relative);
        };
        QVERIFY(QDir().mkpath(m_root->filePath(QStringLiteral("tmp"))));
        // Set for every row, so that the fallback to the temporary folder lands inside the root
        // and has a known path.
        qputenv("TMPDIR", m_root->filePath(QStringLiteral("tmp")).toLocal8Bit());
        setOrUnset("LOCALAPPDATA", under(localAppData));
        setOrUnset("XDG_DATA_HOME", under(xdgDataHome));
        setOrUnset("HOME", under(home));

        const QString base = m_root->filePath(expectedBase);
        QCOMPARE(webViewProfileBase(), base);
        // Both folders hang off the same base and differ by profile: "WebView" for the direct one,
        // "WebViewP" for the proxied one.
        QCOMPARE(webViewProfileFolder(QLatin1String(kDirectProfileName)), base + QStringLiteral("/Tarovel/Panel/WebView"));
        QCOMPARE(webViewStorageFolder(QLatin1String(kProxiedProfileName)),
                 base + QStringLiteral("/Tarovel/Panel/WebViewP/storage"));
    }

    // The web profiles hold sessions: a data folder we create is the user's alone.
    void createdDataFolderIsOwnerOnly()
    {
        const QString home = m_root->filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home));
        // LOCALAPPDATA wins over the other two, so a value left over from the machine would hide
        // the HOME case.
        qunsetenv("LOCALAPPDATA");
        qunsetenv("XDG_DATA_HOME");
        qputenv("HOME", home.toLocal8Bit());

        // This call is what creates the folders, so the mode checks have to come after it. Both
        // new levels are checked, since an open .local would not show in the mode of share.
        QCOMPARE(webViewProfileBase(), home + QStringLiteral("/.local/share"));
        QCOMPARE(accessBits(home + QStringLiteral("/.local")), kOwnerOnly);
        QCOMPARE(accessBits(home + QStringLiteral("/.local/share")), kOwnerOnly);

        const QString xdg = m_root->filePath(QStringLiteral("fresh/xdg"));
        qputenv("XDG_DATA_HOME", xdg.toLocal8Bit());
        QCOMPARE(webViewProfileBase(), xdg);
        QCOMPARE(accessBits(xdg), kOwnerOnly);
    }

    void existingDataFolderKeepsItsMode()
    {
        const QString share = m_root->filePath(QStringLiteral("home/.local/share"));
        QVERIFY(QDir().mkpath(share));
        // Mode 0755, set explicitly because the mode mkpath() gives depends on the umask of the
        // process.
        const auto open = kOwnerOnly | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        QVERIFY(QFile::setPermissions(share, open));
        qunsetenv("LOCALAPPDATA");
        qunsetenv("XDG_DATA_HOME");
        qputenv("HOME", m_root->filePath(QStringLiteral("home")).toLocal8Bit());

        QCOMPARE(webViewProfileBase(), share);
        QCOMPARE(accessBits(share), open);
    }

    // The order is part of the check: direct profile before proxied, EBWebView before storage, and
    // each Cookies file before its journal, which makes 2 x 2 x 2 = 8 paths.
    void cookiePathsInOrder()
    {
        qputenv("LOCALAPPDATA", m_root->path().toLocal8Bit());
        const QString p = m_root->path() + QStringLiteral("/Tarovel/Panel/");
        const QStringList expected = {
            p + "WebView/EBWebView/Default/Network/Cookies",
            p + "WebView/EBWebView/Default/Network/Cookies-journal",
            p + "WebView/storage/Cookies",
            p + "WebView/storage/Cookies-journal",
            p + "WebViewP/EBWebView/Default/Network/Cookies",
            p + "WebViewP/EBWebView/Default/Network/Cookies-journal",
            p + "WebViewP/storage/Cookies",
            p + "WebViewP/storage/Cookies-journal",
        };
        QCOMPARE(webViewCookieFilePaths(), expected);
    }

    // Only one of the eight cookie paths exists here, so the deletion has to pass over seven
    // missing ones. The kept files lie in the same folders as cookie paths and show that it goes
    // by file, not by folder.
    void deletesOnlyExistingCookieFiles()
    {
        qputenv("LOCALAPPDATA", m_root->path().toLocal8Bit());
        const QString p = m_root->path() + QStringLiteral("/Tarovel/Panel/");
        const QString journal = p + QStringLiteral("WebViewP/storage/Cookies-journal");
        const QStringList kept = {
            p + "WebViewP/storage/Preferences",
            p + "WebViewP/EBWebView/Default/Network/Preferences",
            p + "WebView/storage/Preferences",
        };
        QVERIFY(writeFile(journal));
        for (const QString &path : kept)
            QVERIFY(writeFile(path));

        testsupport::await(deleteWebViewCookieFiles());

        QVERIFY(!QFileInfo::exists(journal));
        for (const QString &path : kept)
            QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
    }

    // A "Cookies" entry that cannot go as a file must not stop the files after it.
    void undeletableEntryDoesNotStopTheRest()
    {
        qputenv("LOCALAPPDATA", m_root->path().toLocal8Bit());
        const QStringList paths = webViewCookieFilePaths();
        // Taking the first path matters: all seven others come after it, so stopping at the
        // failure would leave them on disk.
        const QString blocked = paths.first();
        // The path becomes a folder with a file inside, which can be removed neither as a file nor
        // as an empty folder.
        QVERIFY(QDir().mkpath(blocked));
        QVERIFY(writeFile(blocked + QStringLiteral("/inside")));
        for (const QString &path : paths.mid(1))
            QVERIFY(writeFile(path));

        testsupport::await(deleteWebViewCookieFiles());

        QVERIFY(QFileInfo(blocked).isDir());
        QVERIFY(QFileInfo::exists(blocked + QStringLiteral("/inside")));
        for (const QString &path : paths.mid(1))
            QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
    }

    // The base folder does not exist, and the deletion must neither fail nor create it on the way.
    void nothingToDeleteIsFine()
    {
        qputenv("LOCALAPPDATA", m_root->filePath(QStringLiteral("absent")).toLocal8Bit());
        testsupport::await(deleteWebViewCookieFiles());
        QVERIFY(!QFileInfo::exists(m_root->filePath(QStringLiteral("absent"))));
    }

private:
    // One entry per kTouchedVariables item, in the same order; nullopt means the variable was
    // unset.
    QList<std::optional<QByteArray>> m_saved;
    std::optional<QTemporaryDir> m_root;
};

QTEST_GUILESS_MAIN(TestWebViewCookieFiles)
#include "tst_web_view_cookie_files.moc"
