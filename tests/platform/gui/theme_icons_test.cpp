// The standard commands' pictures: a desktop theme's icons by their freedesktop names, and pictures of our
// own, one for each command, where the theme has none.
#include "platform/gui/theme_icons.h"
#include "test_support.h"
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>
#include <filesystem>
#include <map>

namespace {

// The names must differ from one another: the last test expects a new picture for each entry and
// would fail on a repeated name.
const char* const kCommands[] = {"document-new", "document-open", "document-save", "document-save-all",
                                 "window-close", "edit-cut",      "edit-copy",     "edit-paste",
                                 "edit-undo",    "edit-redo",     "help-contents", "document-print",
                                 "view-refresh", "edit-find"};

// One size and one pixel format make pictures from different icons comparable, both as images and
// byte by byte.
QImage Picture(const QIcon& icon) { return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32); }

// A theme of our own in a folder of the test's: a 16-pixel icon of one colour per name.
struct ThemeIcons : ::testing::Test {
    bmtest::TempDir dir;
    // Search paths and theme name are global to the application. These initializers run when the
    // fixture is constructed, before a test calls WriteTheme, so TearDown can put the earlier
    // values back.
    QStringList paths = QIcon::themeSearchPaths();
    QString theme = QIcon::themeName();

    // Lays out the folders an icon theme needs: edit-cut of bmtheme becomes
    // icons/bmtheme/16x16/actions/edit-cut.png, and index.theme has to list that directory for its
    // icons to be found. The files are complete before the theme is switched on.
    void WriteTheme(const char* name, const std::map<std::string, QColor>& icons)
    {
        const std::string root = dir.file(std::string("icons/") + name);
        std::filesystem::create_directories(root + "/16x16/actions");
        bmtest::WriteFileBytes(root + "/index.theme", std::string("[Icon Theme]\nName=") + name +
                                                          "\nDirectories=16x16/actions\n\n"
                                                          "[16x16/actions]\nSize=16\nType=Fixed\n");
        for (const auto& [icon, color] : icons) {
            QImage image(16, 16, QImage::Format_ARGB32);
            image.fill(color);
            ASSERT_TRUE(image.save(QString::fromStdString(root + "/16x16/actions/" + icon + ".png")));
        }
        // This replaces the whole list of search paths instead of adding to it, so that themes
        // installed in the desktop's usual folders do not supply the icons.
        QIcon::setThemeSearchPaths({QString::fromStdString(dir.file("icons"))});
        QIcon::setThemeName(QString::fromLatin1(name));
    }
    void TearDown() override
    {
        QIcon::setThemeSearchPaths(paths);
        QIcon::setThemeName(theme);
    }
};

TEST_F(ThemeIcons, TheDesktopThemesIconStandsForTheCommand)
{
    WriteTheme("bmtheme", {{"edit-cut", Qt::red}, {"edit-copy", Qt::green}, {"edit-paste", Qt::blue}});
    const std::pair<const char*, QColor> cases[] = {
        {"edit-cut", Qt::red}, {"edit-copy", Qt::green}, {"edit-paste", Qt::blue}};
    for (const auto& [name, color] : cases) {
        const QIcon icon = StandardIcon(name);
        // The name shows that the icon came from the theme; the pixel in the middle shows that it
        // is the file written for this command and not another one's.
        EXPECT_EQ(icon.name(), QString::fromLatin1(name));
        EXPECT_EQ(Picture(icon).pixelColor(8, 8), color) << name;
    }
    // What the theme lacks is ours.
    EXPECT_EQ(Picture(StandardIcon("edit-find")), Picture(FallbackIcon("edit-find")));
}

TEST_F(ThemeIcons, WithoutThemeIconsEveryCommandHasAPictureOfItsOwn)
{
    // The theme exists but holds no icons, so each command has to fall back to the built-in
    // picture.
    WriteTheme("bmempty", {});
    std::map<std::string, const char*> seen; // picture bytes: name
    for (const char* name : kCommands) {
        const QIcon icon = StandardIcon(name);
        ASSERT_FALSE(icon.isNull()) << name;
        const QImage picture = Picture(icon);
        EXPECT_EQ(picture, Picture(FallbackIcon(name))) << name;
        // At 16 by 16 pixels of four bytes the rows have no padding, so the 1024 bytes are pixels
        // only and equal pictures give equal keys.
        const std::string bytes(reinterpret_cast<const char*>(picture.constBits()), size_t(picture.sizeInBytes()));
        // When the key is already there, emplace keeps the old entry and returns it, so the
        // message can name the command with the same picture.
        const auto [at, fresh] = seen.emplace(bytes, name);
        EXPECT_TRUE(fresh) << name << " looks like " << at->second;
    }
}

} // namespace
