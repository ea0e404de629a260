/*
 * Checks how thumbnails are computed from picture files and how the thumbnail list scans a folder
 * with a worker thread. The first helpers build JPEG and PNG bytes by hand, with false sizes or an
 * embedded EXIF thumbnail, that a normal encoder would not write. ScanFixture then collects the
 * signals of one list; a test starts ScanFolder and mostly calls WaitForScan before it reads the
 * rows, while others cancel or destroy the list halfway. The last test turns to clicks and the
 * item index.
 */
#include "app/browser/progress_form.h"
#include "app/browser/thumb_maker.h"
#include "app/browser/thumbs_list_view.h"
#include "app/documents/imaging/picture_files.h"
#include "imaging/picture_fixtures.h"
#include "test_support.h"
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QUrl>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace thumbtest {

using bmtest::WriteFileBytes;

constexpr uint32_t kRed = 0x0000FF, kBlue = 0xFF0000; // red in the low byte

// JPEG is lossy, so a colour read back from these bytes is only near the given one; tests on them
// compare with a threshold.
std::string Jpeg(int width, int height, uint32_t color = kRed)
{
    return EncodeJPEG(imgtest::Uniform(width, height, color), 90);
}

// The CRC-32 that PNG chunks carry, worked bit by bit. The term 0 - (crc & 1) is all ones when the
// low bit is set and zero otherwise, so the polynomial is applied without a branch.
uint32_t Crc(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores its numbers with the highest byte first: 100000 becomes the bytes 00 01 86 A0.
std::string Be32(uint32_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// A PNG whose header claims width x height; its data is that of a 1 x 1 picture.
std::string PngClaiming(uint32_t width, uint32_t height)
{
    std::string png = imgtest::WritePng(imgtest::Uniform(1, 1, kRed));
    // The signature takes 8 bytes and the chunk length 4, so "IHDR" starts at 12, the width at 16
    // and the height at 20. The five bytes from 24 on (depth, colour type and so on) are kept.
    // Type and data make the 17 bytes replaced below, and the checksum over them follows at 29.
    // With a correct checksum the picture can be refused for its size, not for a damaged header.
    const std::string ihdr = "IHDR" + Be32(width) + Be32(height) + png.substr(24, 5);
    png.replace(12, 17, ihdr);
    png.replace(29, 4, Be32(Crc(ihdr)));
    return png;
}

// The "II" at the head of the TIFF data announces the lowest byte first, so everything behind it
// is written through these two.
std::string Le16(uint32_t v) { return {char(v), char(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

// A JPEG with an EXIF block holding thumb, as cameras write it: IFD0 empty, IFD1 pointing at the thumbnail.
std::string WithExifThumbnail(const std::string& jpeg, const std::string& thumb)
{
    std::string tiff = "II*" + std::string(1, '\0') + Le32(8);
    tiff += Le16(0) + Le32(14);                                    // IFD0: no entries, then IFD1
    tiff += Le16(2);                                               // IFD1
    // The offset counts from the start of the TIFF data: 14 for the header and IFD0, 2 for the
    // entry count, 24 for two entries of 12 bytes and 4 for the link to a next directory, 44 in
    // all. Changing the number of entries means changing this sum.
    tiff += Le16(0x0201) + Le16(4) + Le32(1) + Le32(14 + 2 + 24 + 4); // where the thumbnail starts
    tiff += Le16(0x0202) + Le16(4) + Le32(1) + Le32(uint32_t(thumb.size()));
    tiff += Le32(0);
    const std::string body = std::string("Exif\0\0", 6) + tiff + thumb;
    // The segment length counts its own two bytes but not the marker. It has 16 bits, so the body,
    // thumbnail included, may hold 65533 bytes at most.
    const size_t length = body.size() + 2;
    const std::string app1 = std::string("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + body;
    // The block goes directly behind the two-byte start marker, ahead of the rest of the picture.
    return jpeg.substr(0, 2) + app1 + jpeg.substr(2);
}

// The middle lies inside the fitted picture whatever its shape; a corner could be in the
// transparent margin.
QRgb CentrePixel(const QImage& image) { return image.pixel(image.width() / 2, image.height() / 2); }

TEST(ThumbFit, LongerEdgeFillsTheSquareAndThinPicturesStayVisible)
{
    struct Case {
        int w, h, s;
        TThumbFit fit;
    };
    // The shorter edge is rounded down and the rest is split, again rounded down: 200 x 100 at 25
    // gives a height of 12 and a top of 6. A 1 x 5000 picture at 100 would get a width of 0; it is
    // raised to 1 and placed at 49.
    const Case cases[] = {
        {200, 100, 100, {0, 25, 100, 50}}, {100, 200, 100, {25, 0, 50, 100}}, {1, 5000, 100, {49, 0, 1, 100}},
        {200, 100, 25, {0, 6, 25, 12}},    {100, 200, 25, {6, 0, 12, 25}},    {1, 5000, 25, {12, 0, 1, 25}},
        {200, 100, 500, {0, 125, 500, 250}}, {100, 200, 500, {125, 0, 250, 500}}, {5000, 1, 500, {0, 249, 500, 1}},
        {300, 300, 100, {0, 0, 100, 100}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThumbFitRect(c.w, c.h, c.s), c.fit) << c.w << "x" << c.h << " at " << c.s;
}

TEST(ThumbFit, OutsideTheFitTheThumbnailIsTransparent)
{
    QImage wide(200, 100, QImage::Format_RGB32);
    wide.fill(Qt::red);
    const QImage thumb = ComposeThumbnail(wide, 100);
    ASSERT_EQ(thumb.size(), QSize(100, 100));
    // 200 x 100 in a square of 100 fills rows 25 to 74. The rows checked are the first and last
    // inside and their neighbours outside, so a shift by one row shows.
    EXPECT_EQ(qAlpha(thumb.pixel(50, 24)), 0);
    EXPECT_EQ(thumb.pixel(50, 25), qRgb(255, 0, 0));
    EXPECT_EQ(thumb.pixel(50, 74), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(thumb.pixel(50, 75)), 0);
}

TEST(ThumbFit, JpegsDecodeAtTheSmallestEighthThatIsBigEnough)
{
    const std::string jpeg = Jpeg(800, 600);
    struct Case {
        int minEdge, width, height;
    };
    // The longer edge decides. An eighth of 800 is 100, enough for 25 and for 100 itself; 101
    // needs two eighths, which gives 200 x 150, and 500 is five eighths exactly. A request above
    // the picture's size gives the full size, not an enlargement.
    const Case cases[] = {{25, 100, 75}, {100, 100, 75}, {101, 200, 150}, {500, 500, 375}, {900, 800, 600}};
    for (const Case& c : cases) {
        const TBitmap24 picture = DecodeJPEGScaled(jpeg, c.minEdge);
        EXPECT_EQ(picture.Width, c.width) << c.minEdge;
        EXPECT_EQ(picture.Height, c.height) << c.minEdge;
    }
}

TEST(ThumbFit, ExifThumbnailIsUsedOnlyWhenItFits)
{
    bmtest::TempDir dir;
    struct Case {
        int thumbW, thumbH, size;
        bool fromExif;
    };
    const Case cases[] = {
        {160, 120, 100, true},  // big enough, the picture's shape
        {160, 120, 200, false}, // too small for the size
        {160, 90, 100, false},  // another shape (a letter-boxed thumbnail)
        {120, 160, 100, false}, // turned
    };
    for (const Case& c : cases) {
        const std::string file = dir.file("exif.jpg");
        // The picture is red and its embedded thumbnail blue, so the colour in the middle tells
        // which was used. 160 x 120 has the 4:3 shape of 800 x 600.
        WriteFileBytes(file, WithExifThumbnail(Jpeg(800, 600, kRed), Jpeg(c.thumbW, c.thumbH, kBlue)));
        const QImage thumb = MakeFileThumbnail(file, c.size);
        ASSERT_FALSE(thumb.isNull());
        const QRgb centre = CentrePixel(thumb);
        EXPECT_EQ(qBlue(centre) > 200, c.fromExif) << c.thumbW << "x" << c.thumbH << " at " << c.size;
        EXPECT_EQ(qRed(centre) > 200, !c.fromExif);
    }
}

TEST(ThumbFit, DamagedAndOversizedPicturesGiveNone)
{
    bmtest::TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The huge one is a well-formed header that would ask for some 30 GB at three bytes a pixel.
    // The others have no height, a broken body, no bytes at all, or text under a picture's name.
    const Case cases[] = {
        {"huge.png", PngClaiming(100000, 100000)},
        {"flat.png", PngClaiming(0, 10)},
        {"broken.jpg", std::string("\xFF\xD8\xFF\xE0garbage", 11)},
        {"empty.gif", ""},
        {"text.png", "hello"},
    };
    for (const Case& c : cases) {
        WriteFileBytes(dir.file(c.name), c.bytes);
        EXPECT_TRUE(MakeFileThumbnail(dir.file(c.name), 100).isNull()) << c.name;
    }
    // Goes through the same header rewriting with the true size, which shows that the refusals
    // above come from the claimed sizes and not from the helper.
    WriteFileBytes(dir.file("fine.png"), PngClaiming(1, 1));
    EXPECT_FALSE(MakeFileThumbnail(dir.file("fine.png"), 100).isNull());
}

// A folder of pictures and the signals of one list.
struct ScanFixture {
    bmtest::TempDir dir;
    TThumbsListView list;
    std::vector<int> progress;
    int begins = 0, ends = 0;
    ScanFixture()
    {
        // The list has no parent in this fixture. The setting is on by default, as the cancel test
        // shows: it finds its owner disabled without asking for it.
        list.DisableOwner = false;
        QObject::connect(&list, &TThumbsListView::ProgressChanged, [this](int p) { progress.push_back(p); });
        QObject::connect(&list, &TThumbsListView::BeginScan, [this] { ++begins; });
        QObject::connect(&list, &TThumbsListView::EndScan, [this] { ++ends; });
    }
    std::string Folder() const { return dir.path().string(); }
    // Encodes once and writes the same bytes n times. Counting from 1000 keeps the numbers at four
    // digits, so that name order is also number order.
    void AddJpegs(int n)
    {
        const std::string jpeg = Jpeg(320, 240);
        for (int i = 0; i < n; ++i)
            WriteFileBytes(dir.file("p" + std::to_string(1000 + i) + ".jpg"), jpeg);
    }
    // Unlike a sorted set of names this keeps the list's own order, so comparisons with it check
    // the sorting too.
    std::vector<std::string> Captions() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < list.count(); ++i)
            out.push_back(list.item(i)->text().toStdString());
        return out;
    }
};

TEST(ThumbsScan, PicturesInNameOrderTheRestLeftOutProgressRising)
{
    ScanFixture f;
    WriteFileBytes(f.dir.file("B.PNG"), imgtest::WritePng(imgtest::Uniform(40, 20, kRed)));
    WriteFileBytes(f.dir.file("a.jpg"), Jpeg(20, 40));
    WriteFileBytes(f.dir.file("c.jpeg"), "damaged");
    WriteFileBytes(f.dir.file("d.png"), PngClaiming(100000, 100000));
    WriteFileBytes(f.dir.file("notes.txt"), "text");
    std::filesystem::create_directory(f.dir.file("e.gif"));
    f.list.ScanFolder(f.Folder(), "", "*.gif;*.png;*.jpg;*.jpeg");
    EXPECT_TRUE(f.list.Scanning());
    f.list.WaitForScan();
    // By bytes "B" would come before "a", so the order ignores case, and the pattern "*.png" has
    // matched "B.PNG".
    EXPECT_EQ(f.Captions(), (std::vector<std::string>{"a.jpg", "B.PNG"}));
    EXPECT_EQ(f.list.GetFileName(1), f.dir.file("B.PNG"));
    EXPECT_EQ(f.list.GetFileName(2), "");
    EXPECT_EQ(f.begins, 1);
    EXPECT_EQ(f.ends, 1);
    // Four files match, so each is worth 25, the two that give no thumbnail included. The folder
    // named e.gif and the text file do not count. The closing 0 is the reset at the end of the
    // scan.
    EXPECT_EQ(f.progress, (std::vector<int>{25, 50, 75, 100, 0}));
    EXPECT_EQ(f.list.ScannedCount(), 2);
}

// A scan whose thread cannot start ends at once and says why; its owner is usable again.
TEST(ThumbsScan, AScanWhoseThreadCannotStartEndsAndSaysWhy)
{
    ScanFixture f;
    bmtest::TRecordingDialogs dialogs;
    QWidget owner;
    f.list.setParent(&owner);
    f.list.DisableOwner = true;
    f.AddJpegs(2);
    {
        // No thread may start inside this block, so ScanFolder has to clean up by itself. The
        // second scan, after the block, proves that no state was left over from the failed one.
        bmtest::TAllowedStarts none(0);
        f.list.ScanFolder(f.Folder(), "", "*.jpg");
    }
    EXPECT_FALSE(f.list.Scanning());
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_EQ(f.ends, 1);
    EXPECT_EQ(dialogs.Texts, std::vector<std::string>{"The thumbnails could not be made (Resource temporarily unavailable)."});
    f.list.ScanFolder(f.Folder(), "", "*.jpg");
    f.list.WaitForScan();
    EXPECT_EQ(f.list.count(), 2);
    // The owner is destroyed before the fixture and deletes its children. The list is a member,
    // not a heap object, so it has to be taken out first.
    f.list.setParent(nullptr);
}

TEST(ThumbsScan, AtMostAHundredAndOneRisingProgressValues)
{
    ScanFixture f;
    f.AddJpegs(230);
    f.list.SetThumbsSize(25);
    f.list.ScanFolder(f.Folder(), "", "*.jpg");
    f.list.WaitForScan();
    ASSERT_FALSE(f.progress.empty());
    EXPECT_EQ(f.progress.back(), 0);
    // The closing 0 is removed first, as it would break the check for rising values. The rest must
    // rise strictly: 230 files share at most the 101 values from 0 to 100, so files that do not
    // change the percentage send no signal.
    f.progress.pop_back();
    EXPECT_LE(f.progress.size(), 101u);
    EXPECT_TRUE(std::is_sorted(f.progress.begin(), f.progress.end()));
    EXPECT_EQ(std::adjacent_find(f.progress.begin(), f.progress.end()), f.progress.end());
    EXPECT_EQ(f.progress.back(), 100);
    EXPECT_EQ(f.list.count(), 230);
}

TEST(ThumbsScan, ASecondScanWhileOneRunsDoesNothing)
{
    ScanFixture f;
    f.AddJpegs(3);
    bmtest::TempDir other;
    WriteFileBytes(other.file("x.jpg"), Jpeg(10, 10));
    f.list.ScanFolder(f.Folder(), "", "*.jpg");
    f.list.ScanFolder(other.path().string(), "", "*.jpg");
    f.list.WaitForScan();
    // Three rows, not one: the second call neither replaced the running scan nor waited its turn
    // behind it, and it raised no signals of its own.
    EXPECT_EQ(f.list.count(), 3);
    EXPECT_EQ(f.begins, 1);
    EXPECT_EQ(f.ends, 1);
}

TEST(ThumbsScan, CancelStopsAfterTheFileInHandAndEndsProperly)
{
    ScanFixture f;
    f.AddJpegs(60);
    QWidget owner;
    auto* list = new TThumbsListView(&owner);
    int ends = 0;
    QObject::connect(list, &TThumbsListView::EndScan, [&] { ++ends; });
    // Cancels from inside the first progress signal, with the scan surely under way. The file just
    // done still gets its row, hence at least one, and the owner, the progress and the end signal
    // are put right as after a full scan.
    QObject::connect(list, &TThumbsListView::ProgressChanged, [list](int p) {
        if (p > 0)
            list->Cancel();
    });
    list->ScanFolder(f.Folder(), "", "*.jpg");
    EXPECT_FALSE(owner.isEnabled());
    list->WaitForScan();
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_EQ(list->Progress(), 0);
    EXPECT_FALSE(list->Scanning());
    EXPECT_GE(list->count(), 1);
    EXPECT_LT(list->count(), 60);
}

TEST(ThumbsScan, TheProgressWindowShowsTheCaptionsAndItsCancelStopsTheScan)
{
    enum How { None, Click, Escape };
    for (const How how : {None, Click, Escape}) {
        SCOPED_TRACE(int(how));
        ScanFixture f;
        f.AddJpegs(60);
        f.list.ShowProgress = how != None;
        f.list.LabelDoCaption = "Making pictures";
        f.list.CancelBtnCaption = "&Stop";
        int shownValue = -1;
        bool stopped = false;
        QObject::connect(&f.list, &TThumbsListView::ProgressChanged, [&](int p) {
            TProgressForm* form = f.list.ProgressForm();
            if (how == None) {
                EXPECT_EQ(form, nullptr);
            }
            // The checks run once, at the first real progress value. The reset to 0 and signals
            // that still arrive after the cancelling are passed over.
            if (how == None || p == 0 || stopped)
                return;
            ASSERT_NE(form, nullptr);
            EXPECT_TRUE(form->isVisible());
            EXPECT_EQ(form->windowTitle().toStdString(), "Info");
            EXPECT_EQ(form->LabelDo->text().toStdString(), "Making pictures");
            EXPECT_EQ(form->BtnCancel->text().toStdString(), "&Stop");
            shownValue = form->ProgressBar->value();
            EXPECT_EQ(shownValue, p);
            // Set before the click, so that a progress signal raised while the click is handled
            // does not start the same steps again.
            stopped = true;
            if (how == Click)
                QTest::mouseClick(form->BtnCancel, Qt::LeftButton);
            else
                QTest::keyClick(form, Qt::Key_Escape);
            EXPECT_TRUE(f.list.Cancelled());
        });
        f.list.ScanFolder(f.Folder(), "", "*.jpg");
        f.list.WaitForScan();
        EXPECT_EQ(f.ends, 1);
        EXPECT_EQ(f.list.ProgressForm(), nullptr);
        EXPECT_EQ(f.list.Progress(), 0);
        if (how == None) {
            EXPECT_EQ(f.list.count(), 60);
        } else {
            // The value starts at -1, so this also proves that the slot ran and saw the window.
            EXPECT_GT(shownValue, 0);
            EXPECT_LT(f.list.count(), 60);
        }
    }
}

TEST(ThumbsScan, AThumbnailDragsItsFileAsAFileUrl)
{
    ScanFixture f;
    f.AddJpegs(2);
    f.list.ScanFolder(f.Folder(), "", "*.jpg");
    f.list.WaitForScan();
    ASSERT_EQ(f.list.count(), 2);
    EXPECT_TRUE(f.list.dragEnabled());
    QAbstractItemModel* model = f.list.model();
    // The model hands out a new object that belongs to the caller, so it is held in a unique_ptr.
    // The second row is asked for, since with the first a wrong index could go unnoticed.
    const std::unique_ptr<QMimeData> data(model->mimeData({model->index(1, 0)}));
    ASSERT_TRUE(data);
    ASSERT_EQ(data->urls().size(), 1);
    EXPECT_EQ(data->urls()[0], QUrl::fromLocalFile(QString::fromStdString(f.dir.file("p1001.jpg"))));
    EXPECT_TRUE(model->mimeTypes().contains("text/uri-list"));
}

TEST(ThumbsScan, DestroyedMidScan)
{
    ScanFixture f;
    f.AddJpegs(40);
    auto list = std::make_unique<TThumbsListView>();
    bool seen = false;
    QObject::connect(list.get(), &TThumbsListView::ProgressChanged, [&] { seen = true; });
    list->ScanFolder(f.Folder(), "", "*.jpg");
    // Waits until the worker has reported once, so that the list is destroyed during a scan and
    // not before the thread does any work.
    while (!seen)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    list.reset();
    // What the worker posted before it was stopped lands on nothing.
    QCoreApplication::processEvents();
    SUCCEED();
}

TEST(ThumbsScan, AFifoNamedLikeAPictureNeverBlocksTheScan)
{
    ScanFixture f;
    WriteFileBytes(f.dir.file("a.jpg"), Jpeg(20, 10));
    // Opening a FIFO for reading normally waits until someone opens it for writing, which nobody
    // does here. The link y.jpg points at it, so a check has to look at what a name leads to, not
    // at the name's own entry.
    ASSERT_EQ(mkfifo(f.dir.file("x.jpg").c_str(), 0600), 0);
    std::filesystem::create_symlink("x.jpg", f.dir.file("y.jpg"));
    EXPECT_EQ(TThumbsListView::ScanList(f.Folder(), "*.jpg"), std::vector<std::string>{f.dir.file("a.jpg")});
    // Should a name become a FIFO after the listing, the reader opens nothing that waits for a writer.
    for (const char* name : {"x.jpg", "y.jpg"})
        EXPECT_TRUE(MakeFileThumbnail(f.dir.file(name), 100).isNull()) << name;
    f.list.ScanFolder(f.Folder(), "", "*.jpg");
    f.list.WaitForScan();
    EXPECT_EQ(f.Captions(), std::vector<std::string>{"a.jpg"});
    EXPECT_EQ(f.ends, 1);
    // Cancelled at once and closed while scanning: the worker ends.
    auto list = std::make_unique<TThumbsListView>();
    list->ScanFolder(f.Folder(), "", "*.jpg");
    list->Cancel();
    list.reset();
    QCoreApplication::processEvents();
}

TEST(ThumbsScan, MissingOrEmptyFolderGivesAWholeCycle)
{
    for (const bool missing : {true, false}) {
        ScanFixture f;
        f.list.ScanFolder(missing ? f.dir.file("gone") : f.Folder(), "", "*.jpg");
        f.list.WaitForScan();
        EXPECT_EQ(f.list.count(), 0);
        EXPECT_EQ(f.begins, 1);
        EXPECT_EQ(f.ends, 1);
        // With no file to work on not even the closing 0 is sent, though the begin and end signals
        // still come in a pair.
        EXPECT_TRUE(f.progress.empty());
    }
}

TEST(ThumbsScan, SizeIsClampedAndLinkFolderPreferred)
{
    TThumbsListView list;
    // The range is 25 to 500. Values just outside, 24 and 501, and a negative one are moved to the
    // nearer end instead of being refused.
    const std::pair<int, int> sizes[] = {{0, 25}, {24, 25}, {25, 25}, {100, 100}, {500, 500}, {501, 500}, {-7, 25}};
    for (const auto& [given, kept] : sizes) {
        list.SetThumbsSize(given);
        EXPECT_EQ(list.ThumbsSize(), kept) << given;
    }
    ScanFixture f;
    bmtest::TempDir linked;
    WriteFileBytes(f.dir.file("a.jpg"), Jpeg(10, 10));
    WriteFileBytes(f.dir.file("b.jpg"), Jpeg(10, 10));
    // Not a picture, yet b.jpg still gets its row: the thumbnail is made from the scanned folder,
    // while the row's file name points into the linked folder because a file of that name exists
    // there. a.jpg has no counterpart and keeps its own path.
    WriteFileBytes(linked.file("b.jpg"), "the linked one");
    f.list.ScanFolder(f.Folder(), linked.path().string(), "*.jpg");
    f.list.WaitForScan();
    EXPECT_EQ(f.list.GetFileName(0), f.dir.file("a.jpg"));
    EXPECT_EQ(f.list.GetFileName(1), linked.file("b.jpg"));
}

TEST(ThumbsClicks, ClicksSetTheItemIndexAndTellOfIt)
{
    ScanFixture f;
    f.AddJpegs(3);
    f.list.ScanFolder(f.Folder(), "", "*.jpg");
    f.list.WaitForScan();
    f.list.resize(600, 400);
    f.list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.list));
    QSignalSpy changed(&f.list, &TThumbsListView::ChgSelectedFile);
    QSignalSpy clicked(&f.list, &TThumbsListView::ItemClick);
    QSignalSpy doubled(&f.list, &TThumbsListView::ItemDblClick);
    const auto centre = [&](int i) { return f.list.visualItemRect(f.list.item(i)).center(); };

    QTest::mouseClick(f.list.viewport(), Qt::LeftButton, {}, centre(1));
    EXPECT_EQ(f.list.ItemIndex(), 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(clicked.count(), 1);
    QTest::mouseClick(f.list.viewport(), Qt::LeftButton, {}, centre(1));
    EXPECT_EQ(changed.count(), 1); // the same item: no change
    EXPECT_EQ(clicked.count(), 2);
    // The right button moves the item index and reports the change, but it is no ItemClick: that
    // count stays at 2.
    QTest::mousePress(f.list.viewport(), Qt::RightButton, {}, centre(2));
    QTest::mouseRelease(f.list.viewport(), Qt::RightButton, {}, centre(2));
    EXPECT_EQ(f.list.ItemIndex(), 2);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(clicked.count(), 2);
    QTest::mouseDClick(f.list.viewport(), Qt::LeftButton, {}, centre(0));
    EXPECT_EQ(doubled.count(), 1);
    EXPECT_EQ(f.list.ItemIndex(), 0);

    // An index past the end goes to the last of the three rows, and anything below zero becomes
    // -1, no item.
    f.list.SetItemIndex(99);
    EXPECT_EQ(f.list.ItemIndex(), 2);
    EXPECT_EQ(f.list.currentRow(), 2);
    f.list.SetItemIndex(-5);
    EXPECT_EQ(f.list.ItemIndex(), -1);
}

} // namespace thumbtest
