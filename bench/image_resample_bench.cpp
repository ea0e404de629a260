// Speed of the resize dialog's resampling: a 4000 x 3000 picture to 1000 x 750 with each filter.
#include "app/documents/imaging/resample.h"
#include <benchmark/benchmark.h>
#include <random>

namespace {

// Built on the first call and shared by the runs of all filters.
const TBitmap24& Photo()
{
    static const TBitmap24 picture = [] {
        TBitmap24 p(4000, 3000);
        std::mt19937 rng(3);
        // i counts bytes: i / 3 % 4000 is the column and i / 12000 the row. Squares of 16 pixels
        // step by 9, plus noise of 0 to 15; column 32 in row 16 gives (2 + 1) * 9 = 27 before
        // noise. Larger sums wrap at 256.
        for (size_t i = 0; i < p.Pixels.size(); ++i)
            p.Pixels[i] = uint8_t((i / 3 % 4000 / 16 + i / 12000 / 16) * 9 + rng() % 16);
        return p;
    }();
    return picture;
}

void BM_Resize4000x3000To1000x750(benchmark::State& state)
{
    const int filter = int(state.range(0));
    state.SetLabel(ResampleFilters()[size_t(filter)].Name);
    const TBitmap24& photo = Photo();
    for (auto _ : state) {
        TBitmap24 out = Resample(photo, 1000, 750, filter);
        benchmark::DoNotOptimize(out.Pixels.data());
    }
}
// Both ends count, so ResampleFilters() must have at least seven entries.
BENCHMARK(BM_Resize4000x3000To1000x750)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
