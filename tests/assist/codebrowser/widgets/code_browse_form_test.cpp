/*
 * Drives the code browsing dialog as a user would, with real key presses and mouse clicks, and
 * checks its rows, its selection and the offset it hands back. The fixture's Open fills the form,
 * builds the list and waits for focus, and has to run before Key or ClickHeader. Rows and Selected
 * read the state through the form's view, while placed records what the GotoPlace callback
 * received. An empty placed therefore means that no place was chosen.
 */
#include "assist/codebrowser/widgets/code_browse_form.h"
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace codeform {

const char* const kText = "class Alpha\n"      // 1
                          "function beta()\n"  // 2
                          "function gamma()\n" // 3
                          "class Delta\n";     // 4

// GoogleTest makes a new fixture for each test, so form and placed start fresh without any
// cleanup.
struct CodeBrowseFormTest : ::testing::Test {
    std::unique_ptr<TCodeBrowseForm> form = std::make_unique<TCodeBrowseForm>();
    std::optional<int64_t> placed;

    // Text, Markers and GotoPlace are set before BuildCodeList, which works from the first two. A
    // failed ASSERT in here leaves only Open, not the test that called it.
    void Open(const std::string& text = kText,
              std::vector<TCodeMarker> markers = {{"function (\\w+)", "Function", 1}, {"class (\\w+)", "Class", 1}})
    {
        form->Text = text;
        form->Markers = std::move(markers);
        form->GotoPlace = [this](int64_t offset) { placed = offset; };
        form->BuildCodeList();
        form->show();
        // Key sends to the application's focus widget, which exists only while a window of the
        // application is active, so the test must not go on before that.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        ASSERT_TRUE(form->Edit_Search->hasFocus());
    }
    // An empty string stands for no selected place.
    std::string Selected() const
    {
        const TCodeBrowseCollectionItem* place = form->SelectedPlace();
        return place ? place->TitleStr : std::string();
    }
    // The view holds row numbers into Items(), which stays in build order, so the titles come out
    // in the order shown on screen.
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (uint32_t r : form->View().Rows())
            rows.push_back(form->Places().Items()[r].TitleStr);
        return rows;
    }
    // The key goes to whichever widget has the focus and not straight to the list, so the tests
    // also cover the search box passing arrows and Enter on.
    void Key(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
    void ClickHeader(int column)
    {
        QHeaderView* header = form->lv_code->header();
        // The middle of the section keeps the click away from the section borders, where a drag
        // would resize the column.
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }
};

TEST_F(CodeBrowseFormTest, TypingNarrowsAndArrowsStopAtTheEnds)
{
    Open();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Alpha", "beta", "Delta", "gamma"}));
    EXPECT_EQ(Selected(), "Alpha");
    Key(Qt::Key_Up);
    EXPECT_EQ(Selected(), "Alpha");
    // Three steps reach the last of the four rows; the other two must change nothing.
    for (int i = 0; i < 5; ++i)
        Key(Qt::Key_Down);
    EXPECT_EQ(Selected(), "gamma");
    // "TA" is found without case inside "beta" and "Delta". The selected "gamma" drops out, so the
    // selection falls to the first row left.
    QTest::keyClicks(form->Edit_Search, "TA");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"beta", "Delta"}));
    EXPECT_EQ(Selected(), "beta");
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    EXPECT_EQ(Selected(), "Delta");
    EXPECT_TRUE(form->Edit_Search->hasFocus());
    Key(Qt::Key_Return);
    ASSERT_TRUE(placed);
    // The offset counts from 0: the first three lines take 12 + 16 + 17 = 45 bytes and "class "
    // six more.
    EXPECT_EQ(*placed, 51); // before the "D" of Delta
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(CodeBrowseFormTest, HeaderClicksSortAndSelectTheFirstRow)
{
    Open();
    Key(Qt::Key_Down); // "beta"
    ClickHeader(ccLine);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Alpha", "beta", "gamma", "Delta"}));
    EXPECT_EQ(Selected(), "Alpha") << "Enter after a click goes to the first row";
    ClickHeader(ccLine);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Delta", "gamma", "beta", "Alpha"}));
    EXPECT_EQ(Selected(), "Delta");
    // The type becomes the first key, ascending, and the line stays behind it, still descending:
    // Delta (4) before Alpha (1), then gamma (3) before beta (2).
    ClickHeader(ccType);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Delta", "Alpha", "gamma", "beta"}));
    // Key_Enter is the key of the number pad, Key_Return the main one; both must choose the row.
    Key(Qt::Key_Enter);
    ASSERT_TRUE(placed);
    EXPECT_EQ(*placed, 51);
}

TEST_F(CodeBrowseFormTest, DoubleClickPlacesTheCaretAndEscLeavesIt)
{
    Open();
    QTreeView* list = form->lv_code;
    // The view puts off its layout, so it is forced here to give visualRect real coordinates.
    list->doItemsLayout();
    const QRect row = list->visualRect(list->model()->index(2, 0)); // "Delta"
    ASSERT_FALSE(row.isEmpty());
    // A real double click: a click, then the second press.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_FALSE(placed) << "a single click only selects";
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
    ASSERT_TRUE(placed);
    EXPECT_EQ(*placed, 51);

    placed.reset();
    // The first form has been accepted and closed. The new one knows no text, markers or callback
    // until Open sets them again.
    form = std::make_unique<TCodeBrowseForm>();
    Open();
    // The selection moves first, so that Esc has a changed row it could wrongly report.
    Key(Qt::Key_Down);
    Key(Qt::Key_Escape);
    EXPECT_FALSE(placed);
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(CodeBrowseFormTest, UntickedTypesLeaveTheListAndFocusStaysInTheSearchBox)
{
    Open();
    ASSERT_EQ(form->lb_types->count(), 2);
    EXPECT_EQ(form->lb_types->item(0)->text(), "Class");
    QListWidgetItem* classes = form->lb_types->item(0);
    // The rectangle is in viewport coordinates, as the click needs. Half a row height in from the
    // left edge lands on the check box and not on the text.
    const QRect box = form->lb_types->visualItemRect(classes);
    // A click on the check box of the entry.
    QTest::mouseClick(form->lb_types->viewport(), Qt::LeftButton, {}, QPoint(box.left() + box.height() / 2, box.center().y()));
    EXPECT_EQ(classes->checkState(), Qt::Unchecked);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"beta", "gamma"}));
    EXPECT_TRUE(form->Edit_Search->hasFocus());
}

TEST_F(CodeBrowseFormTest, MarkersOfOneTypeShareItsEntry)
{
    // As the JavaScript profile has it: two ways of writing a function.
    Open("function beta()\ngamma = function()\nclass Delta\n",
         {{"function (\\w+)", "Function", 1}, {"(\\w+) = function", "Function", 1}, {"class (\\w+)", "Class", 1}});
    // Three markers but two distinct type names give two entries.
    ASSERT_EQ(form->lb_types->count(), 2);
    EXPECT_EQ(form->lb_types->item(0)->text(), "Class");
    EXPECT_EQ(form->lb_types->item(1)->text(), "Function");
    // One tick governs both Function markers, so "beta" and "gamma" leave together.
    form->lb_types->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Delta"}));
}

TEST_F(CodeBrowseFormTest, TheTitleColumnTakesTheRestAndNeverCutsATitle)
{
    Open();
    QHeaderView* header = form->lv_code->header();
    const int others = header->sectionSize(1) + header->sectionSize(2) + header->sectionSize(3);
    EXPECT_EQ(header->sectionSize(0), form->lv_code->viewport()->width() - others - 24);

    const std::string name(120, 'n');
    form->Text = "function " + name + "()\n";
    // Building again on a form already shown must replace the rows and size the columns anew.
    form->BuildCodeList();
    const int needed = form->lv_code->fontMetrics().horizontalAdvance(QString::fromStdString(name));
    // Proves the premise: were the name narrower than the viewport, the next check would hold
    // without any widening.
    EXPECT_GT(needed, form->lv_code->viewport()->width());
    EXPECT_GE(header->sectionSize(0), needed);
}

TEST_F(CodeBrowseFormTest, FaultyMarkerNamedUnderTheList)
{
    // The first marker lacks its closing parenthesis. It must not keep the second from finding its
    // places.
    Open(kText, {{"class (\\w+", "Class", 1}, {"function (\\w+)", "Function", 1}});
    EXPECT_EQ(Rows(), (std::vector<std::string>{"beta", "gamma"}));
    EXPECT_TRUE(form->Label_Problems->isVisible());
    // The label counts markers from 1. Only the start is compared, since the reason after it is
    // worded by the expression library.
    EXPECT_TRUE(form->Label_Problems->text().startsWith("Source marker 1 (\"Class\") does not compile: "))
        << form->Label_Problems->text().toStdString();
}

TEST_F(CodeBrowseFormTest, EnterWithoutRowsDoesNothing)
{
    // Neither default marker matches this text, so there is no row to accept and the dialog has to
    // stay open.
    Open("no places here\n");
    Key(Qt::Key_Return);
    EXPECT_FALSE(placed);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->Label_Problems->isVisible());
}

} // namespace codeform
