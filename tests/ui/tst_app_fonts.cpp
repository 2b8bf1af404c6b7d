#include "client/ui/app_fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QTest>

using namespace tarovel;

class TestAppFonts : public QObject
{
    Q_OBJECT

private slots:
    // Fails when the build ran without scripts/setup having fetched the fonts.
    void everyFaceIsEmbedded_data()
    {
        QTest::addColumn<QString>("face");
        for (const char *face : {"Thin", "ExtraLight", "Light", "Regular", "Medium", "SemiBold", "Bold", "ExtraBold", "Black"})
            QTest::newRow(face) << QString::fromLatin1(face);
    }

    void everyFaceIsEmbedded()
    {
        QFETCH(QString, face);
        QVERIFY2(QFile::exists(QStringLiteral(":/fonts/Vazirmatn-%1.ttf").arg(face)),
                 "run scripts/setup to fetch the Vazirmatn fonts, then build again");
    }

    void registersOneFamilyWithEveryWeight()
    {
        // Each static face also registers a legacy family of its own ("Vazirmatn Thin");
        // what matters is that the one family resolves every weight.
        QVERIFY(registerAppFonts().contains(QString::fromLatin1(kAppFontFamily)));
        const QString family = QString::fromLatin1(kAppFontFamily);
        for (int weight = 100; weight <= 900; weight += 100) {
            QFont font(family);
            font.setWeight(QFont::Weight(weight));
            const QFontInfo info(font);
            QCOMPARE(info.family(), family);
            QCOMPARE(info.weight(), weight);
        }
    }
};

QTEST_MAIN(TestAppFonts)
#include "tst_app_fonts.moc"
