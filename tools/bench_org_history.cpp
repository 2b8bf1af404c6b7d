// Organisation history benchmark: the history page with 10,000 chats in one
// answer beside the same page with 100, each answer served by the loopback
// test panel. Timed from the answer leaving the panel until the page holds
// it and until its first frame is painted, then one screen's scroll until
// that frame is painted; and the resident memory the page adds, each side in
// fresh processes of its own. Beside them, the floor no page can go under:
// from the answer leaving the panel until the API client has decoded it, with
// no reader and no page. Not a test: it prints figures.
//   bench-org-history [RUNS]
//   bench-org-history --memory CHATS   (one side's memory, for the run above)
#include "client/core/api_client.h"
#include "client/org/org_history_page.h"
#include "client/ui/lazy_column.h"
#include "client/ui/page_body.h"
#include "client/ui/window_layers.h"
#include "tests/support/backdrop.h"
#include "tests/support/client_fixture.h"
#include "tests/support/scripted_answer.h"
#include "tests/support/ui_test_setup.h"
#include "tools/bench_support.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScrollBar>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

using namespace tarovel;
using namespace benchsupport;

namespace {

constexpr int kFewChats = 100;
constexpr int kManyChats = 10000;
constexpr int kDefaultRuns = 5;
constexpr QSize kWindow{1200, 900};
constexpr int kLoadLimitMs = 60000;
// The targets: the long history against the short one.
constexpr double kTimeTarget = 2.0;
constexpr double kMemoryTarget = 1.2;

// One page of count chats, as the panel writes them: members with their
// counts, titles of several lengths, most rows openable.
QByteArray historyOf(int count)
{
    static const char *const members[] = {"سارا رضایی", "علی محمدی", "Reza K.", "نگار احمدی", "محمدحسین کریمی"};
    static const char *const accounts[] = {"ChatGPT Team 1", "Claude تیم فروش", "Gemini Business"};
    QByteArray json = R"({"chats":[)";
    for (int i = 0; i < count; ++i) {
        if (i)
            json += ',';
        json += QStringLiteral(R"({"id":"c%1","title":"گفت‌وگوی %1 دربارهٔ گزارش فروش فصل%2","at":"2025-0%3-1%4T09:%5:00",)"
                               R"("memberName":"%6","accountLabel":"%7",%8"path":"/c/%9"})")
                    .arg(i)
                    .arg(i % 4 == 0 ? QStringLiteral(" و برنامهٔ بازاریابی سال آینده برای مشتریان تازه") : QString())
                    .arg(1 + i % 9)
                    .arg(i % 10)
                    .arg(10 + i % 50)
                    .arg(QString::fromUtf8(members[i % 5]))
                    .arg(QString::fromUtf8(accounts[i % 3]))
                    .arg(i % 3 == 2 ? QString() : QStringLiteral(R"("openSub":"s-50%1",)").arg(i % 3))
                    .arg(QStringLiteral("%1").arg(i, 36, 16, QLatin1Char('0')))
                    .toUtf8();
    }
    json += R"(],"next":"c)" + QByteArray::number(count - 1) + R"(","members":[)";
    for (int m = 0; m < 5; ++m) {
        if (m)
            json += ',';
        json += QStringLiteral(R"({"id":"m%1","name":"%2","chats":%3})")
                    .arg(m)
                    .arg(QString::fromUtf8(members[m]))
                    .arg((count + 4 - m) / 5)
                    .toUtf8();
    }
    return json + "]}";
}

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "bench-org-history: %s\n", what);
    std::exit(1);
}

double msSince(qint64 fromNs, const QElapsedTimer &clock)
{
    return (clock.nsecsElapsed() - fromNs) / 1e6;
}

// Hands the heap's free pages back to the system, where the C library can.
void returnFreedHeap()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

qint64 residentKiB()
{
    return procKiB(QCoreApplication::applicationPid(), "status", "VmRSS");
}

// A shown window of layers, signed in against its own panel, that the page
// is pushed into as the organisation page pushes it.
struct Window
{
    testsupport::ClientFixture client{QStringLiteral("token-1")};
    std::unique_ptr<WindowLayers> layers = std::make_unique<WindowLayers>();
    OrgHistoryPage *page = nullptr;
    QElapsedTimer clock;
    qint64 answeredNs = -1;
    qint64 heldNs = -1;

    explicit Window(int chats)
    {
        const testsupport::ScriptedAnswer answer = testsupport::ScriptedAnswer::json(200, historyOf(chats));
        // The answer goes out as soon as the handler returns it.
        client.server.onHandler("GET", QStringLiteral("/org/history"), [this, answer](const auto &) {
            answeredNs = clock.nsecsElapsed();
            return answer;
        });
        clock.start();
        layers->resize(kWindow);
        layers->pushPage(new testsupport::Backdrop);
        layers->show();
        settle();
    }

    void open()
    {
        page = new OrgHistoryPage(*client.api);
        QObject::connect(page, &OrgHistoryPage::changed, page, [this] {
            if (!page->isLoading() && heldNs < 0)
                heldNs = clock.nsecsElapsed();
        });
        layers->pushPage(page);
        waitUntil([this] { return heldNs >= 0; });
        if (page->loadError() || page->chats().isEmpty())
            fail("the page did not show the history");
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

    // What the change left for the event loop, then one frame of the window.
    void settle()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        layers->grab();
    }

    // The screen must hold rows, or the figures mean nothing.
    void checkRowsShown() const
    {
        const QWidget *viewport = page->body()->viewport();
        int shown = 0;
        for (int i = 0; i < page->list()->count(); ++i) {
            const QWidget *row = page->list()->row(i);
            if (row && row->isVisible() && QRect(row->mapTo(viewport, QPoint()), row->size()).intersects(viewport->rect()))
                ++shown;
        }
        if (shown < 5)
            fail("the screen shows too few rows");
    }
};

// Keeps the decoded answer alive until it is timed, as a reader would.
QCoro::Task<> fetchDecoded(ApiClient &api, const QElapsedTimer &clock, qint64 &decodedNs)
{
    const QJsonValue answer = co_await api.get(QStringLiteral("/org/history"));
    decodedNs = answer.isObject() ? clock.nsecsElapsed() : 0;
}

// From the answer leaving the panel until the API client hands back its JSON.
double decodeMs(int chats)
{
    Window w(chats);
    qint64 decodedNs = -1;
    QCoro::Task<> fetch = fetchDecoded(*w.client.api, w.clock, decodedNs);
    Window::waitUntil([&decodedNs] { return decodedNs >= 0; });
    if (decodedNs == 0)
        fail("the answer was not decoded");
    return (decodedNs - w.answeredNs) / 1e6;
}

struct Figures
{
    double heldMs = 0;
    double paintedMs = 0;
    double scrollMs = 0;
    int rowsMade = 0;
};

Figures measure(int chats)
{
    Window w(chats);
    w.open();
    Figures f;
    f.heldMs = (w.heldNs - w.answeredNs) / 1e6;
    w.settle();
    f.paintedMs = msSince(w.answeredNs, w.clock);
    w.checkRowsShown();

    QScrollBar *bar = w.page->body()->verticalScrollBar();
    const qint64 from = w.clock.nsecsElapsed();
    bar->setValue(bar->value() + w.page->body()->viewport()->height());
    w.settle();
    f.scrollMs = msSince(from, w.clock);
    w.checkRowsShown();
    f.rowsMade = w.page->list()->madeCount();
    return f;
}

// In a fresh process: what the page adds to the resident set once its first
// screen is painted, after an empty history page made the kit's first-use
// costs (fonts, icons, style) that both sides share.
int memorySide(int chats)
{
    {
        Window warm(0);
        warm.client.server.on("GET", QStringLiteral("/org/history"),
                              testsupport::ScriptedAnswer::json(200, R"({"chats":[],"members":[]})"));
        auto *page = new OrgHistoryPage(*warm.client.api);
        warm.layers->pushPage(page);
        Window::waitUntil([page] { return !page->isLoading(); });
        warm.settle();
    }
    Window w(chats);
    returnFreedHeap();
    const qint64 before = residentKiB();
    w.open();
    w.settle();
    w.checkRowsShown();
    QCoreApplication::processEvents();
    const qint64 after = residentKiB();
    // The same once the heap has handed back what the load freed (the
    // answer's text and its JSON tree): what the page itself keeps.
    returnFreedHeap();
    const qint64 trimmed = residentKiB();
    std::printf("memory %lld %lld %lld %lld\n", static_cast<long long>(after - before),
                static_cast<long long>(trimmed - before), static_cast<long long>(after),
                static_cast<long long>(trimmed));
    return 0;
}

struct Memory
{
    qint64 grownKiB = 0;
    qint64 keptKiB = 0;
    // The whole process's resident set, before and after the trim.
    qint64 totalKiB = 0;
    qint64 totalTrimmedKiB = 0;
};

std::optional<Memory> memoryOf(const QString &program, int chats)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, {QStringLiteral("--memory"), QString::number(chats)});
    if (!child.waitForStarted(10000) || !child.waitForFinished(kLoadLimitMs * 2)
        || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return std::nullopt;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() == 5 && parts[0] == "memory")
            return Memory{parts[1].toLongLong(), parts[2].toLongLong(), parts[3].toLongLong(), parts[4].toLongLong()};
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char **argv)
{
    dropOffscreenSizeHintWarnings();
    QApplication app(argc, argv);
    testsupport::setUpPersianApplication();
    testsupport::applyTheme(Brightness::light);
    if (argc > 2 && QByteArray(argv[1]) == "--memory")
        return memorySide(QByteArray(argv[2]).toInt());
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : kDefaultRuns;

    // Fonts, glyph caches and the style sheet's first use, untimed.
    measure(kFewChats);

    const int sizes[2] = {kFewChats, kManyChats};
    std::vector<double> decoded[2], held[2], painted[2], scroll[2];
    std::vector<qint64> memory[2], kept[2], total[2], totalTrimmed[2];
    int rowsMade[2] = {};
    // Interleaved, so a slower stretch of the machine hits both alike.
    for (int run = 0; run < runs; ++run) {
        for (int i = 0; i < 2; ++i) {
            decoded[i].push_back(decodeMs(sizes[i]));
            const Figures f = measure(sizes[i]);
            held[i].push_back(f.heldMs);
            painted[i].push_back(f.paintedMs);
            scroll[i].push_back(f.scrollMs);
            rowsMade[i] = f.rowsMade;
            const std::optional<Memory> m = memoryOf(QCoreApplication::applicationFilePath(), sizes[i]);
            if (!m)
                fail("a memory run failed");
            memory[i].push_back(m->grownKiB);
            kept[i].push_back(m->keptKiB);
            total[i].push_back(m->totalKiB);
            totalTrimmed[i].push_back(m->totalTrimmedKiB);
        }
    }

    std::printf("organisation history page, %dx%d window, one answer from the loopback test panel "
                "(median of %d runs)\n",
                kWindow.width(), kWindow.height(), runs);
    std::printf("  %-6s %18s %18s %18s %18s %14s %14s %10s\n", "chats", "answer to decoded", "answer to held",
                "answer to painted", "scroll to painted", "RSS growth", "after trim", "rows made");
    double paintedMs[2], scrollMs[2], memoryKiB[2], keptKiB[2];
    for (int i = 0; i < 2; ++i) {
        paintedMs[i] = median(painted[i]);
        scrollMs[i] = median(scroll[i]);
        memoryKiB[i] = median(memory[i]);
        keptKiB[i] = median(kept[i]);
        std::printf("  %-6d %15.1f ms %15.1f ms %15.1f ms %15.1f ms %10.0f KiB %10.0f KiB %10d\n", sizes[i],
                    median(decoded[i]), median(held[i]), paintedMs[i], scrollMs[i], memoryKiB[i], keptKiB[i],
                    rowsMade[i]);
    }
    std::printf("  whole process resident: %.0f KiB (after trim %.0f KiB) with %d chats, %.0f KiB (%.0f KiB) with %d\n",
                median(total[0]), median(totalTrimmed[0]), sizes[0], median(total[1]), median(totalTrimmed[1]),
                sizes[1]);
    const double firstRatio = paintedMs[1] / paintedMs[0];
    const double scrollRatio = scrollMs[1] / scrollMs[0];
    const double memoryRatio = memoryKiB[1] / memoryKiB[0];
    std::printf("  %d against %d: first frame %.2fx, scroll %.2fx (targets %.1fx or less), RSS growth %.2fx "
                "(target %.1fx or less), after trim %.2fx\n",
                kManyChats, kFewChats, firstRatio, scrollRatio, kTimeTarget, memoryRatio, kMemoryTarget,
                keptKiB[1] / keptKiB[0]);
    const bool met = firstRatio <= kTimeTarget && scrollRatio <= kTimeTarget && memoryRatio <= kMemoryTarget;
    std::printf("  %s\n", met ? "targets met" : "targets missed");
    return 0;
}
