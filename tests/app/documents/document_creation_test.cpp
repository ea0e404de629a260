#include "text_window.h"
#include "app/documents/image_child_form.h"

namespace {

using texttest::TextWindowTest;

TEST_F(TextWindowTest, TheExtensionChoosesTheWindow)
{
    struct Case { const char* name; bool image; };
    for (const Case& c : {Case{"a.JPG", true}, Case{"b.jpeg", true}, Case{"c.GIF", true}, Case{"d.Png", true},
                          Case{"e.html", false}, Case{"Makefile", false}}) {
        dialogs.Texts.clear();
        TMDIChildForm* w = OpenDocumentFile(workspace, File(c.name, "not really a picture"));
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_EQ(dynamic_cast<TImageChildForm*>(w) != nullptr, c.image) << c.name;
        EXPECT_EQ(dynamic_cast<THTMLChildForm*>(w) != nullptr, !c.image) << c.name;
        // A load that failed leaves the window open and unnamed, after its message.
        EXPECT_EQ(w->FileName().empty(), c.image) << c.name;
        EXPECT_EQ(dialogs.Texts.size(), c.image ? 1u : 0u) << c.name;
    }
    EXPECT_EQ(CreateDocumentWindow(workspace, 5, "x"), nullptr);
    EXPECT_EQ(CreateDocumentWindow(workspace, 0, "x"), nullptr);
    EXPECT_EQ(area.subWindowList().size(), 6);
}

TEST_F(TextWindowTest, TheFirstWindowIsMaximisedWhenTheOptionSaysSo)
{
    for (bool maximise : {true, false}) {
        options.MaximizeFirstDoc = maximise;
        for (QMdiSubWindow* w : area.subWindowList())
            delete w;
        TMDIChildForm* first = CreateDocumentWindow(workspace, dkText, "Untitled1");
        EXPECT_EQ(first->isMaximized(), maximise);
        EXPECT_EQ(first->windowTitle(), "Untitled1");
        EXPECT_EQ(first->Hint(), "Untitled1");
        TMDIChildForm* second = CreateDocumentWindow(workspace, dkText, "Untitled2");
        EXPECT_TRUE(second->isVisible());
        EXPECT_EQ(area.subWindowList(QMdiArea::CreationOrder).last(), second);
    }
}

TEST_F(TextWindowTest, AnOpenDocumentIsFoundByItsExactPath)
{
    const std::string file = File("Page.html", "p");
    TMDIChildForm* page = OpenDocumentFile(workspace, file);
    TMDIChildForm* other = OpenDocumentFile(workspace, File("other.html", "o"));
    ASSERT_EQ(area.activeSubWindow(), other);
    EXPECT_FALSE(IsDocumentOpen(workspace, dir.file("page.html"), true)) << "names differing in case are two files";
    EXPECT_FALSE(IsDocumentOpen(workspace, dir.file("Page.htm"), true));
    EXPECT_TRUE(IsDocumentOpen(workspace, dir.path().string() + "/x/../Page.html", false));
    EXPECT_EQ(area.activeSubWindow(), other);
    EXPECT_TRUE(IsDocumentOpen(workspace, file, true));
    EXPECT_EQ(area.activeSubWindow(), page);
    EXPECT_FALSE(IsDocumentOpen(workspace, "", true));
}

} // namespace
