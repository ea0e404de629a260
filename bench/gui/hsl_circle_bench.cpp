// Colour circle speed at 600 x 600: the square redrawn for a new hue, and a whole repaint, as a ring drag
// needs them at every mouse move.
#include "assist/colors/widgets/hsl_circle.h"
#include "bench/widget_bench_main.h"
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

// A circle on a shown window, so that sizes reach it at once.
struct TShownCircle {
    QWidget window;
    THSLCircle* circle = new THSLCircle(&window);
    TShownCircle()
    {
        window.resize(700, 700);
        circle->resize(600, 600);
        circle->SetRGBColor(RGB(200, 80, 40));
        window.show();
        QApplication::processEvents();
    }
};

void BM_CircleSquareForNewHue(benchmark::State& state)
{
    TShownCircle shown;
    THSLCircle& circle = *shown.circle;
    int hue = 1;
    if (circle.SquareSide() < 390)
        state.SkipWithError("the circle did not take its size");
    for (auto _ : state) {
        hue = hue % 360 + 1;
        circle.SetHue(hue);
        benchmark::DoNotOptimize(circle.RGBColor());
    }
}
BENCHMARK(BM_CircleSquareForNewHue)->Unit(benchmark::kMillisecond);

void BM_CircleFullRepaint(benchmark::State& state)
{
    TShownCircle shown;
    THSLCircle& circle = *shown.circle;
    QImage target(600, 600, QImage::Format_RGB32);
    for (auto _ : state) {
        circle.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_CircleFullRepaint)->Unit(benchmark::kMillisecond);

// A new size draws the ring and the square anew.
void BM_CircleResize(benchmark::State& state)
{
    TShownCircle shown;
    THSLCircle& circle = *shown.circle;
    int grow = 0;
    for (auto _ : state) {
        grow ^= 1;
        circle.resize(600 + grow, 600 + grow);
        benchmark::DoNotOptimize(circle.SquareSide());
    }
}
BENCHMARK(BM_CircleResize)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
