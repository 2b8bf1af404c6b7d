#include "client/core/api_client.h"
#include "client/core/open_external_url.h"
#include "client/shell/update_checker.h"
#include "client/shell/update_prompt.h"
#include "client/ui/confirm_dialog.h"
#include "client/ui/kit_label.h"
#include "client/ui/panel_button.h"
#include "client/ui/window_layers.h"
#include "client/workspace/workspace_controller.h"
#include "tests/support/await_task.h"
#include "tests/support/client_fixture.h"
#include "tests/support/huge_texts.h"
#include "tests/support/screens.h"
#include "tests/support/stall_watch.h"
#include "tests/support/stand_in_page.h"
#include "tests/support/ui_test_setup.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>
#include <optional>

using namespace tarovel;
using testsupport::ClientFixture;
using testsupport::ScriptedAnswer;
using testsupport::StandInPage;

namespace {

const QString kNone = QStringLiteral("<none>");
constexpr int kEnterWaitMs = 350;
constexpr int kWaitMs = 5000;

QString shown(const std::optional<QString> &value)
{
    return value.value_or(kNone);
}

// A window with its layers, a shell as the first route, the checker of one
// run and a workspace of its own.
struct PromptWindow
{
    ClientFixture client;
    UpdateChecker checker{*client.api};
    WorkspaceController workspace;
    QWidget top;
    WindowLayers *layers;
    // Stands for the home shell.
    StandInPage *shell;
    UpdatePrompt *prompt;
    QList<QUrl> opened;

    explicit PromptWindow(const QByteArray &answer = R"({"latest":"1.3"})")
    {
        client.server.on("GET", "/version", ScriptedAnswer::json(200, answer));
        top.resize(900, 640);
        layers = new WindowLayers(&top);
        shell = new StandInPage;
        layers->pushPage(shell);
        prompt = new UpdatePrompt(checker, workspace, shell);
        top.show();
    }

    ConfirmDialog *dialog() const { return qobject_cast<ConfirmDialog *>(layers->currentRoute()); }
    bool dialogShown() const
    {
        return QTest::qWaitFor([this] { return dialog() != nullptr; }, kWaitMs);
    }

    // The download page opens into `opened` instead of a browser.
    void recordLaunches()
    {
        setUrlLauncherForTesting([this](const QUrl &url) {
            opened << url;
            return true;
        });
    }

    // The check has ended and whatever it scheduled has had its frame.
    bool checkEnded()
    {
        const bool done = QTest::qWaitFor([this] { return checker.isDone(); }, kWaitMs);
        QTest::qWait(20);
        return done;
    }

    // The check ended while the workspace covered the shell; uncovered now,
    // the dialog waits for the next frame.
    bool scheduledOnceUncovered()
    {
        workspace.beginSession({QStringLiteral("sub-1")});
        prompt->checkForUpdate();
        if (!checkEnded())
            return false;
        workspace.hideWorkspace();
        prompt->maybePrompt();
        return prompt->isScheduled() && !dialog();
    }
};

} // namespace

class TestUpdateChecker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        testsupport::setUpPersianApplication();
    }

    void cleanup()
    {
        setUrlLauncherForTesting(nullptr);
        testsupport::resetTheme();
    }

    void versionPattern_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matches");
        QTest::newRow("two groups") << "1.3" << true;
        QTest::newRow("three groups") << "1.2.10" << true;
        QTest::newRow("leading zeros") << "01.02.05" << true;
        QTest::newRow("four-digit groups") << "2024.1.9999" << true;
        QTest::newRow("one group") << "2" << false;
        QTest::newRow("four groups") << "1.2.4.9" << false;
        QTest::newRow("five-digit group") << "1.20000" << false;
        QTest::newRow("suffix") << "1.2.4-beta" << false;
        QTest::newRow("build metadata") << "1.2.5+7" << false;
        QTest::newRow("trailing newline") << "1.3\n" << false;
        QTest::newRow("leading space") << " 1.3" << false;
        QTest::newRow("empty group") << "1..3" << false;
        QTest::newRow("Persian digits") << QStringLiteral("۱.۳") << false;
        QTest::newRow("Arabic-Indic digits") << QStringLiteral("١.٣") << false;
        QTest::newRow("empty") << "" << false;
    }

    void versionPattern()
    {
        QFETCH(QString, text);
        QFETCH(bool, matches);
        QCOMPARE(UpdateChecker::matchesVersionPattern(text), matches);
    }

    void newerThanOwnVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("newer");
        QTest::newRow("minor ahead") << "1.3" << true;
        QTest::newRow("the same") << "1.2.4" << false;
        QTest::newRow("patch 10 is above 4") << "1.2.10" << true;
        QTest::newRow("leading zeros read as numbers") << "01.02.05" << true;
        QTest::newRow("a fourth part is not compared") << "1.2.4.9" << false;
        QTest::newRow("older patch") << "1.2.3" << false;
        QTest::newRow("older minor, higher patch") << "1.1.99" << false;
        QTest::newRow("major ahead") << "2" << true;
        QTest::newRow("missing patch counts 0") << "1.2" << false;
        QTest::newRow("build metadata dropped") << "1.2.4+99" << false;
        QTest::newRow("newer with metadata") << "1.2.5+1" << true;
        QTest::newRow("parts trimmed") << " 1 . 2 . 5 " << true;
        QTest::newRow("unreadable part counts 0") << "1.2.4-beta" << false;
        QTest::newRow("unreadable leading part") << "x.9" << false;
    }

    void newerThanOwnVersion()
    {
        QFETCH(QString, version);
        QFETCH(bool, newer);
        QCOMPARE(UpdateChecker::isNewerVersion(version, ApiClient::appVersion), newer);
    }

    void downloadPage_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("page");
        QTest::newRow("https") << "https://panel.example/api/app" << "https://panel.example/app";
        QTest::newRow("https default port dropped") << "https://panel.example:443/api/app" << "https://panel.example/app";
        QTest::newRow("other port kept") << "https://panel.example:8443/api/app" << "https://panel.example:8443/app";
        QTest::newRow("http default port dropped") << "http://127.0.0.1:80/api/app" << "http://127.0.0.1/app";
        QTest::newRow("loopback test server") << "http://127.0.0.1:18780/api/app" << "http://127.0.0.1:18780/app";
        QTest::newRow("query and fragment dropped") << "https://panel.example/api/app?x=1#top" << "https://panel.example/app";
        QTest::newRow("user info dropped") << "https://me:secret@Panel.Example/api" << "https://panel.example/app";
        QTest::newRow("not a web address") << "file:///tmp/api" << "";
        QTest::newRow("empty") << "" << "";
    }

    void downloadPage()
    {
        QFETCH(QString, base);
        QFETCH(QString, page);
        QCOMPARE(UpdateChecker::downloadPageUrl(base), page);
    }

    void messageNamesBothVersionsInPersianDigits()
    {
        QCOMPARE(UpdateChecker::promptMessage(QStringLiteral("1.3"), ApiClient::appVersion),
                 QStringLiteral("نسخهٔ ۱.۳ اپ تارول منتشر شده است (نسخهٔ شما: ۱.۲.۴). "
                                "برای امنیت و کارکردِ بهتر، نسخهٔ تازه را از سایت دانلود و نصب کنید."));
    }

    void answerGivesLatest_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("latest");
        const QByteArray json = "application/json";
        QTest::newRow("newer text") << 200 << json << QByteArray(R"({"latest":"1.3"})") << "1.3";
        QTest::newRow("newer number") << 200 << json << QByteArray(R"({"latest":1.3})") << "1.3";
        QTest::newRow("three parts") << 200 << json << QByteArray(R"({"latest":"1.2.10","notes":"x"})") << "1.2.10";
        QTest::newRow("same version") << 200 << json << QByteArray(R"({"latest":"1.2.4"})") << kNone;
        QTest::newRow("older") << 200 << json << QByteArray(R"({"latest":"1.1"})") << kNone;
        QTest::newRow("one group") << 200 << json << QByteArray(R"({"latest":"2"})") << kNone;
        QTest::newRow("suffix") << 200 << json << QByteArray(R"({"latest":"1.2.4-beta"})") << kNone;
        QTest::newRow("trailing newline") << 200 << json << QByteArray(R"({"latest":"1.3\n"})") << kNone;
        QTest::newRow("Persian digits") << 200 << json << QStringLiteral(R"({"latest":"۱.۳"})").toUtf8() << kNone;
        QTest::newRow("no latest") << 200 << json << QByteArray(R"({"version":"1.3"})") << kNone;
        QTest::newRow("null latest") << 200 << json << QByteArray(R"({"latest":null})") << kNone;
        QTest::newRow("list answer") << 200 << json << QByteArray(R"(["1.3"])") << kNone;
        QTest::newRow("string answer") << 200 << json << QByteArray(R"("1.3")") << kNone;
        QTest::newRow("plain text answer") << 200 << QByteArray("text/plain") << QByteArray("1.3") << kNone;
        QTest::newRow("server error") << 500 << json << QByteArray(R"({"latest":"1.3"})") << kNone;
    }

    void answerGivesLatest()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, latest);
        ClientFixture client;
        ScriptedAnswer answer = ScriptedAnswer::json(status, body);
        answer.contentType = contentType;
        client.server.on("GET", "/version", answer);
        UpdateChecker checker(*client.api);

        QCOMPARE(shown(testsupport::await(checker.newerVersion())), latest);
        QCOMPARE(shown(checker.latestVersion()), latest);
        QVERIFY(checker.isDone());
        const auto request = client.server.lastRequest();
        QCOMPARE(request.path, QStringLiteral("/version"));
        QCOMPARE(request.query.query(), QStringLiteral("platform=windows"));
    }

    void noServerGivesNone()
    {
        ClientFixture client(QStringLiteral("http://127.0.0.1:1/api/app"), {}, ClientFixture::kTimeouts);
        UpdateChecker checker(*client.api);
        QCOMPARE(shown(testsupport::await(checker.newerVersion())), kNone);
    }

    void serverAskedOncePerProcess()
    {
        ClientFixture client;
        ScriptedAnswer slow = ScriptedAnswer::json(200, R"({"latest":"1.3"})");
        slow.delayMs = 200;
        client.server.on("GET", "/version", slow);
        UpdateChecker checker(*client.api);
        WorkspaceController workspace;
        QWidget firstShell;
        QWidget secondShell;
        auto *first = new UpdatePrompt(checker, workspace, &firstShell);
        auto *second = new UpdatePrompt(checker, workspace, &secondShell);

        // Two shells and two direct callers while the one request is under way.
        first->checkForUpdate();
        auto a = checker.newerVersion();
        second->checkForUpdate();
        auto b = checker.newerVersion();
        QCOMPARE(shown(testsupport::await(std::move(a))), QStringLiteral("1.3"));
        QCOMPARE(shown(testsupport::await(std::move(b))), QStringLiteral("1.3"));
        // And one more after it ended, as a later sign-in asks.
        QCOMPARE(shown(testsupport::await(checker.newerVersion())), QStringLiteral("1.3"));
        QTest::qWait(20);
        QCOMPARE(client.server.requestCount("GET", "/version"), 1);
    }

    // The server takes the checker away while it holds the request, then answers.
    void checkerGoneBeforeTheAnswer()
    {
        ClientFixture client;
        auto checker = std::make_unique<UpdateChecker>(*client.api);
        int checked = 0;
        connect(checker.get(), &UpdateChecker::checked, this, [&] { ++checked; });
        client.server.onHandler("GET", "/version", [&](const testsupport::RecordedRequest &) {
            checker.reset();
            return ScriptedAnswer::json(200, R"({"latest":"1.3"})");
        });

        auto asked = checker->newerVersion();
        QCOMPARE(shown(testsupport::await(std::move(asked))), kNone);
        QVERIFY(!checker);
        QCOMPARE(checked, 0);
    }

    void failedCheckIsNotRepeated()
    {
        ClientFixture client;
        client.server.on("GET", "/version", ScriptedAnswer::error(500, QStringLiteral("خطا")));
        UpdateChecker checker(*client.api);
        QCOMPARE(shown(testsupport::await(checker.newerVersion())), kNone);
        client.server.on("GET", "/version", ScriptedAnswer::json(200, R"({"latest":"1.3"})"));
        QCOMPARE(shown(testsupport::await(checker.newerVersion())), kNone);
        QCOMPARE(client.server.requestCount("GET", "/version"), 1);
    }

    void dialogWaitsUntilTheShellIsUncovered_data()
    {
        QTest::addColumn<QString>("cover");
        QTest::newRow("workspace shown with a session") << "workspace";
        QTest::newRow("page pushed above the shell") << "page";
        QTest::newRow("sheet over the shell") << "modal";
    }

    void dialogWaitsUntilTheShellIsUncovered()
    {
        QFETCH(QString, cover);
        PromptWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.top));
        QWidget *above = nullptr;
        if (cover == u"workspace") {
            w.workspace.beginSession({QStringLiteral("sub-1")});
        } else if (cover == u"page") {
            above = new StandInPage;
            w.layers->pushPage(above);
        } else {
            above = new QWidget;
            above->setFixedSize(300, 200);
            w.layers->pushModal(above, ModalOptions{});
        }

        w.prompt->checkForUpdate();
        QVERIFY(w.checkEnded());
        QCOMPARE(shown(w.checker.latestVersion()), QStringLiteral("1.3"));
        w.prompt->maybePrompt();   // a change notification while still covered
        QTest::qWait(20);
        QVERIFY(!w.dialog());
        QVERIFY(!w.checker.prompted());
        QVERIFY(!w.prompt->isScheduled());

        if (above)
            QVERIFY(w.layers->closeRoute(above));
        else
            w.workspace.hideWorkspace();
        w.prompt->maybePrompt();
        QVERIFY(w.prompt->isScheduled());
        QVERIFY(!w.dialog());   // not before the next frame
        QVERIFY(w.dialogShown());
        QVERIFY(w.checker.prompted());
        QVERIFY(!w.prompt->isScheduled());
    }

    void coveredBeforeTheFrameShowsNothing()
    {
        PromptWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.top));
        QVERIFY(w.scheduledOnceUncovered());
        // The workspace comes back before the scheduled frame.
        w.workspace.showWorkspace();
        QTest::qWait(20);
        QVERIFY(!w.dialog());
        QVERIFY(!w.checker.prompted());
        QVERIFY(!w.prompt->isScheduled());

        w.workspace.hideWorkspace();
        w.prompt->maybePrompt();
        QVERIFY(w.dialogShown());
    }

    void declinedNeverComesBack()
    {
        PromptWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.top));
        w.recordLaunches();
        w.prompt->checkForUpdate();
        QVERIFY(w.dialogShown());
        ConfirmDialog *dialog = w.dialog();
        QCOMPARE(dialog->findChild<KitLabel *>(QStringLiteral("dialogTitle"))->text(),
                 QStringLiteral("نسخهٔ تازهٔ اپ آمده"));
        QCOMPARE(dialog->findChild<KitLabel *>(QStringLiteral("dialogMessage"))->text(),
                 UpdateChecker::promptMessage(QStringLiteral("1.3"), QStringLiteral("1.2.4")));
        QCOMPARE(dialog->confirmButton()->label(), QStringLiteral("دانلود از سایت"));
        QVERIFY(dialog->confirmButton()->variant() == PanelButtonVariant::primary);
        QTest::qWait(kEnterWaitMs);
        QVERIFY(testsupport::saveScreen(w.top, QStringLiteral("update_dialog_light")));

        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !w.dialog(); }, kWaitMs));

        // Later notifications, and the shell of a later sign-in in the same run.
        w.prompt->maybePrompt();
        auto *nextShell = new StandInPage;
        w.layers->pushPage(nextShell);
        auto *nextPrompt = new UpdatePrompt(w.checker, w.workspace, nextShell);
        nextPrompt->checkForUpdate();
        QTest::qWait(50);
        nextPrompt->maybePrompt();
        QTest::qWait(50);
        QVERIFY(!w.dialog());
        QVERIFY(w.opened.isEmpty());
        QCOMPARE(w.client.server.requestCount("GET", "/version"), 1);
    }

    void acceptedOpensTheDownloadPage()
    {
        PromptWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.top));
        w.recordLaunches();
        w.prompt->checkForUpdate();
        QVERIFY(w.dialogShown());
        AppPalette::apply(Brightness::dark);
        w.top.update();
        QTest::qWait(kEnterWaitMs);
        QVERIFY(testsupport::saveScreen(w.top, QStringLiteral("update_dialog_dark")));

        QTest::mouseClick(w.dialog()->confirmButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !w.opened.isEmpty(); }, kWaitMs));
        QCOMPARE(w.opened, QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:%1/app").arg(w.client.server.port()))});
    }

    void refusedLauncherIsSilent()
    {
        PromptWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.top));
        int asked = 0;
        setUrlLauncherForTesting([&](const QUrl &) {
            ++asked;
            return false;
        });
        w.prompt->checkForUpdate();
        QVERIFY(w.dialogShown());
        QTest::qWait(kEnterWaitMs);
        QTest::mouseClick(w.dialog()->confirmButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return asked == 1; }, kWaitMs));
        QTest::qWait(20);
        QCOMPARE(w.layers->routeCount(), 1);
    }

    void noUpdateShowsNothing()
    {
        PromptWindow w(R"({"latest":"1.2.4"})");
        QVERIFY(QTest::qWaitForWindowExposed(&w.top));
        w.prompt->checkForUpdate();
        QVERIFY(w.checkEnded());
        w.prompt->maybePrompt();
        QTest::qWait(20);
        QVERIFY(!w.dialog());
        QVERIFY(!w.prompt->isScheduled());
    }

    // A megabyte where the version goes is no version: nothing is shown, and
    // the shell keeps answering.
    void hugeVersionShowsNothing()
    {
        const QJsonObject answer{{QStringLiteral("latest"), QStringLiteral("1.3") + testsupport::hugeWords()}};
        PromptWindow w(QJsonDocument(answer).toJson(QJsonDocument::Compact));
        QVERIFY(QTest::qWaitForWindowExposed(&w.top));
        testsupport::StallWatch watch;
        w.prompt->checkForUpdate();
        QVERIFY(w.checkEnded());
        w.prompt->maybePrompt();
        QTest::qWait(20);
        QVERIFY(!w.dialog());
        QCOMPARE_LT(watch.longestMs(), testsupport::StallWatch::kAnswerWithinMs);
    }

    void shellWithoutLayersKeepsTheNotice()
    {
        ClientFixture client;
        client.server.on("GET", "/version", ScriptedAnswer::json(200, R"({"latest":"1.3"})"));
        UpdateChecker checker(*client.api);
        WorkspaceController workspace;
        QWidget bare;
        auto *prompt = new UpdatePrompt(checker, workspace, &bare);
        prompt->checkForUpdate();
        QVERIFY(QTest::qWaitFor([&] { return checker.isDone(); }, kWaitMs));
        QTest::qWait(20);
        QVERIFY(!checker.prompted());
        QVERIFY(!prompt->isScheduled());
    }

    void shellGoneBeforeTheFrame()
    {
        PromptWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.top));
        QVERIFY(w.scheduledOnceUncovered());
        // The prompt goes with its shell; the scheduled show must not run.
        delete w.shell;
        QTest::qWait(20);
        QVERIFY(!w.checker.prompted());
        QCOMPARE(w.layers->routeCount(RouteLayer::modal), 0);
    }
};

QTEST_MAIN(TestUpdateChecker)
#include "tst_update_checker.moc"
