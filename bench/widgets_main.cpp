// The main() of the benchmarks that build windows: Qt's application object on
// the offscreen platform (unless QT_QPA_PLATFORM names another, such as xcb
// under Xvfb), then Google Benchmark.

#include <QApplication>

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Left standing until the process ends: the benchmarks keep their windows
    // in function-local statics, which are destroyed after main() returns and
    // need the application object (and the argument count it refers to) then.
    static int args = argc;
    new QApplication(args, argv);
    benchmark::Initialize(&args, argv);
    if (benchmark::ReportUnrecognizedArguments(args, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
