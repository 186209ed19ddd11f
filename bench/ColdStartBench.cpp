// Cold start: from the start of a process to the first paint of the application's start screen,
// beside a bare Qt Widgets window showing one label, started in turn in the same run so the ratio
// holds on a noisy machine. Both run on the offscreen platform with a home folder of their own;
// the application's store is created by a first launch that is not counted, so each counted
// launch opens an existing store as a merchant's computer does.

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

namespace {

struct Launch
{
    QString program;
    QTemporaryDir home;
};

QProcessEnvironment environmentFor(const QTemporaryDir& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path() + QStringLiteral("/runtime"));
    return env;
}

// Milliseconds from starting `program` to its report of the first paint.
double launch(const Launch& l)
{
    QProcess child;
    child.setProcessEnvironment(environmentFor(l.home));
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.setStandardErrorFile(QProcess::nullDevice());
    const auto t0 = std::chrono::steady_clock::now();
    child.start(l.program, {});
    QByteArray out;
    while (!out.contains("painted") && child.waitForReadyRead(30'000))
        out += child.readAllStandardOutput();
    const auto t1 = std::chrono::steady_clock::now();
    if (!out.contains("painted"))
        qFatal("%s never painted its first screen", qPrintable(l.program));
    child.waitForFinished(10'000);
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

void BM_ColdStart(benchmark::State& state)
{
    Launch app{QStringLiteral(VELTO_COLD_START_APP), {}};
    Launch bare{QStringLiteral(VELTO_COLD_START_BARE), {}};
    launch(app); // creates the store
    launch(bare);
    std::vector<double> appMs;
    std::vector<double> bareMs;
    for (auto _ : state) {
        bareMs.push_back(launch(bare));
        appMs.push_back(launch(app));
        state.SetIterationTime(appMs.back() / 1000.0);
    }
    state.counters["median_ms"] = median(appMs);
    state.counters["bare_median_ms"] = median(bareMs);
    state.counters["x_bare"] = median(appMs) / median(bareMs);
}
BENCHMARK(BM_ColdStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(31);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
