// The print preview: a 20 000-line PHP file paginated at 600 dpi (target under 2 s), and page changes in the
// shown preview (target under 50 ms each).
#include "app/printing/preview_form.h"
#include "app/printing/preview_printer.h"
#include "bench/quillopane_bench_support.h"
#include "bench/widget_bench_main.h"
#include "tests/lib/syntax/corpus_gen.h"
#include <QImage>
#include <QPrinter>
#include <QTemporaryDir>

namespace {

// Times two jobs on one generated PHP text: laying it out as pages and turning those pages in a
// preview form. Both benchmarks take the loaded editor and the PDF printer from one shared
// fixture, then create their own TPreviewPrinter over it. Its font, resolution and page size
// therefore affect both results.
struct TPhpPrintout {
    // Declared before editor so that it is destroyed after it: the editor is given only a raw
    // pointer.
    std::unique_ptr<TQuillopaneParser> scheme = ShippedScheme("php.syn");
    TQuillopane editor;
    QTemporaryDir dir;
    QPrinter printer{QPrinter::HighResolution};

    TPhpPrintout()
    {
        editor.setFont(QFont("DejaVu Sans Mono", 10));
        editor.SetParser(1, scheme.get());
        schemecorpus::TRng r(5);
        std::string text = "<?php\r";
        int lines = 1;
        // Checked between statements only, so the last one may carry the count past 20000.
        while (lines < 20000) {
            for (char c : schemecorpus::detail::PhpStatement(r, 1, 0)) {
                if (c == '\n') {
                    text += '\r';
                    ++lines;
                } else {
                    text += c;
                }
            }
        }
        Load(editor, text);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("out.pdf"));
        printer.setResolution(600);
        printer.setPageSize(QPageSize(QPageSize::Letter));
    }
};

TPhpPrintout& Printout()
{
    // Built on the first call, outside the timed loops; a global would create the widget before
    // main has an application object.
    static TPhpPrintout printout;
    return printout;
}

void BM_PaginatePhp20000Lines(benchmark::State& state)
{
    TPhpPrintout& p = Printout();
    int pages = 0;
    size_t commands = 0;
    for (auto _ : state) {
        TPreviewPrinter printer(&p.printer);
        printer.PrintEditor(p.editor);
        pages = printer.PageCount();
        // Reset each iteration, so the total covers one pagination, matching pages.
        commands = 0;
        for (int i = 0; i < pages; ++i)
            commands += printer.Page(i).CommandCount();
    }
    state.counters["pages"] = pages;
    state.counters["commands/page"] = double(commands) / std::max(1, pages);
    // 300 pages over 3 iterations taking 6 s would give 150.
    state.counters["pages/s"] = benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PaginatePhp20000Lines)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PreviewPageChange(benchmark::State& state)
{
    TPhpPrintout& p = Printout();
    TPreviewPrinter printer(&p.printer);
    printer.PrintEditor(p.editor);
    TPreviewForm form(printer, nullptr);
    form.resize(1400, 1000);
    form.show();
    form.ApplyZoomOption(state.range(0) ? zoTwoPages : zoFitToPage, 100);
    // The boxes drawn into an image: the page change's cost is the play of the new pages.
    QImage image(form.PB1->size(), QImage::Format_RGB32);
    int page = 0;
    for (auto _ : state) {
        // With 3 pages the order is 1, 2, 0, 1.
        page = (page + 1) % printer.PageCount();
        form.GoToPage(page);
        form.PB1->render(&image);
        if (form.PB2->isVisible())
            form.PB2->render(&image);
    }
}
BENCHMARK(BM_PreviewPageChange)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
