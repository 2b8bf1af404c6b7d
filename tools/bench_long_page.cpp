// Long page benchmark: the announcements page with a short and a long feed
// served by the loopback test panel, from the section being opened (the page
// made in a shown window) until its first screen is painted, and from a
// reload (F5, pull-to-refresh) until the new list is painted; beside each
// other in one run, with the widgets each page made. Not a test: it prints
// figures.
//   bench-long-page [RUNS]
#include "client/shell/announcement_card.h"
#include "client/shell/announcements_screen.h"
#include "client/ui/page_body.h"
#include "client/ui/shell_section_scope.h"
#include "tests/support/client_fixture.h"
#include "tests/support/scripted_answer.h"
#include "tests/support/ui_test_setup.h"
#include "tools/bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace tarovel;
using namespace benchsupport;

namespace {

constexpr int kShortFeed = 20;
constexpr int kLongFeed = 500;
constexpr int kDefaultRuns = 5;
// A desktop window: the page is the shell's section there.
constexpr QSize kWindow{1000, 800};
constexpr int kLoadLimitMs = 60000;
// The targets: the long page against the short one.
constexpr double kTimeTarget = 1.5;
constexpr double kWidgetTarget = 2.0;

// Items of every kind and of several lengths, a few of them unread.
QByteArray feedOf(int count)
{
    static const char *const kinds[] = {"critical", "warning", "info", "promo"};
    const QString sentence = QStringLiteral("سرورهای اروپا امشب از ساعت ۲ تا ۳ بامداد برای نگهداری در دسترس نیستند. ");
    QByteArray json = R"({"unread":)" + QByteArray::number((count + 6) / 7) + R"(,"items":[)";
    for (int i = 0; i < count; ++i) {
        if (i)
            json += ',';
        json += QStringLiteral(R"({"id":"n%1","title":"اطلاعیهٔ شمارهٔ %1%2","body":"%3","kind":"%4",)"
                               R"("publishedAt":"2025-0%5-1%6T08:15:00Z","unread":%7})")
                    .arg(i)
                    .arg(i % 5 == 0 ? QStringLiteral(" با عنوانی بلندتر که شاید به خط دوم برسد") : QString())
                    .arg(sentence.repeated(1 + i % 3).trimmed())
                    .arg(QLatin1String(kinds[i % 4]))
                    .arg(1 + i % 9)
                    .arg(i % 10)
                    .arg(i % 7 == 0 ? QStringLiteral("true") : QStringLiteral("false"))
                    .toUtf8();
    }
    return json + "]}";
}

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "bench-long-page: %s\n", what);
    std::abort();
}

// A shown window that the page goes into, as the shell's section does.
struct Window
{
    testsupport::ClientFixture client;
    std::unique_ptr<QWidget> window;
    ShellSectionScope *scope = nullptr;
    AnnouncementsScreen *screen = nullptr;
    int marked = 0;

    explicit Window(int items)
    {
        client.server.on("GET", "/announcements", testsupport::ScriptedAnswer::json(200, feedOf(items)));
        client.server.on("POST", "/announcements/read", testsupport::ScriptedAnswer::json(200, R"({"marked":1})"));
        window = std::make_unique<QWidget>();
        window->resize(kWindow);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        scope = new ShellSectionScope;
        column->addWidget(scope);
        window->show();
        settle();
    }

    void open()
    {
        screen = new AnnouncementsScreen(*client.api, [this] { ++marked; });
        scope->setChild(screen);
        screen->show();
        waitLoaded();
    }

    template<typename Done>
    static void waitUntil(Done done)
    {
        QElapsedTimer limit;
        limit.start();
        while (!done()) {
            if (limit.elapsed() > kLoadLimitMs)
                fail("the page did not settle in time");
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
    }

    void waitLoaded()
    {
        waitUntil([this] { return !screen->isLoading(); });
    }

    // What the load left for the event loop, then one frame of the window.
    void settle()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        window->grab();
    }

    // The first screen must hold cards, or the figures mean nothing.
    void checkScreenFilled() const
    {
        const QWidget *viewport = screen->body()->viewport();
        int shown = 0;
        for (const AnnouncementCard *card : screen->findChildren<AnnouncementCard *>()) {
            if (card->isVisible() && QRect(card->mapTo(viewport, QPoint()), card->size()).intersects(viewport->rect()))
                ++shown;
        }
        if (shown < 3)
            fail("the first screen shows too few cards");
    }

    int widgets() const { return int(window->findChildren<QWidget *>().size()); }
};

struct Figures
{
    double openMs = 0;
    double reloadMs = 0;
    int widgets = 0;
};

double msSince(const QElapsedTimer &clock)
{
    return clock.nsecsElapsed() / 1e6;
}

Figures measure(int items)
{
    Window w(items);
    Figures f;
    QElapsedTimer clock;
    clock.start();
    w.open();
    w.settle();
    f.openMs = msSince(clock);
    w.checkScreenFilled();
    f.widgets = w.widgets();

    clock.restart();
    w.screen->loadAnnouncements();
    w.waitLoaded();
    w.settle();
    f.reloadMs = msSince(clock);
    w.checkScreenFilled();
    // Both loads showed unread items: their mark-reads end before the server goes.
    Window::waitUntil([&w] { return w.marked == 2; });
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    dropOffscreenSizeHintWarnings();
    QApplication app(argc, argv);
    testsupport::setUpPersianApplication();
    testsupport::applyTheme(Brightness::light);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : kDefaultRuns;

    // Fonts, glyph caches and the style sheet's first use, untimed.
    measure(kShortFeed);

    const int sizes[2] = {kShortFeed, kLongFeed};
    std::vector<double> open[2], reload[2];
    int widgets[2] = {};
    // Interleaved, so a slower stretch of the machine hits both alike.
    for (int run = 0; run < runs; ++run) {
        for (int i = 0; i < 2; ++i) {
            const Figures f = measure(sizes[i]);
            open[i].push_back(f.openMs);
            reload[i].push_back(f.reloadMs);
            widgets[i] = f.widgets;
        }
    }

    std::printf("announcements page, %dx%d window, feed from the loopback test panel (median of %d runs)\n",
                kWindow.width(), kWindow.height(), runs);
    std::printf("  %-5s %18s %18s %9s\n", "items", "open to painted", "reload to painted", "widgets");
    double openMs[2], reloadMs[2];
    for (int i = 0; i < 2; ++i) {
        openMs[i] = median(open[i]);
        reloadMs[i] = median(reload[i]);
        std::printf("  %-5d %15.1f ms %15.1f ms %9d\n", sizes[i], openMs[i], reloadMs[i], widgets[i]);
    }
    const double timeRatio = openMs[1] / openMs[0];
    const double widgetRatio = double(widgets[1]) / widgets[0];
    std::printf("  %d against %d: open %.2fx (target %.1fx or less), reload %.2fx, widgets %.2fx (target %.1fx or less)\n",
                kLongFeed, kShortFeed, timeRatio, kTimeTarget, reloadMs[1] / reloadMs[0], widgetRatio, kWidgetTarget);
    const bool met = timeRatio <= kTimeTarget && widgetRatio <= kWidgetTarget;
    std::printf("  %s\n", met ? "targets met" : "targets missed");
    return 0;
}
