#include "client/workspace/web_engine_flags.h"
#include "tests/support/web_test_main.h"

#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace tarovel;

namespace {

constexpr int kLoadTimeoutMs = 60000;

// The background of a white page with a grey box on it, as the engine draws
// it; the box shows the page has been drawn at all.
QColor pageBackground()
{
    QWebEngineView view;
    view.resize(300, 200);
    view.show();
    QSignalSpy loaded(view.page(), &QWebEnginePage::loadFinished);
    view.setHtml(QStringLiteral("<html><body style=\"margin:0;background:#ffffff\">"
                                "<div style=\"width:100px;height:100px;background:#808080\"></div></body></html>"));
    if (!loaded.wait(kLoadTimeoutMs))
        return {};
    QColor background;
    // The first frames come some time after the load ends.
    QTest::qWaitFor([&] {
        const QImage image = view.grab().toImage();
        background = image.pixelColor(image.width() - 10, image.height() - 10);
        return image.pixelColor(50, 50) != background;
    }, kLoadTimeoutMs);
    return background;
}

} // namespace

class TestWebEngineFlags : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void flagsFollowTheTheme()
    {
        QCOMPARE(webEngineFlags(true), QByteArray("--blink-settings=forceDarkModeEnabled=true"));
        QVERIFY(webEngineFlags(false).isEmpty());
    }

    // The process's engine started dark (see main): a light page is drawn dark.
    void aDarkStartDarkensLightPages()
    {
        const QColor background = pageBackground();
        QVERIFY2(background.isValid() && background.lightness() < 128, qPrintable(background.name()));
        // Too late now: the engine runs.
        QVERIFY(!prepareWebEngineStart(false));
    }
};

// The engine starts dark in this program.
TAROVEL_WEB_TEST_MAIN_WITH(TestWebEngineFlags, [] { return prepareWebEngineStart(true); })

#include "tst_web_engine_flags.moc"
