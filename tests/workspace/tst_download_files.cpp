/*
 * Exercises the helpers that turn a download into a file on disk: building a name, choosing a MIME
 * type, decoding a data address and saving the bytes under a name that is still free. The first
 * four of these subjects are table driven: a slot ending in _data fills rows, and Qt Test runs the
 * slot of the same name once per row, which fetches its columns by name. The tests that touch the
 * disk each make their own temporary folder, so no run sees files left by another.
 */
#include "client/workspace/download_files.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/xattr.h>

using namespace tarovel;

class TestDownloadFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fileNames_data()
    {
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("suggestion");
        QTest::addColumn<QString>("disposition");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        // A default QString is null, and fileNames() passes a null disposition or url on as
        // std::nullopt. These cells therefore mean "not given" rather than "given but empty".
        const QString none;
        QTest::newRow("suggestion") << "application/pdf" << "report.pdf" << none << none << "report.pdf";
        QTest::newRow("suggestion gets the type's extension") << "image/PNG; q=1" << "chart" << none << none << "chart.png";
        // The outer spaces are trimmed, and each of the ten characters between the letters, the
        // tab included, becomes one underscore.
        QTest::newRow("unsafe characters") << none << " a/b\\c:d*e?f<g>h|i\"j\tk.txt " << none << none
                                           << "a_b_c_d_e_f_g_h_i_j_k.txt";
        // A suggestion of spaces alone counts as none, so the name comes from the disposition. The
        // parameter after the quoted name must not leak into it.
        QTest::newRow("quoted disposition") << none << "  " << R"(attachment; filename="notes.md"; size=3)" << none
                                            << "notes.md";
        QTest::newRow("extended disposition, Persian")
            << none << none << "attachment; filename*=UTF-8''%DA%AF%D8%B2%D8%A7%D8%B1%D8%B4.pdf" << none << "گزارش.pdf";
        // A lone FF byte is not valid UTF-8, so the text stays as it was sent, escape included,
        // instead of gaining a replacement character.
        QTest::newRow("disposition that does not decode") << none << none << "attachment; filename=a%FF.txt" << none
                                                           << "a%FF.txt";
        // The query is cut off before the name is taken, and the two escapes decode to one Persian
        // letter.
        QTest::newRow("last path segment") << none << none << none << "https://f.tarovel.example/files/%D9%81.csv?x=1"
                                           << "ف.csv";
        // The star stands for thirteen digits, which fileNames() matches by pattern because they
        // differ from run to run.
        QTest::newRow("no segment in a data address") << "image/png" << none << none << "data:image/png;base64,AA"
                                                       << "tarovel-*.png";
        QTest::newRow("nothing at all") << none << none << none << "https://f.tarovel.example/" << "tarovel-*";
        // The slash turns into an underscore, and a name made of nothing else falls back to the
        // generated one.
        QTest::newRow("only an underscore") << none << "/" << none << none << "tarovel-*";
        // 134 characters go in and 120 come out: 116 letters and the four characters of ".txt", so
        // the extension survives the cut.
        QTest::newRow("long names keep their end") << none << QString(130, u'a') + ".txt" << none << none
                                                   << QString(116, u'a') + ".txt";
    }

    void fileNames()
    {
        QFETCH(QString, mime);
        QFETCH(QString, suggestion);
        QFETCH(QString, disposition);
        QFETCH(QString, url);
        QFETCH(QString, name);
        const QString built
            = buildDownloadFileName(mime, suggestion, disposition.isNull() ? std::nullopt : std::optional(disposition),
                                    url.isNull() ? std::nullopt : std::optional(QUrl(url)));
        // escape() turns the star into \*, which is then swapped for the digit class, while the
        // other punctuation stays literal: "tarovel-*.png" becomes tarovel\-[0-9]{13}\.png.
        // Anchoring the pattern makes extra text before or after the name fail.
        if (name.contains(u'*')) {
            const QString pattern = QRegularExpression::escape(name).replace(QStringLiteral("\\*"), QStringLiteral("[0-9]{13}"));
            QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(built).hasMatch(),
                     qPrintable(built));
        } else {
            QCOMPARE(built, name);
        }
    }

    void longNamesNeverSplitALetter()
    {
        // An emoji is two UTF-16 units; cutting between them would leave half of it.
        const QString name = QString(10, u'a') + QStringLiteral("😀") + QString(115, u'b') + QStringLiteral(".txt");
        const QString built = buildDownloadFileName({}, name);
        // The name has 10 + 2 + 115 + 4 = 131 units. Keeping exactly the last 120 would drop ten
        // letters and the first half of the emoji, so the result may be shorter than the limit.
        QVERIFY(built.size() <= kDownloadNameLength);
        QVERIFY(!built.front().isLowSurrogate());
        QVERIFY(built.endsWith(QStringLiteral(".txt")));
    }

    void mimeTypes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("declared");
        QTest::addColumn<QString>("mime");
        // The declared type beats the extension once its parameters are cut, its spaces trimmed
        // and its letters lowered.
        QTest::newRow("declared wins") << "a.pdf" << " Text/CSV ; charset=utf-8" << "text/csv";
        // The generic type is treated as no declaration, so the extension decides, whatever its
        // case.
        QTest::newRow("octet stream says nothing") << "a.PNG" << "application/octet-stream" << "image/png";
        QTest::newRow("jpeg") << "photo.jpeg" << "" << "image/jpeg";
        QTest::newRow("jpg") << "photo.jpg" << "" << "image/jpeg";
        QTest::newRow("unknown extension") << "a.xyz" << "" << "application/octet-stream";
        QTest::newRow("a leading dot is no extension") << ".png" << "" << "application/octet-stream";
    }

    void mimeTypes()
    {
        QFETCH(QString, name);
        QFETCH(QString, declared);
        QFETCH(QString, mime);
        QCOMPARE(mimeTypeForFileName(name, declared), mime);
    }

    void dataUris_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("mime");
        QTest::newRow("base64") << "data:image/PNG;base64,iVBORw==" << true << QByteArray("\x89PNG", 4) << "image/png";
        QTest::newRow("percent") << "data:text/csv;charset=utf-8,a%2Cb%0A" << true << QByteArray("a,b\n") << "text/csv";
        QTest::newRow("no type") << "data:,hello" << true << QByteArray("hello") << "text/plain";
        // Qt's default base64 decoding skips characters outside the alphabet and would give empty
        // bytes here, so the decoder has to check for them itself.
        QTest::newRow("bad base64") << "data:image/png;base64,@@@" << false << QByteArray() << "";
        QTest::newRow("no comma") << "data:image/png;base64" << false << QByteArray() << "";
        QTest::newRow("not data") << "blob:https://a/1" << false << QByteArray() << "";
    }

    void dataUris()
    {
        QFETCH(QString, uri);
        QFETCH(bool, valid);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, mime);
        const std::optional<DataUri> decoded = decodeDataUri(uri);
        // A failed QCOMPARE leaves the slot, so the dereferences below are reached only when there
        // is a value.
        QCOMPARE(decoded.has_value(), valid);
        if (valid) {
            QCOMPARE(decoded->bytes, bytes);
            QCOMPARE(decoded->mimeType, mime);
        }
    }

    void savesUnderAFreeName_data()
    {
        QTest::addColumn<QString>("name");
        // The names expected from saving the same name again and again; the length of the list
        // sets how many saves are made.
        QTest::addColumn<QStringList>("saved");
        QTest::addColumn<bool>("openable");
        QTest::newRow("counter before the extension") << "a.pdf" << QStringList{"a.pdf", "a (1).pdf", "a (2).pdf"} << true;
        QTest::newRow("without extension") << "notes" << QStringList{"notes", "notes (1)"} << false;
        // Windows device names get an underscore in front, with or without an extension and in
        // either case. "console" only begins like one and stays.
        QTest::newRow("reserved name") << "CON.txt" << QStringList{"_CON.txt"} << true;
        QTest::newRow("reserved name without extension") << "lpt1" << QStringList{"_lpt1"} << false;
        QTest::newRow("not reserved") << "console.txt" << QStringList{"console.txt"} << true;
        // Nothing is left once dots and spaces are trimmed, so a fixed name steps in.
        QTest::newRow("dots and spaces only") << " . .. " << QStringList{"file"} << false;
        QTest::newRow("trailing dots go") << "a.txt.. " << QStringList{"a.txt"} << true;
        QTest::newRow("no opening for other types") << "tool.exe" << QStringList{"tool.exe"} << false;
    }

    void savesUnderAFreeName()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, saved);
        QFETCH(bool, openable);
        QTemporaryDir dir;
        // Neither level of this path exists yet, so the first save also has to create the folders.
        const QString folder = dir.filePath(QStringLiteral("Downloads/Tarovel"));
        for (int i = 0; i < saved.size(); ++i) {
            // Each save writes its own index, so a file overwritten by a later save would show the
            // wrong digit.
            const QByteArray bytes = QByteArray::number(i);
            const SavedDownload result = saveDownload(folder, name, bytes);
            QCOMPARE(QFileInfo(result.path).fileName(), saved.at(i));
            QCOMPARE(result.openPath, openable ? result.path : QString());
            QFile file(result.path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), bytes);
        }
        // The first file still holds what was saved first.
        QFile first(QDir(folder).filePath(saved.first()));
        QVERIFY(first.open(QIODevice::ReadOnly));
        QCOMPARE(first.readAll(), QByteArray("0"));
    }

    void savedFilesRecordTheirOrigin()
    {
        QTemporaryDir dir;
        const QUrl source(QStringLiteral("https://files.tarovel.example/a.pdf"));
        const SavedDownload saved = saveDownload(dir.path(), QStringLiteral("a.pdf"), "x", source);
        char value[256] = {};
        // The attribute comes back without a terminating zero, so the returned size gives its
        // length. errno is read straight after, before another call can change it.
        const ssize_t size = getxattr(QFile::encodeName(saved.path).constData(), "user.xdg.origin.url", value, sizeof value);
        if (size < 0 && errno == ENOTSUP)
            QSKIP("this file system keeps no extended attributes");
        // On any other failure the size is -1, which makes QByteArray measure the zeroed buffer as
        // empty, and the comparison fails.
        QCOMPARE(QByteArray(value, int(size)), source.toEncoded());
        // No stray second file beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    }

    void unwritableFolderFails()
    {
        QTemporaryDir dir;
        // A plain file stands where the folder should be. Unlike removed permissions, this also
        // stops a user with full rights, such as root in a container.
        QFile blocker(dir.filePath(QStringLiteral("Tarovel")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, saveDownload(blocker.fileName(), QStringLiteral("a.txt"), "x"));
    }
};

QTEST_GUILESS_MAIN(TestDownloadFiles)
#include "tst_download_files.moc"
