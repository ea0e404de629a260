/*
 * Builds icon files in memory, gives them to file profiles and checks which picture each profile
 * ends up with. Every picture is one solid colour, so a single pixel read back from an image list
 * tells which one was chosen, even after scaling. The profiles are added first and the icons
 * loaded in one pass, which leaves its results as list indices in the profiles. A second pass over
 * the same profiles then shows that the pass can be repeated.
 */
#include "app/documents/icon_display.h"
#include "app/main/scheme_commands.h"
#include "assist/phpfunc/php_func_collection.h"
#include "settings/file_profiles.h"
#include "settings/manual_options.h"
#include "settings/syntax_collection.h"
#include "test_support.h"
#include <QBuffer>
#include <QImage>
#include <QMainWindow>
#include <gtest/gtest.h>

namespace {

// An icon file of several pictures (PNG entries), each of one colour.
std::string IconFile(const std::vector<std::pair<int, QColor>>& pictures)
{
    std::vector<QByteArray> pngs;
    for (const auto& [size, colour] : pictures) {
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        pngs.push_back(bytes);
    }
    std::string out;
    // Both helpers write the low part first: 0x0102 goes out as the bytes 02 01, whatever the byte
    // order of the machine.
    auto word = [&out](uint16_t v) { out += char(v & 0xFF), out += char(v >> 8); };
    auto dword = [&word](uint32_t v) { word(uint16_t(v & 0xFFFF)), word(uint16_t(v >> 16)); };
    word(0), word(1), word(uint16_t(pictures.size()));
    // The picture data begins after the 6-byte header and one 16-byte entry per picture, so at 54
    // for three pictures. Each entry needs this offset before any data is written, which is why
    // the PNGs are made first.
    uint32_t offset = uint32_t(6 + 16 * pictures.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
        out += char(pictures[i].first), out += char(pictures[i].first), out += '\0', out += '\0';
        word(1), word(32), dword(uint32_t(pngs[i].size())), dword(offset);
        offset += uint32_t(pngs[i].size());
    }
    for (const QByteArray& png : pngs)
        out.append(png.constData(), size_t(png.size()));
    return out;
}

QColor Centre(const TImageList& list, int index)
{
    const QImage image = list.Image(index).toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

// The picture nearest 32 pixels is the large icon, the one nearest 16 the small; without a usable file
// a profile keeps icon 0.
TEST(SchemeCommands, ProfileIconsAreThePicturesNearestTheirSizes)
{
    bmtest::TempDir dir;
    bmtest::WriteFileBytes(dir.file("three.ico"), IconFile({{48, Qt::blue}, {16, Qt::red}, {24, Qt::green}}));
    bmtest::WriteFileBytes(dir.file("one.ico"), IconFile({{32, Qt::yellow}}));
    bmtest::WriteFileBytes(dir.file("broken.ico"), "not an icon at all");
    QMainWindow window;
    TSyntaxCollection schemes;
    TFileProfileCollection profiles;
    TManualOptions options(dir.path().string() + "/");
    TPHPFuncCollection functions;
    TIconSelForm picker;
    TSchemeCommands commands(window, schemes, profiles, options, functions, picker);
    // The order fixes the indices used below: 0 has three pictures, 1 has one, and 2 to 4 have
    // nothing that can be loaded.
    for (const char* icon : {"three.ico", "one.ico", "broken.ico", "missing.ico", ""}) {
        TFileProfileCollectionItem& item = profiles.Add();
        item.Active = true;
        item.Profile().IconFile = icon;
    }
    commands.LoadFileProfileIcons(dir.path().string() + "/");
    const TFileProfileCollectionItem& three = profiles.GetItem(0);
    ASSERT_GE(three.LargeIcon, 4);
    // For 32 the distances are 16 from the blue 48, 8 from the green 24 and 16 from the red one,
    // so green wins.
    EXPECT_EQ(Centre(commands.ImagesBigFile, three.LargeIcon), QColor(Qt::green));
    EXPECT_EQ(Centre(commands.ImagesFile, three.SmallIcon), QColor(Qt::red));
    const TFileProfileCollectionItem& one = profiles.GetItem(1);
    ASSERT_GE(one.LargeIcon, 4);
    EXPECT_EQ(Centre(commands.ImagesBigFile, one.LargeIcon), QColor(Qt::yellow));
    EXPECT_EQ(Centre(commands.ImagesFile, one.SmallIcon), QColor(Qt::yellow));
    // The only picture is 32 wide, so it has to be scaled down for the small list.
    EXPECT_EQ(commands.ImagesFile.Image(one.SmallIcon).width(), 16);
    for (int i = 2; i < 5; ++i) {
        EXPECT_EQ(profiles.GetItem(i).LargeIcon, 0) << i;
        EXPECT_EQ(profiles.GetItem(i).SmallIcon, 0) << i;
    }
    // A second pass adds nothing for profiles that have their icons.
    const int count = commands.ImagesBigFile.Count();
    commands.LoadFileProfileIcons(dir.path().string() + "/");
    EXPECT_EQ(commands.ImagesBigFile.Count(), count);
}
