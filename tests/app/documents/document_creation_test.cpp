/*
 * Checks how document windows come into being: the extension picks the window class, the first
 * window may open maximised, an open file is found again by its path, and each new window gets a
 * task bar button. Further tests cover the profile picker, saving to a read-only file, and the old
 * text that a killed save leaves behind. The fixture supplies the workspace, the options, a
 * temporary folder and dialogs that take their answers from a list and record the texts shown.
 */
#include "text_window.h"
#include "app/documents/icon_display.h"
#include "app/documents/image_child_form.h"
#include "app/documents/tb_taskbar.h"
#include "inplace_kill.h"
#include "platform/safe_file.h"
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using texttest::TextWindowTest;

TEST_F(TextWindowTest, TheExtensionChoosesTheWindow)
{
    struct Case { const char* name; bool image; };
    for (const Case& c : {Case{"a.JPG", true}, Case{"b.jpeg", true}, Case{"c.GIF", true}, Case{"d.Png", true},
                          Case{"e.html", false}, Case{"Makefile", false}}) {
        // The record is emptied for each file, so the count below belongs to this one load.
        dialogs.Texts.clear();
        TMDIChildForm* w = OpenDocumentFile(workspace, File(c.name, "not really a picture"));
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_EQ(dynamic_cast<TImageChildForm*>(w) != nullptr, c.image) << c.name;
        EXPECT_EQ(dynamic_cast<THTMLChildForm*>(w) != nullptr, !c.image) << c.name;
        // A load that failed leaves the window open and unnamed, after its message.
        EXPECT_EQ(w->FileName().empty(), c.image) << c.name;
        EXPECT_EQ(dialogs.Texts.size(), c.image ? 1u : 0u) << c.name;
    }
    // For a kind without a window class null comes back, and the count of 6 below shows that no
    // stray window stayed in the area.
    EXPECT_EQ(CreateDocumentWindow(workspace, 5, "x"), nullptr);
    EXPECT_EQ(CreateDocumentWindow(workspace, 0, "x"), nullptr);
    EXPECT_EQ(area.subWindowList().size(), 6);
}

TEST_F(TextWindowTest, TheFirstWindowIsMaximisedWhenTheOptionSaysSo)
{
    for (bool maximise : {true, false}) {
        options.MaximizeFirstDoc = maximise;
        // A window is the first one only in an empty area, so those of the round before have to
        // go. The list is a copy, so deleting while walking it is no problem.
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
    // The other window has to be active here, or the checks below could not tell a mere question
    // from one that also brings the window to the front.
    ASSERT_EQ(area.activeSubWindow(), other);
    EXPECT_FALSE(IsDocumentOpen(workspace, dir.file("page.html"), true)) << "names differing in case are two files";
    EXPECT_FALSE(IsDocumentOpen(workspace, dir.file("Page.htm"), true));
    // The name is cleaned before it is compared, so the detour through x matches although no such
    // folder was made. With false as the last argument the active window stays as it is.
    EXPECT_TRUE(IsDocumentOpen(workspace, dir.path().string() + "/x/../Page.html", false));
    EXPECT_EQ(area.activeSubWindow(), other);
    EXPECT_TRUE(IsDocumentOpen(workspace, file, true));
    EXPECT_EQ(area.activeSubWindow(), page);
    EXPECT_FALSE(IsDocumentOpen(workspace, "", true));
}

TEST_F(TextWindowTest, EveryDocumentWindowGetsATaskBarButton)
{
    TTBTaskbar bar(&area);
    workspace.Taskbar = &bar;
    const std::string file = File("task.html", "t");
    TMDIChildForm* w = OpenDocumentFile(workspace, file);
    ASSERT_EQ(bar.TaskItems().size(), 1);
    EXPECT_EQ(bar.TaskItems().front()->TaskForm, w);
    EXPECT_EQ(bar.TaskItems().front()->text(), "task.html");
}

TEST_F(TextWindowTest, TheIconPickerChoosesTheProfile)
{
    TIconSelForm picker, stranger;
    workspace.IconPicker = &picker;
    THTMLChildForm* w = Open(File("pick.txt", "<?php echo 1; ?>"));
    // The extension decides the starting profile, not the PHP in the text, so the later change to
    // PHP can only come from the picker.
    ASSERT_EQ(w->Profile->Profile().Name, "Plain text");
    for (TIconSelForm* p : {&picker, &stranger}) {
        p->IconDisplay->AddIcon({0, "HTML", &profiles.GetItem(1)});
        // The second icon carries profile 3, so the index of 3 expected below shows that the
        // profile is taken from the icon's item and not from its place in the list.
        p->IconDisplay->AddIcon({0, "PHP", &profiles.GetItem(3)});
        p->IconDisplay->SetItemIndex(1);
    }
    w->ProfileFromIconPicker(&stranger);
    EXPECT_EQ(w->Profile->Profile().Name, "Plain text") << "only the program's picker counts";
    w->ProfileFromIconPicker(&picker);
    EXPECT_EQ(w->ProfileIndex, 3);
    EXPECT_EQ(w->Profile->Profile().Name, "PHP");
    EXPECT_EQ(w->Editor->Parser(1), &schemes.FindByName("PHP")->Scheme());
    picker.IconDisplay->SetItemIndex(-1);
    w->ProfileFromIconPicker(&picker);
    EXPECT_EQ(w->ProfileIndex, 3) << "nothing selected, nothing changes";
}

TEST_F(TextWindowTest, ARefusedReadOnlyQuestionSavesNothing)
{
    const std::string file = File("ro.html", "before");
    THTMLChildForm* w = Open(file);
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    const bmtest::TUnprivileged user(dir.path()); // root may write any file
    Type(*w, "x");
    dialogs.Answers = {mrNo};
    EXPECT_FALSE(w->Save());
    EXPECT_EQ(dialogs.Texts.size(), 1u) << "the read-only question, no failure message";
    EXPECT_EQ(bmtest::ReadFileBytes(file), "before");
    // A refused save keeps the modified mark, so the typed text still counts as unsaved and the
    // next attempt can write it.
    EXPECT_TRUE(Modified(*w));
    dialogs.Answers = {mrYes};
    EXPECT_TRUE(w->Save());
    EXPECT_EQ(bmtest::ReadFileBytes(file), "xbefore");
}

// A save killed while it wrote a linked file in place left a copy of the old text: opening the file offers
// it back, and keeps it, named, when declined. A save killed once its new text was whole had finished: its
// copy goes without a question.
TEST_F(TextWindowTest, OpeningAFileOffersTheCopyAKilledSaveKept)
{
    // 3 MiB, which is 3,145,728 bytes of one letter.
    const std::string oldText(size_t(3) << 20, 'o');
    // What a killed save should lead to: whether opening asks, whether the file then holds the old
    // text, and whether the copy is still there.
    struct Case { const char* step; int answer; bool asked; bool restored; bool copyLeft; };
    // Rows that expect no question carry mrCancel, an answer the dialog does not offer. At
    // "copy-kept" the file still holds the old text, so it counts as restored without anyone being
    // asked.
    const Case cases[] = {
        {"part-written", mrNo, true, false, true},
        {"part-written", mrYes, true, true, false},
        {"copy-kept", mrCancel, false, true, false}, // the copy holds just what the file holds
        {"new-written", mrYes, true, true, false},   // the new text is there, but not yet cut to its size
        {"cut", mrCancel, false, false, false},
        {"synced", mrCancel, false, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.step) + " " + std::to_string(c.answer));
        const std::string folder = dir.file("case" + std::to_string(++n));
        std::filesystem::create_directory(folder);
        const std::string path = folder + "/page.txt";
        bmtest::WriteFileBytes(path, oldText);
        // A second hard link: swapping in a new file by renaming would part the two names, so the
        // save writes into the file itself and has to keep a copy of the old text.
        ASSERT_EQ(::link(path.c_str(), (path + ".link").c_str()), 0);
        // The save runs in a process of its own, so it can be killed at the named step while the
        // test goes on with what it left on disk.
        ASSERT_TRUE(bmtest::KillAt(SAVE_PEER, {path, "2", "n", c.step}, c.step));
        const std::vector<std::string> copies = FindKeptCopies(path);
        ASSERT_EQ(copies.size(), 1u);
        dialogs.Texts.clear();
        dialogs.Answers = {c.answer};
        THTMLChildForm* w = Open(path);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(dialogs.Texts.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(dialogs.Texts[0].rfind("A save of \"" + path + "\" was cut off", 0), 0u) << dialogs.Texts[0];
            EXPECT_NE(dialogs.Texts[0].find("\"" + copies[0] + "\""), std::string::npos) << "the copy is named";
            EXPECT_EQ(dialogs.LastButtons, Btn(mbYes) | Btn(mbNo));
        }
        // Read only after the file was opened, because the answer may have put the old text back.
        const std::string now = bmtest::ReadFileBytes(path);
        EXPECT_EQ(now == oldText, c.restored);
        // Compared as a plain truth value, which keeps two texts of 3 MiB out of a failure
        // message.
        EXPECT_TRUE(w->GetDocumentText() == now) << "the window shows the file as the answer left it";
        EXPECT_EQ(std::filesystem::exists(copies[0]), c.copyLeft);
        w->close();
    }
}

} // namespace
