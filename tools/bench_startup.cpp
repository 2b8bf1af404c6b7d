// bench-startup PROGRAM LABEL LABEL_SHARED_GL [RUNS]: starts each program RUNS
// times in turn (default 5) and measures, from its start, when the frame with
// its splash and the one with its sign-in screen were on the screen (as the
// program logs them) and its proportional memory after 3 s idle; prints the
// medians beside the two label windows.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

// Counted from the moment the program has started; after it, a program without both marks counts
// as failed.
constexpr int kWaitMs = 20000;
constexpr int kIdleSeconds = 3;
// Upper bounds for TarovelPanel's figure divided by a label window's. The time goal judges the
// sign-in screen, not the splash, and a missed goal changes the printed text but not the exit
// code.
constexpr double kTimeGoal = 1.5;
constexpr double kMemoryGoal = 1.3;

// One run of one program. Both times count from just before the launch; a PSS of 0 means it could
// not be read.
struct Sample
{
    double splashMs = 0;
    double signInMs = 0;
    double pssMiB = 0;
};

// The programs log their marks on the steady clock too. On Linux that clock is shared by all
// processes, so a mark from the child can be subtracted from a reading taken here, and a change of
// the wall clock does not matter.
qint64 steadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::optional<double> pssMiB(qint64 pid)
{
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString text = QString::fromLatin1(rollup.readAll());
    // Anchored to the line start so that "SwapPss:" cannot match. A line with 51200 kB gives 50
    // MiB.
    const auto match = QRegularExpression(QStringLiteral("^Pss:\\s+(\\d+) kB"), QRegularExpression::MultilineOption)
                           .match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toDouble() / 1024.0;
}

// The marks logged so far, by name: steady-clock nanoseconds.
QHash<QString, qint64> paintedMarks(const QByteArray &log)
{
    static const QRegularExpression line(QStringLiteral("painted (\\S+) (\\d+)"));
    QHash<QString, qint64> marks;
    auto it = line.globalMatch(QString::fromLatin1(log));
    while (it.hasNext()) {
        const auto match = it.next();
        // A name logged twice keeps its last mark.
        marks.insert(match.captured(1), match.captured(2).toLongLong());
    }
    return marks;
}

std::optional<Sample> runOnce(const QString &program)
{
    QProcess process;
    auto env = QProcessEnvironment::systemEnvironment();
    // Turns on the messages that carry the marks, in place of any rules the child would inherit;
    // the rest of the environment passes through.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tarovel.startup.info=true"));
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    // Read before start(), so creating the process and loading the program count in both times.
    const qint64 started = steadyNowNs();
    process.start(program, {});
    if (!process.waitForStarted(5000))
        return std::nullopt;

    const QString splash = QStringLiteral("splash");
    const QString signIn = QStringLiteral("sign-in");
    QHash<QString, qint64> marks;
    QByteArray log;
    QElapsedTimer waited;
    waited.start();
    // Ends on both marks, on the time limit or when the child exits. The marks carry their own
    // times, so the polling step of up to 100 ms does not enter the figures.
    while (!(marks.contains(splash) && marks.contains(signIn)) && waited.elapsed() < kWaitMs
           && process.state() == QProcess::Running) {
        process.waitForReadyRead(100);
        log += process.readAllStandardError();
        marks = paintedMarks(log);
    }
    log += process.readAllStandardError();
    std::optional<Sample> sample;
    if (marks.contains(splash) && marks.contains(signIn)) {
        QThread::sleep(kIdleSeconds);
        // With a start at 5,000,000,000 ns and a splash mark at 5,120,000,000 ns, splashMs is 120.
        // The child must still be running here, since its PSS comes from /proc.
        sample = Sample{double(marks.value(splash) - started) / 1e6, double(marks.value(signIn) - started) / 1e6,
                        pssMiB(process.processId()).value_or(0)};
    } else if (process.state() != QProcess::Running) {
        std::fprintf(stderr, "bench-startup: %s ended (exit code %d) before its screens were painted:\n%s\n",
                     qPrintable(program), process.exitCode(), log.trimmed().right(400).constData());
    } else {
        std::fprintf(stderr, "bench-startup: %s logged %s\n", qPrintable(program),
                     marks.isEmpty() ? "no painted screen" : "only some of its painted screens");
    }
    // The child does not end by itself after painting. Waiting for it to go keeps it from sharing
    // memory pages, and so PSS, with the next one.
    process.kill();
    process.waitForFinished(3000);
    return sample;
}

// Sorts its own copy. An even count takes the upper middle value, not a mean: 10, 20, 30, 40 gives
// 30.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct Medians
{
    double splashMs = 0;
    double signInMs = 0;
    double pssMiB = 0;
};

// 0 stands for "no ratio" when the divisor is 0, as with a PSS that could not be read.
double ratio(double a, double b)
{
    return b > 0 ? a / b : 0;
}

void printRatios(const char *against, const Medians &panel, const Medians &label, bool goals)
{
    const double time = ratio(panel.signInMs, label.signInMs);
    const double memory = ratio(panel.pssMiB, label.pssMiB);
    std::printf("TarovelPanel / %s: sign-in painted %.2fx, PSS %.2fx (splash painted %.2fx)", against, time, memory,
                ratio(panel.splashMs, label.splashMs));
    // The unrounded ratio is judged: 1.504 prints as 1.50x and is still NOT met.
    if (goals)
        std::printf("\n  goals: time <= %.1fx %s, memory <= %.1fx %s", kTimeGoal, time <= kTimeGoal ? "met" : "NOT met",
                    kMemoryGoal, memory <= kMemoryGoal ? "met" : "NOT met");
    std::printf("\n");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    constexpr int kPrograms = 3;
    if (argc < 1 + kPrograms) {
        std::fprintf(stderr, "usage: bench-startup PROGRAM LABEL LABEL_SHARED_GL [RUNS]\n");
        return 2;
    }
    // Text that is not a number reads as 0 and so gives one run.
    const int runs = argc > 1 + kPrograms ? std::max(1, atoi(argv[1 + kPrograms])) : 5;
    std::vector<double> splash[kPrograms], signIn[kPrograms], pss[kPrograms];
    for (int i = 0; i < runs; ++i) {
        // Alternating the programs within each round spreads a slow stretch of the machine over
        // all three.
        for (int which = 0; which < kPrograms; ++which) {
            const auto sample = runOnce(QString::fromLocal8Bit(argv[1 + which]));
            // One failed run ends the benchmark before any table, so each median rests on the full
            // number of runs.
            if (!sample)
                return 1;
            splash[which].push_back(sample->splashMs);
            signIn[which].push_back(sample->signInMs);
            pss[which].push_back(sample->pssMiB);
        }
    }
    Medians medians[kPrograms];
    for (int which = 0; which < kPrograms; ++which)
        medians[which] = {median(splash[which]), median(signIn[which]), median(pss[which])};

    const char *names[kPrograms] = {"TarovelPanel", "label, shared GL contexts", "label"};
    // The children inherit these variables, so this names their platform as well.
    const QString platform =
        qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("default, DISPLAY=") + qEnvironmentVariable("DISPLAY"));
    std::printf("runs: %d (medians), platform: %s\n", runs, qPrintable(platform));
    std::printf("%-26s %15s %16s %12s\n", "", "splash painted", "sign-in painted", "PSS idle 3s");
    for (int which = 0; which < kPrograms; ++which)
        std::printf("%-26s %12.1f ms %13.1f ms %8.1f MiB\n", names[which], medians[which].splashMs,
                    medians[which].signInMs, medians[which].pssMiB);
    std::printf("(a label window has one screen: its label stands for both)\n\n");
    printRatios("label with shared GL contexts", medians[0], medians[1], true);
    printRatios("plain label", medians[0], medians[2], false);
    return 0;
}
