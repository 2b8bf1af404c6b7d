// bench-startup PROGRAM BARE [RUNS]: starts each program RUNS times (default 5),
// measures the time from its start to its first expose (as the program logs it)
// and its proportional memory after 3 s idle, and prints the medians side by side.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

struct Sample
{
    double startMs = 0;
    double pssMiB = 0;
};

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
    const auto match = QRegularExpression(QStringLiteral("^Pss:\\s+(\\d+) kB"), QRegularExpression::MultilineOption)
                           .match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toDouble() / 1024.0;
}

std::optional<Sample> runOnce(const QString &program)
{
    QProcess process;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tarovel.startup.info=true"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const qint64 started = steadyNowNs();
    process.start(program, {});
    if (!process.waitForStarted(5000))
        return std::nullopt;

    std::optional<qint64> exposed;
    QByteArray log;
    QElapsedTimer waited;
    waited.start();
    while (!exposed && waited.elapsed() < 20000) {
        process.waitForReadyRead(100);
        log += process.readAllStandardError();
        const auto match = QRegularExpression(QStringLiteral("first expose (\\d+)")).match(QString::fromLatin1(log));
        if (match.hasMatch())
            exposed = match.captured(1).toLongLong();
    }
    Sample sample;
    if (exposed) {
        sample.startMs = double(*exposed - started) / 1e6;
        QThread::sleep(3);
        sample.pssMiB = pssMiB(process.processId()).value_or(0);
    }
    process.kill();
    process.waitForFinished(3000);
    if (!exposed)
        return std::nullopt;
    return sample;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench-startup PROGRAM BARE [RUNS]\n");
        return 2;
    }
    const int runs = argc > 3 ? std::max(1, atoi(argv[3])) : 5;
    std::vector<double> start[2], pss[2];
    for (int i = 0; i < runs; ++i) {
        for (int which = 0; which < 2; ++which) {
            const auto sample = runOnce(QString::fromLocal8Bit(argv[1 + which]));
            if (!sample) {
                std::fprintf(stderr, "bench-startup: %s logged no first expose\n", argv[1 + which]);
                return 1;
            }
            start[which].push_back(sample->startMs);
            pss[which].push_back(sample->pssMiB);
        }
    }
    const double t0 = median(start[0]), t1 = median(start[1]), m0 = median(pss[0]), m1 = median(pss[1]);
    std::printf("runs: %d (medians)\n", runs);
    std::printf("%-14s %12s %12s\n", "", "first expose", "PSS idle 3s");
    std::printf("%-14s %9.1f ms %8.1f MiB\n", "TarovelPanel", t0, m0);
    std::printf("%-14s %9.1f ms %8.1f MiB\n", "bare Qt", t1, m1);
    std::printf("%-14s %11.2fx %11.2fx   (goals: <= 1.5x, <= 1.3x)\n", "ratio", t1 > 0 ? t0 / t1 : 0, m1 > 0 ? m0 / m1 : 0);
    return 0;
}
