// The main of a benchmark that needs a widget application: the offscreen platform unless one is set.
#pragma once
#include <QApplication>
#include <benchmark/benchmark.h>
#include <functional>

// atEnd runs while the application still exists: widgets a benchmark kept are destroyed there.
inline int RunWidgetBenchmarks(int argc, char** argv, const std::function<void()>& atEnd = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (atEnd)
        atEnd();
    return 0;
}
