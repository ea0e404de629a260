// The options dialog's Syntax page with real presses in the sample, colours, the themes file and OK.
#include "options_fixture.h"
#include "editor/control/quillopane.h"
#include "editor/control/quillopane_strings.h"
#include "editor/core/lang/qp_settings.h"
#include "editor/core/scheme/quillopane_parser.h"
#include "options/color_button.h"
#include <QComboBox>
#include <QImage>
#include <QListWidget>

namespace syntest {

using namespace opttest;

constexpr int32_t kRed = 0x0000FF; // 0x00BBGGRR

struct SyntaxPage : ::testing::Test {
    bmtest::TempDir dir;
    TDialogScript dialogs;
    std::unique_ptr<TFakeHost> host;
    std::unique_ptr<TOptEditorForm> form;

    void SetUp() override
    {
        host = std::make_unique<TFakeHost>(dir.path());
        host->Options().FontName = "DejaVu Sans Mono";
        host->Schemes().ApplyEditorOptions(host->Options());
        Open();
    }
    void Open()
    {
        form = std::make_unique<TOptEditorForm>(*host);
        form->LoadOptionsToDialog();
        form->resize(900, 700);
        form->show();
        form->PageControl->setCurrentIndex(form->PageControl->count() - 1);
        QCoreApplication::processEvents();
        form->SampleMemo->HighlightAll();
    }
    TQP_Settings& Settings() { return form->PrivateSchemes().GetItem(form->cbx_syntaxstyles->currentIndex()).Scheme().Settings(); }
    int StyleAt(int32_t offset) { return Settings().GetStyleIndex(form->SampleMemo->TokenAt(offset)); }
    int ElementRow(int style)
    {
        for (int i = 0; i < form->lb_synelements->count(); ++i)
            if (form->lb_synelements->item(i)->data(Qt::UserRole).toInt() == style)
                return i;
        return -1;
    }
    // Two neighbouring letters of the sample whose styles are different elements: the offset of the second.
    int32_t ElementBoundary()
    {
        // With the store's single CR per line end, so that indexes are offsets.
        std::string text;
        for (char c : form->SampleMemo->Lines().GetText())
            if (c != '\n')
                text += c;
        for (int32_t i = 1; i < int32_t(text.size()) && i < 4000; ++i) {
            const auto ink = [&](int32_t at) { return static_cast<unsigned char>(text[size_t(at)]) > ' '; };
            if (!ink(i) || !ink(i - 1))
                continue;
            const int a = StyleAt(i - 1), b = StyleAt(i);
            if (a != b && ElementRow(a) >= 0 && ElementRow(b) >= 0 && ElementRow(a) != 0 && ElementRow(b) != 0 &&
                form->SampleMemo->OffsetToPoint(i).y() == form->SampleMemo->OffsetToPoint(i - 1).y())
                return i;
        }
        return -1;
    }
    QPoint CellPoint(int32_t offset, int dx = 0)
    {
        return form->SampleMemo->OffsetToPoint(offset) + QPoint(dx, form->SampleMemo->LineHeight() / 2);
    }
    void Press(QPoint at) { QTest::mouseClick(form->SampleMemo->viewport(), Qt::LeftButton, {}, at); }
    int RedPixels(int32_t offset)
    {
        const QImage image = form->SampleMemo->viewport()->grab().toImage();
        const QPoint corner = form->SampleMemo->OffsetToPoint(offset);
        const QPoint next = form->SampleMemo->OffsetToPoint(offset + 1);
        int count = 0;
        for (int x = corner.x(); x < std::max(next.x(), corner.x() + 4); ++x)
            for (int y = corner.y(); y < corner.y() + form->SampleMemo->LineHeight(); ++y) {
                const QColor c = image.pixelColor(x * image.width() / form->SampleMemo->viewport()->width(),
                                                  y * image.height() / form->SampleMemo->viewport()->height());
                count += c.red() > 200 && c.green() < 70 && c.blue() < 70;
            }
        return count;
    }
    // Title and scheme file of every theme in the file.
    std::vector<std::pair<std::string, std::string>> SavedThemes()
    {
        TSyntaxThemesCollection themes;
        themes.LoadFromFile(host->LibraryFolder() + "syntax/themes.xml");
        std::vector<std::pair<std::string, std::string>> list;
        for (int i = 0; i < themes.Count(); ++i)
            list.emplace_back(themes.GetItem(i).Title, themes.GetItem(i).SyntaxFile);
        return list;
    }
};

TEST_F(SyntaxPage, PressSelectsTheTokensElementAndANearPressIsIgnored)
{
    const int32_t boundary = ElementBoundary();
    ASSERT_GT(boundary, 0);
    const int before = ElementRow(StyleAt(boundary - 1)), after = ElementRow(StyleAt(boundary));
    const int width = CellPoint(boundary).x() - CellPoint(boundary - 1).x();
    ASSERT_GE(width, 5);
    // The right edge of the first letter, then 3 px on, inside the second.
    const QPoint first = CellPoint(boundary, -1);
    Press(first);
    EXPECT_EQ(form->lb_synelements->currentRow(), before);
    Press(first + QPoint(3, 0));
    EXPECT_EQ(form->lb_synelements->currentRow(), before);
    Press(first + QPoint(3, form->SampleMemo->LineHeight()));
    Press(first + QPoint(3, 0));
    EXPECT_EQ(form->lb_synelements->currentRow(), after);
}

TEST_F(SyntaxPage, TabShiftTabAndCtrlTabLeaveTheSample)
{
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const std::string sample = form->SampleMemo->Lines().GetText();
    auto focus = [] { return QApplication::focusWidget(); };
    auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(focus(), k, m); };
    // Tab from the page's first box reaches the sample, and goes on from it.
    form->cbx_syntaxstyles->setFocus();
    QWidget* before = nullptr;
    for (int i = 0; i < 40 && focus() != form->SampleMemo; ++i) {
        before = focus();
        key(Qt::Key_Tab);
    }
    ASSERT_EQ(focus(), form->SampleMemo);
    key(Qt::Key_Tab);
    EXPECT_NE(focus(), form->SampleMemo);
    EXPECT_TRUE(form->isAncestorOf(focus()));
    key(Qt::Key_Backtab);
    EXPECT_EQ(focus(), form->SampleMemo);
    key(Qt::Key_Backtab);
    EXPECT_EQ(focus(), before);
    // Ctrl+Tab turns the page from inside the sample; the dialog stays.
    form->SampleMemo->setFocus();
    const int page = form->PageControl->currentIndex();
    key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_NE(form->PageControl->currentIndex(), page);
    EXPECT_TRUE(form->isVisible());
    EXPECT_NE(focus(), form->SampleMemo);
    key(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form->PageControl->currentIndex(), page);
    EXPECT_EQ(form->SampleMemo->Lines().GetText(), sample);
}

TEST_F(SyntaxPage, ColourRepaintsTheTokenAndOkReachesTheMainList)
{
    const int32_t boundary = ElementBoundary();
    ASSERT_GT(boundary, 0);
    Press(CellPoint(boundary, 2));
    const int style = StyleAt(boundary);
    ASSERT_EQ(form->lb_synelements->currentRow(), ElementRow(style));
    ASSERT_FALSE(form->cb_s_fgcolordefault->isChecked());
    EXPECT_EQ(RedPixels(boundary), 0);
    form->btn_fgcolor->ChooseColor(kRed);
    EXPECT_EQ(Settings().GetTokenStyle(style).ForeColor, kRed);
    EXPECT_GT(RedPixels(boundary), 0);

    const std::string file = form->PrivateSchemes().GetItem(form->cbx_syntaxstyles->currentIndex()).Filename;
    const std::string style_string = form->PrivateSchemes().GetItem(form->cbx_syntaxstyles->currentIndex()).GetStyle();
    PressOk(*form);
    form->StoreDialogOptions();
    TSyntaxCollection saved;
    saved.LoadFromFile(host->LibraryFolder() + "syntax/syntax.xml");
    TSyntaxCollectionItem* main = nullptr;
    for (int i = 0; i < host->Schemes().Count(); ++i)
        if (host->Schemes().GetItem(i).Filename == file)
            main = &host->Schemes().GetItem(i);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetStyle(), style_string);
    EXPECT_EQ(main->Scheme().Settings().GetTokenStyle(style).ForeColor, kRed);
    bool found = false;
    for (int i = 0; i < saved.Count(); ++i)
        if (saved.GetItem(i).Filename == file) {
            found = true;
            EXPECT_EQ(saved.GetItem(i).GetStyle(), style_string);
        }
    EXPECT_TRUE(found);
}

TEST_F(SyntaxPage, CharacterSetKeepsAFontThatHasItAndGivesItToTheSample)
{
    ASSERT_EQ(form->cbx_syntaxfonts->currentText(), QStringLiteral("DejaVu Sans Mono"));
    form->cbx_s_charset->setCurrentIndex(form->cbx_s_charset->findText(QStringLiteral("Greek")));
    EXPECT_EQ(form->cbx_syntaxfonts->currentText(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(form->PrivateSchemes().FontCharset(), 161);
    EXPECT_EQ(form->cbx_syntaxfonts->findText(QStringLiteral("DejaVu Sans Mono")), form->cbx_syntaxfonts->currentIndex());
    EXPECT_EQ(host->Schemes().FontCharset(), 0); // the main list waits for OK
}

TEST_F(SyntaxPage, DefaultForegroundIgnoresTheButtonUntilUnchecked)
{
    form->lb_synelements->setCurrentRow(1);
    const int style = form->lb_synelements->currentItem()->data(Qt::UserRole).toInt();
    const int32_t colour = Settings().GetTokenStyle(style).ForeColor;
    form->cb_s_fgcolordefault->setFocus();
    QTest::keyClick(form->cb_s_fgcolordefault, Qt::Key_Space);
    EXPECT_TRUE(Settings().GetTokenStyle(style).ForeDefault);
    EXPECT_FALSE(form->btn_fgcolor->isEnabled());
    form->btn_fgcolor->ChooseColor(kRed);
    EXPECT_EQ(Settings().GetTokenStyle(style).ForeColor, colour);
    QTest::keyClick(form->cb_s_fgcolordefault, Qt::Key_Space);
    EXPECT_TRUE(form->btn_fgcolor->isEnabled());
    form->cb_s_bold->setFocus();
    const bool bold = (Settings().GetTokenStyle(style).FontStyle & 1) != 0;
    QTest::keyClick(form->cb_s_bold, Qt::Key_Space);
    EXPECT_EQ((Settings().GetTokenStyle(style).FontStyle & 1) != 0, !bold);
}

TEST_F(SyntaxPage, ColourAfterAThemeClearsItsTitle)
{
    ASSERT_GT(form->cbx_syntaxthemes->count(), 0);
    form->cbx_syntaxthemes->setFocus();
    QTest::keyClick(form->cbx_syntaxthemes, Qt::Key_Down);
    TSyntaxCollectionItem& scheme = form->PrivateSchemes().GetItem(0);
    ASSERT_FALSE(scheme.ThemeTitle.empty());
    EXPECT_EQ(QString::fromStdString(scheme.ThemeTitle), form->cbx_syntaxthemes->currentText());
    form->lb_synelements->setCurrentRow(1);
    form->btn_fgcolor->ChooseColor(kRed);
    EXPECT_TRUE(scheme.ThemeTitle.empty());
    EXPECT_EQ(form->cbx_syntaxthemes->currentIndex(), -1);
    form->StoreDialogOptions();
    EXPECT_TRUE(host->Schemes().GetItem(0).ThemeTitle.empty());
}

TEST_F(SyntaxPage, ThemesSaveOverwriteInOtherCapitalsAndDelete)
{
    const size_t shipped = SavedThemes().size();
    const std::string html = form->PrivateSchemes().GetItem(0).Filename;
    auto titlesOf = [&](const std::string& syntaxFile) {
        std::vector<std::string> titles;
        for (const auto& [title, file] : SavedThemes())
            if (QString::fromStdString(file).compare(QString::fromStdString(syntaxFile), Qt::CaseInsensitive) == 0)
                titles.push_back(title);
        return titles;
    };
    const size_t htmlShipped = titlesOf(html).size();

    dialogs.Inputs = {"   "};
    QTest::keyClick(form->btn_theme_save, Qt::Key_Space);
    EXPECT_EQ(dialogs.Texts.back(), "Theme title isn´t valid.");
    EXPECT_EQ(SavedThemes().size(), shipped);

    dialogs.Inputs = {"  Mine "};
    QTest::keyClick(form->btn_theme_save, Qt::Key_Space);
    EXPECT_EQ(titlesOf(html).size(), htmlShipped + 1);
    EXPECT_EQ(titlesOf(html).back(), "Mine");
    EXPECT_EQ(form->PrivateSchemes().GetItem(0).ThemeTitle, "Mine");

    // Other capitals: asked, and the new spelling kept in the same entry.
    dialogs.Inputs = {"MINE"};
    dialogs.Answers = {mrOk};
    QTest::keyClick(form->btn_theme_save, Qt::Key_Space);
    EXPECT_EQ(dialogs.Texts.back(), "Overwrite existing theme \"MINE\"");
    EXPECT_EQ(titlesOf(html).size(), htmlShipped + 1);
    EXPECT_EQ(titlesOf(html).back(), "MINE");

    // The same title for another scheme is a theme of its own.
    form->cbx_syntaxstyles->setCurrentIndex(2);
    const std::string other = form->PrivateSchemes().GetItem(2).Filename;
    const size_t otherShipped = titlesOf(other).size();
    dialogs.Inputs = {"MINE"};
    const size_t boxes = dialogs.Texts.size();
    QTest::keyClick(form->btn_theme_save, Qt::Key_Space);
    EXPECT_EQ(dialogs.Texts.size(), boxes + 1); // the input box only
    EXPECT_EQ(titlesOf(other).size(), otherShipped + 1);

    // Delete takes the theme the box shows, of this scheme only.
    form->cbx_syntaxstyles->setCurrentIndex(0);
    ASSERT_EQ(form->cbx_syntaxthemes->currentText(), QStringLiteral("MINE"));
    dialogs.Answers = {mrOk};
    QTest::keyClick(form->btn_theme_delete, Qt::Key_Space);
    EXPECT_EQ(dialogs.Texts.back(), "Delete theme \"MINE\"");
    EXPECT_EQ(titlesOf(html).size(), htmlShipped);
    EXPECT_EQ(titlesOf(other).size(), otherShipped + 1);
    EXPECT_TRUE(form->PrivateSchemes().GetItem(0).ThemeTitle.empty());
}

TEST_F(SyntaxPage, DamagedThemesFileStaysByteForByte)
{
    const std::string file = host->LibraryFolder() + "syntax/themes.xml";
    const std::string damaged = bmtest::ReadFileBytes(file).substr(0, 300);
    bmtest::WriteFileBytes(file, damaged);
    dialogs.Texts.clear();
    Open();
    ASSERT_FALSE(dialogs.Texts.empty());
    EXPECT_NE(dialogs.Texts.front().find(file), std::string::npos);
    EXPECT_FALSE(form->btn_theme_save->isEnabled());
    EXPECT_FALSE(form->btn_theme_delete->isEnabled());
    dialogs.Inputs = {"Mine"};
    form->btn_theme_saveClick();
    form->lb_synelements->setCurrentRow(1);
    form->btn_fgcolor->ChooseColor(kRed);
    form->StoreDialogOptions();
    EXPECT_EQ(bmtest::ReadFileBytes(file), damaged);
}

TEST_F(SyntaxPage, ReadOnlyLibraryKeepsItsFilesAndTheCopyIsReadNext)
{
    const std::string library = host->LibraryFolder() + "syntax/";
    const TDirectoryCheck previous =
        SetDirectoryWritableCheck([library](const std::string& folder) { return folder != library; });
    const auto before = Snapshot(library);
    dialogs.Inputs = {"Mine"};
    QTest::keyClick(form->btn_theme_save, Qt::Key_Space);
    form->lb_synelements->setCurrentRow(1);
    form->btn_fgcolor->ChooseColor(kRed);
    const std::string style = form->PrivateSchemes().GetItem(0).GetStyle();
    form->StoreDialogOptions();
    SetDirectoryWritableCheck(previous);
    EXPECT_EQ(Snapshot(library), before);
    const std::string copy = host->ConfigFolder() + "syntax/";
    TSyntaxCollection saved;
    saved.LoadFromFile(copy + "syntax.xml");
    EXPECT_EQ(saved.GetItem(0).GetStyle(), style);
    // The next dialog reads the copies.
    Open();
    EXPECT_EQ(form->PrivateSchemes().GetItem(0).GetStyle(), style);
    EXPECT_GE(form->cbx_syntaxthemes->findText(QStringLiteral("Mine")), 0);
}

} // namespace syntest
