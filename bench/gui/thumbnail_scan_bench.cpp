// The thumbnail list over a folder of large camera pictures (4000 x 3000, about 3.5 MB each) at size 100,
// with and without their EXIF thumbnails, beside djpeg -scale 1/8 on the same files. Counters: seconds
// for the folder, milliseconds to the first thumbnail, the longest pause of a 5 ms timer on the
// window's thread. BM_THUMB_FILES sets the number of files (500).
#include "app/browser/thumbs_list_view.h"
#include "app/documents/imaging/picture_files.h"
#include "bench/widget_bench_main.h"
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

namespace {

// BM_THUMB_FILES set to something that is not a number gives 0; the folder then still holds its
// first picture, as TPhotoFolder writes that one before it counts.
int FileCount() { return qEnvironmentVariableIsSet("BM_THUMB_FILES") ? qEnvironmentVariableIntValue("BM_THUMB_FILES") : 500; }

// The low byte goes first: 0x0201 becomes the bytes 01 02. Bits above the lowest 16 are dropped,
// which LittleEndian32 relies on for its upper half.
std::string LittleEndian16(uint32_t v) { return {char(v), char(v >> 8)}; }
std::string LittleEndian32(uint32_t v) { return LittleEndian16(v & 0xFFFF) + LittleEndian16(v >> 16); }

// A camera's picture: smooth light with grain, so that it compresses as photographs do.
TBitmap24 Photo(int width, int height)
{
    TBitmap24 picture(width, height);
    // The fixed seed gives the same grain, and so the same picture, on every run.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> grain(-10, 10);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = picture.Row(y);
        for (int x = 0; x < width; ++x, row += 3) {
            // The slope runs from 0 to 254 and the grain adds up to 10 either way. Without the
            // clamp the cast would wrap, so that -3 became a bright 253.
            row[0] = uint8_t(std::clamp(x * 255 / width + grain(random), 0, 255));
            row[1] = uint8_t(std::clamp(y * 255 / height + grain(random), 0, 255));
            row[2] = uint8_t(std::clamp(128 + grain(random), 0, 255));
        }
    }
    return picture;
}

// Puts an APP1 segment with the thumbnail right behind the two bytes of the JPEG's start marker
// and leaves the rest as it was. The segment's length field has 16 bits and counts itself, 6 bytes
// of signature and 44 of TIFF data, so thumb may have at most 65483 bytes.
std::string WithExif(const std::string& jpeg, const std::string& thumb)
{
    // The first directory starts at offset 8 and has no entries. Its count (2 bytes) and its link
    // (4 bytes) end at 14, where the second directory, the one for the thumbnail, begins.
    std::string tiff = "II*" + std::string(1, '\0') + LittleEndian32(8) + LittleEndian16(0) + LittleEndian32(14);
    // Two entries: 0x0201 is the thumbnail's offset, 0x0202 its length. The directory takes 2 + 2
    // * 12 + 4 = 30 bytes from 14 on, hence the offset 44; another entry would move it by 12.
    tiff += LittleEndian16(2) + LittleEndian16(0x0201) + LittleEndian16(4) + LittleEndian32(1) + LittleEndian32(44);
    tiff += LittleEndian16(0x0202) + LittleEndian16(4) + LittleEndian32(1) + LittleEndian32(uint32_t(thumb.size()));
    tiff += LittleEndian32(0);
    // The explicit length 6 keeps the two zero bytes, at which a plain literal would end. Offsets
    // in the TIFF data count from behind this signature.
    const std::string body = std::string("Exif\0\0", 6) + tiff + thumb;
    const size_t length = body.size() + 2;
    // JPEG lengths have the high byte first, unlike the TIFF fields above.
    return jpeg.substr(0, 2) + "\xFF\xE1" + char(length >> 8) + char(length & 0xFF) + body + jpeg.substr(2);
}

// One folder per kind: one picture and links to it under the other names.
struct TPhotoFolder {
    QTemporaryDir Dir;
    std::vector<std::string> Files;
    // The size of one file, not of the folder.
    size_t Bytes = 0;
    explicit TPhotoFolder(bool exif)
    {
        const TBitmap24 photo = Photo(4000, 3000);
        std::string jpeg = EncodeJPEG(photo, 92);
        if (exif) {
            TBitmap24 small(160, 120);
            // Every 25th pixel both ways: 4000 / 160 and 3000 / 120 are both 25, so the last one
            // read is (3975, 2975).
            for (int y = 0; y < 120; ++y)
                for (int x = 0; x < 160; ++x)
                    small.SetPixel(x, y, photo.PixelColor(x * 25, y * 25));
            jpeg = WithExif(jpeg, EncodeJPEG(small, 85));
        }
        Bytes = jpeg.size();
        const std::string first = Dir.filePath("p0000.jpg").toStdString();
        std::ofstream(first, std::ios::binary).write(jpeg.data(), std::streamsize(jpeg.size()));
        Files.push_back(first);
        // Starts at 1 because p0000.jpg is written already. Hard links share its data, so 500
        // names take the disk space of one picture; a link that cannot be made throws.
        for (int i = 1; i < FileCount(); ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "p%04d.jpg", i);
            Files.push_back(Dir.filePath(name).toStdString());
            std::filesystem::create_hard_link(first, Files.back());
        }
    }
};

TPhotoFolder& Folder(bool exif)
{
    // The first call builds both folders, whichever is asked for, and they stay until the program
    // ends. The benchmarks call this ahead of their loops, so that the encoding is not timed.
    static TPhotoFolder plain(false), withExif(true);
    return exif ? withExif : plain;
}

void BM_ThumbnailScan(benchmark::State& state)
{
    const bool exif = state.range(0) != 0;
    TPhotoFolder& folder = Folder(exif);
    for (auto _ : state) {
        TThumbsListView list;
        list.DisableOwner = false;
        list.SetThumbsSize(100);
        QElapsedTimer clock;
        // first stays -1, and is reported so, if no row ever arrives. last starts at 0 so that the
        // wait for the first tick counts as a pause too.
        qint64 first = -1, last = 0, longestPause = 0;
        QObject::connect(list.model(), &QAbstractItemModel::rowsInserted, [&] {
            if (first < 0)
                first = clock.elapsed();
        });
        QTimer ticks;
        ticks.setInterval(5);
        // A pause is the time between two ticks: ticks at 5, 10 and 52 ms give 42. An idle thread
        // therefore shows about 5, not 0.
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            longestPause = std::max(longestPause, now - last);
            last = now;
        });
        clock.start();
        ticks.start();
        list.ScanFolder(folder.Dir.path().toStdString(), {}, "*.jpg");
        list.WaitForScan();
        const double seconds = double(clock.elapsed()) / 1000;
        state.counters["seconds"] = seconds;
        state.counters["first_ms"] = double(first);
        // Divides by the files in the folder, while the counter "files" has the rows of the list;
        // if the two differ, some file got no row.
        state.counters["ms_per_file"] = seconds * 1000 / double(folder.Files.size());
        state.counters["longest_pause_ms"] = double(longestPause);
        state.counters["file_mb"] = double(folder.Bytes) / 1e6;
        state.counters["files"] = double(list.count());
    }
}
BENCHMARK(BM_ThumbnailScan)->Arg(1)->Arg(0)->ArgName("exif")->Iterations(1)->Unit(benchmark::kSecond);

// One process after another, so each file's time includes starting djpeg. The 500 x 375 result
// goes to the null device, which keeps disk writes out of the figure.
void BM_DjpegEighth(benchmark::State& state)
{
    TPhotoFolder& folder = Folder(false);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        for (const std::string& file : folder.Files) {
            QProcess djpeg;
            djpeg.setStandardOutputFile(QProcess::nullDevice());
            djpeg.start("djpeg", {"-scale", "1/8", QString::fromStdString(file)});
            djpeg.waitForFinished(-1);
        }
        const double seconds = double(clock.elapsed()) / 1000;
        state.counters["seconds"] = seconds;
        state.counters["ms_per_file"] = seconds * 1000 / double(folder.Files.size());
    }
}
BENCHMARK(BM_DjpegEighth)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
