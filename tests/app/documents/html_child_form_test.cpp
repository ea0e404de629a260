/*
 * Drives text document windows end to end: a test writes a file or starts an unnamed window, edits
 * it through key events, actions or direct calls, then checks the text, the modified flag and the
 * bytes on disk. The fixture provides the temporary folder, the options, a scripted dialog box and
 * a recording host. Answers are queued in dialogs.Answers before the step that asks, and the
 * questions raised are read back from dialogs.Texts, so loops clear both records at the start of a
 * case. Callbacks on the window, such as ExecuteSaveDialog, ExecDialog and WriteEditorFile,
 * replace the modal dialogs and the disk write. PreviewTest adds a fake preview page, and one test
 * builds its own workspace to use a different host.
 */
#include "text_window.h"
#include "editor/control/quillopane_messages.h"
#include "editor/core/scheme/highlight_scan.h"
#include "editor/core/text/breakpoints.h"
#include "editor/core/text/plain_store_view.h"
#include "platform/safe_file.h"
#include "platform/streams.h"
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QSpinBox>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

using texttest::TextWindowTest;

// Sets access and modification time to the same given second, so a test can make a file look
// changed without waiting for the clock. The ASSERT inside returns from this helper only: a
// failure is recorded, but the calling test runs on.
void SetFileTime(const std::string& path, time_t when)
{
    utimbuf times{when, when};
    ASSERT_EQ(utime(path.c_str(), &times), 0);
}

// Passes the first `budget` bytes to the file, then takes nothing more.
class TFailingStream : public TStream {
public:
    // Keeps a reference to the target, which must outlive this stream.
    TFailingStream(TStream& target, int64_t budget) : target_(target), budget_(budget) {}
    int64_t Read(void*, int64_t) override { return 0; }
    // Measures the budget against the target's position instead of a counter of its own. With a
    // budget of 10, a write of 33 bytes at position 0 passes 10 and returns 10; the next write
    // finds nothing left and returns 0. The failure is reported by the short count, not by an
    // exception from here.
    int64_t Write(const void* buffer, int64_t count) override
    {
        const int64_t n = std::min(count, std::max<int64_t>(0, budget_ - target_.GetPosition()));
        return n > 0 ? target_.Write(buffer, n) : 0;
    }
    // Moves the target itself, and with it what is left of the budget, since Write subtracts the
    // target's position.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override { return target_.Seek(offset, origin); }

private:
    TStream& target_;
    int64_t budget_;
};

TEST_F(TextWindowTest, PhpFileIsHighlightedByThePhpScheme)
{
    const std::string text = "<html>\n<?php echo $name; // hi\n?>\n</html>\n";
    THTMLChildForm* w = Open(File("page.php", text));
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->Profile, nullptr);
    EXPECT_EQ(w->Profile->Profile().Name, "PHP");
    TSyntaxCollectionItem* php = schemes.FindByName("PHP");
    // Compares addresses: the editor must use the very scheme object held in the collection, not
    // an equal copy.
    EXPECT_EQ(w->Editor->Parser(1), &php->Scheme());
    EXPECT_EQ(w->Editor->ActiveParser(), 1);
    EXPECT_TRUE(w->PHPScheme);
    EXPECT_TRUE(w->TagInspector);

    // Highlighted as loaded, without an edit or an explicit pass.
    TPlainStoreView reference;
    reference.SetRawText(text);
    // The reference is a separate store that gets the same text and a full scan with the same
    // scheme, so the window's tokens can be compared without spelling out token values here.
    THighlightScan(php->Scheme(), reference).HighlightAll();
    const std::string expected = StoredTokenBytes(reference);
    EXPECT_EQ(StoredTokenBytes(*w->Editor), expected);
    // The offsets found in the text index the token bytes directly. The inequalities below guard
    // the comparison above, which would also hold if both sides had given every character the same
    // token.
    const size_t echo = text.find("echo"), variable = text.find("$name"), comment = text.find("// hi");
    EXPECT_NE(expected[echo], expected[variable]);
    EXPECT_NE(expected[echo], expected[comment]);
    EXPECT_NE(expected[0], expected[echo]) << "HTML outside the PHP block";

    // A file no profile claims gets [Editor] UnknownProfile, and with it the text scheme.
    THTMLChildForm* notes = Open(File("NOTES", "plain words\n"));
    ASSERT_NE(notes->Profile, nullptr);
    EXPECT_EQ(notes->Profile->Profile().Name, "Plain text");
    EXPECT_EQ(notes->Editor->Parser(1), &schemes.FindByName("Text")->Scheme());
    EXPECT_FALSE(notes->PHPScheme);
}

TEST_F(TextWindowTest, LoadNamesTheWindowAndLeavesItUnmodified)
{
    const std::string file = File("index.html", "<p>\r\n");
    // Nothing in this test creates the folder "sub", and the system cannot walk through a folder
    // that is missing, so the name has to be cleaned before the file is opened and not afterwards.
    THTMLChildForm* w = Open(dir.path().string() + "/./sub/../index.html");
    EXPECT_EQ(w->FileName(), file) << "loaded under its clean absolute name";
    EXPECT_EQ(w->windowTitle().toStdString(), file);
    EXPECT_EQ(w->Editor->PrintTitle(), file);
    // The recent list gets the cleaned name, and gets it once, so one file reached by two
    // spellings does not become two entries.
    EXPECT_EQ(host.Recent, std::vector<std::string>{file});
    EXPECT_FALSE(Modified(*w));
    EXPECT_FALSE(w->Editor->CanUndo());
    EXPECT_TRUE(w->GetState() & StateBit(dsTextDocument));
    EXPECT_TRUE(dialogs.Texts.empty());
}

TEST_F(TextWindowTest, LoadFailureSaysWhyAndLeavesTheWindowUnnamed)
{
    THTMLChildForm* w = NewWindow();
    const std::string missing = dir.file("gone.html");
    // A load failure comes back as false together with one error dialog. The window survives it
    // with an empty file name and its placeholder title.
    EXPECT_FALSE(w->LoadFromFile(missing));
    ASSERT_EQ(dialogs.Texts.size(), 1u);
    EXPECT_EQ(dialogs.Texts[0], "Can not load document! EFOpenError error raised, with message: File '" + missing +
                                    "' cannot be opened for reading");
    EXPECT_EQ(dialogs.LastType, mtError);
    EXPECT_EQ(w->FileName(), "");
    EXPECT_EQ(w->windowTitle(), "Untitled1");
}

// A file keeps the line ends it was read with, each line its own and a new line the first break's form,
// whatever the option says: typed into, saved, undone and redone, opened again and saved again, byte for byte.
TEST_F(TextWindowTest, AFileKeepsItsOwnLineEndsWhateverTheOption)
{
    struct Case {
        const char* name;
        const char* bytes; // the file as read
        const char* saved; // after "one" and RETURN typed at its start
    };
    // In the first case the first break is LF, so RETURN after "one" makes an LF although the last
    // line ends in CR LF, which it keeps. The other rows do the same with CR LF, lone CR and LF CR
    // as the first form.
    const Case cases[] = {
        {"lf.txt", "two\nthree\r\n", "one\ntwo\nthree\r\n"},
        {"crlf.php", "two\r\nthree\n", "one\r\ntwo\r\nthree\n"},
        {"cr.txt", "two\rthree\r\n", "one\rtwo\rthree\r\n"},
        {"lfcr.txt", "two\n\rthree\n\r", "one\n\rtwo\n\rthree\n\r"},
    };
    // Both values of the option must lead to identical bytes, which shows that the option plays no
    // part once a file has breaks of its own.
    for (const bool unix : {false, true}) {
        options.UnixLineBreaks = unix;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (unix ? " unix" : " not unix"));
            const std::string file = File(c.name, c.bytes);
            THTMLChildForm* w = Open(file);
            w->Editor->setFocus();
            QTest::keyClicks(w->Editor, "one");
            QTest::keyClick(w->Editor, Qt::Key_Return);
            EXPECT_TRUE(Modified(*w));
            ASSERT_TRUE(w->Save());
            EXPECT_FALSE(Modified(*w));
            EXPECT_EQ(bmtest::ReadFileBytes(file), c.saved);
            // The host is told the folder that was written to, with a trailing slash, and not the
            // file.
            EXPECT_EQ(host.Written.back(), dir.path().string() + "/");

            // The undo history outlives the save, and undoing is an edit again.
            EXPECT_TRUE(w->Editor->CanUndo());
            w->act_edit_undo();
            EXPECT_TRUE(Modified(*w));
            // The modified flag follows the saved point in the history, so stepping back to it
            // clears the flag. The redo also has to happen for the copy below to contain the typed
            // line.
            w->act_edit_redo();
            EXPECT_FALSE(Modified(*w)) << "back at the saved text";

            // Saved elsewhere, the text keeps them too.
            const std::string copy = dir.file(std::string("copy-") + c.name);
            // The window takes on the new name here, so it belongs to the copy from now on and the
            // original is opened again below.
            ASSERT_TRUE(w->SaveToNamedFile(copy, true));
            EXPECT_EQ(bmtest::ReadFileBytes(copy), c.saved);
            w->close();

            THTMLChildForm* again = Open(file);
            // The document text shows each break as a single LF whatever the file holds, LF CR
            // pairs included. The real forms are kept apart from it, and the save after this
            // reopening, with no edit made, shows that they were read again from the file.
            EXPECT_EQ(again->GetDocumentText(), "one\ntwo\nthree\n");
            ASSERT_TRUE(again->Save());
            EXPECT_EQ(bmtest::ReadFileBytes(file), c.saved);
            again->close();
        }
    }
}

// A text without a line break of its own takes [Editor] UnixLineBreaks at its save, a toggle in between
// included; once written with line breaks the file has its own, and a later toggle leaves them.
TEST_F(TextWindowTest, ATextWithoutLineBreaksTakesTheOptionAtItsSave)
{
    struct Case {
        bool unix;
        const char* saved;
    };
    for (const Case& c : {Case{false, "one\r\ntwo"}, Case{true, "one\ntwo"}}) {
        SCOPED_TRACE(c.unix ? "unix" : "not unix");
        const std::string file = File(c.unix ? "lf.txt" : "crlf.txt", "two");
        // The file is opened under the opposite setting, so an option value remembered at load
        // would write the wrong break. For the first case the option is true at load and false at
        // the save, and the file must get CR LF.
        options.UnixLineBreaks = !c.unix;
        THTMLChildForm* w = Open(file);
        w->Editor->setFocus();
        QTest::keyClicks(w->Editor, "one");
        QTest::keyClick(w->Editor, Qt::Key_Return);
        options.UnixLineBreaks = c.unix; // the toggle applies to the next save
        ASSERT_TRUE(w->Save());
        EXPECT_EQ(bmtest::ReadFileBytes(file), c.saved);

        // The option is flipped once more, but the file now has a break of its own to follow.
        // RETURN at the end therefore gives "one\r\ntwo\r\n" in the first case although the option
        // asks for LF.
        options.UnixLineBreaks = !c.unix;
        // Moves the caret to the end of the whole text, so the new break comes after "two" and the
        // break already there stays untouched.
        QTest::keyClick(w->Editor, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(w->Editor, Qt::Key_Return);
        ASSERT_TRUE(w->Save());
        EXPECT_EQ(bmtest::ReadFileBytes(file), std::string(c.saved) + (c.unix ? "\n" : "\r\n"));
        w->close();
    }

    // A new document, and a file with no line break that stays so.
    options.UnixLineBreaks = false;
    THTMLChildForm* fresh = NewWindow();
    fresh->Editor->setFocus();
    QTest::keyClicks(fresh->Editor, "a");
    QTest::keyClick(fresh->Editor, Qt::Key_Return);
    QTest::keyClicks(fresh->Editor, "b");
    // False refuses to overwrite, which does not matter here because the name is new. With no
    // break read from any file, the option decides the form.
    ASSERT_TRUE(fresh->SaveToNamedFile(dir.file("new.txt"), false));
    EXPECT_EQ(bmtest::ReadFileBytes(dir.file("new.txt")), "a\r\nb");
    const std::string single = File("single.txt", "x");
    THTMLChildForm* w = Open(single);
    // The caret of a freshly opened window is at the start, so the text becomes "yx". This save
    // writes no break, which leaves the choice open for the RETURN typed after the toggle.
    QTest::keyClicks(w->Editor, "y");
    ASSERT_TRUE(w->Save());
    options.UnixLineBreaks = true;
    QTest::keyClick(w->Editor, Qt::Key_Return);
    ASSERT_TRUE(w->Save());
    EXPECT_EQ(bmtest::ReadFileBytes(single), "y\nx");
}

// Untouched options: a file with LF line ends, typed into and saved, keeps them on every line.
TEST_F(TextWindowTest, ALineFeedFileStaysLineFeedWithTheDefaultOptions)
{
    const std::string file = File("notes.txt", "one\ntwo\nthree\n");
    THTMLChildForm* w = Open(file);
    // Typed at the start of the text, where the caret stands after a load, hence "xone". The two
    // lines below are not touched and must keep their bytes.
    Type(*w, "x");
    ASSERT_TRUE(w->Save());
    EXPECT_EQ(bmtest::ReadFileBytes(file), "xone\ntwo\nthree\n");
}

namespace {

// cmp's exit code for two files: 0 for the same bytes.
int Cmp(const std::string& a, const std::string& b)
{
    // RunProgram needs somewhere to put the output; with -s cmp prints nothing about differences,
    // and the exit code alone carries the answer.
    std::string out;
    return bmtest::RunProgram("cmp", {"-s", a, b}, out);
}

} // namespace

// Files of mixed line ends: one line typed into, saved; two lines replaced as a folder replace writes an open
// window's text back, saved; both undone, saved. Each save differs from the bytes before only on the lines changed,
// and the last is the file again, as cmp and git's diff see them; RETURN typed makes a line of the file's
// first form and leaves the line it split with its own end.
TEST_F(TextWindowTest, EachLineKeepsItsOwnEndThroughTypingAFolderReplaceAndUndo)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Each file mixes two kinds of break, and the last one also ends without any. A save that used
    // one form for the whole file would change lines nobody edited, whichever form it chose.
    const Case cases[] = {
        {"crlf-then-lf.js", "one\r\ntwo\r\nthree\nfour\nfive\n"},
        {"lf-then-crlf.js", "one\ntwo\nthree\r\nfour\r\nfive\n"},
        {"lone-cr.html", "one\ntwo\rthree\nfour\rfive\n"},
        {"lf-cr.php", "one\r\ntwo\n\rthree\r\nfour\n\rfive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = File(c.name, c.bytes);
        const std::string before = File(std::string("before-") + c.name, c.bytes);
        THTMLChildForm* w = Open(file);
        w->Editor->setFocus();
        // Lines and columns count from 1, so this is the spot before "three", where the expected
        // bytes get their X too.
        w->GotoLineCol(3, 1);
        QTest::keyClicks(w->Editor, "X");
        ASSERT_TRUE(w->Save());
        std::string expected = c.bytes;
        expected.insert(expected.find("three"), "X");
        EXPECT_EQ(bmtest::ReadFileBytes(file), expected);
        // The counts are lines added and lines removed. Git splits at LF only, so in the lone CR
        // file "two\rthree" is one line to it; the edit still counts as one line out and one in.
        EXPECT_EQ(bmtest::GitDiffCounts(before, file), "1\t1");

        // The earlier state moves up to the bytes just saved, so that the next diff counts the two
        // replaced lines and not the X as well.
        bmtest::WriteFileBytes(before, expected);
        std::string text = w->GetDocumentText();
        text.replace(text.find("four"), 4, "FOUR");
        text.replace(text.find("two"), 3, "TWO");
        // The text handed over has plain LF everywhere, as GetDocumentText gave it. The ends of
        // the lines therefore have to come from what the window remembers, for the two replaced
        // lines as well as for the others.
        w->SetDocumentText(text);
        ASSERT_TRUE(w->Save());
        expected.replace(expected.find("four"), 4, "FOUR");
        expected.replace(expected.find("two"), 3, "TWO");
        EXPECT_EQ(bmtest::ReadFileBytes(file), expected);
        EXPECT_EQ(bmtest::GitDiffCounts(before, file), "2\t2");

        // Undone, redone and undone again: the same bytes each way.
        w->act_edit_undo();
        w->act_edit_undo();
        ASSERT_TRUE(w->Save());
        bmtest::WriteFileBytes(before, c.bytes);
        EXPECT_EQ(Cmp(before, file), 0) << bmtest::ReadFileBytes(file);
        w->act_edit_redo();
        w->act_edit_redo();
        ASSERT_TRUE(w->Save());
        EXPECT_EQ(bmtest::ReadFileBytes(file), expected);
        w->act_edit_undo();
        w->act_edit_undo();
        ASSERT_TRUE(w->Save());
        EXPECT_EQ(Cmp(before, file), 0) << bmtest::ReadFileBytes(file);

        // A new line in the middle of the third.
        w->GotoLineCol(3, 3);
        QTest::keyClick(w->Editor, Qt::Key_Return);
        ASSERT_TRUE(w->Save());
        expected = c.bytes;
        // The break comes from the top of the file and not from the line being split. In the file
        // that starts with LF and goes on with CR LF, the third line becomes "th\nree\r\n".
        expected.insert(expected.find("three") + 2, std::string(LineBreakBytes(FirstLineBreak(c.bytes))));
        EXPECT_EQ(bmtest::ReadFileBytes(file), expected);
        w->close();
    }
}

// A large file opens at its first screen with the rest read behind it: a key typed meanwhile changes nothing
// and the status bar says why; the read's end clears that, and then the whole file is there, highlighted as a
// file read at once is, and keys edit it.
TEST_F(TextWindowTest, ALargeFileOpensAtItsFirstScreenAndAKeyWaitsForTheRestWithAReason)
{
    std::string text = "<html>\n";
    // Lines are added until the text reaches 1,048,576 bytes, enough for the window to read the
    // file in parts.
    for (int n = 0; text.size() < (1 << 20); ++n)
        text += "<p>" + std::to_string(n) + "</p><?php echo $v" + std::to_string(n) + "; // n ?>\n";
    const std::string file = File("large.php", text);
    THTMLChildForm* w = Open(file);
    // Guards the premise: had the file been read in one go, the checks on waiting would prove
    // nothing.
    ASSERT_TRUE(w->Editor->ReadingRest());
    EXPECT_EQ(w->FileName(), file);
    // GetLine counts from 0, so this is the line after "<html>". Its text starts at offset 7, the
    // six characters of the tag and its line break.
    EXPECT_EQ(w->Editor->GetLine(1), text.substr(7, text.find('\n', 7) - 7));
    QTest::keyClick(w->Editor, Qt::Key_X);
    ASSERT_FALSE(host.Status.empty());
    EXPECT_EQ(host.Status.back(), "\"" + file + "\" is still being read: editing waits until the whole file is read.");
    EXPECT_FALSE(Modified(*w));

    // Waits for the reading and for the highlighting pass, since the tokens compared below are
    // complete only when both have ended. The limit is one minute.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->Editor->ReadingRest() && !w->Editor->PassPending(); }, 60000));
    EXPECT_EQ(host.Status.back(), "");
    EXPECT_TRUE(dialogs.Texts.empty());
    EXPECT_EQ(w->GetDocumentText(), text);
    TPlainStoreView reference;
    reference.SetRawText(text);
    THighlightScan(schemes.FindByName("PHP")->Scheme(), reference).HighlightAll();
    EXPECT_EQ(StoredTokenBytes(*w->Editor), StoredTokenBytes(reference));
    // The key refused before is accepted now. It lands at the start, so reading the rest has not
    // moved the caret, and the first key press was dropped and not queued.
    QTest::keyClick(w->Editor, Qt::Key_X);
    EXPECT_TRUE(Modified(*w));
    EXPECT_EQ(w->GetDocumentText(), "x" + text);
}

// A save, or the bytes a save would write, while the rest of a large file is read: the whole file, its own
// line ends and all, never the part read so far.
TEST_F(TextWindowTest, ASaveWhileALargeFileIsReadWritesTheWholeFile)
{
    std::string text;
    // Every third line, starting with the second, ends in CR LF and the others in LF. A save that
    // evened out the ends would differ from the file even if no text were lost.
    for (int n = 0; text.size() < (1 << 20); ++n)
        text += "<p>" + std::to_string(n) + "</p>" + (n % 3 == 1 ? "\r\n" : "\n");
    const std::string file = File("large.html", text);
    THTMLChildForm* w = Open(file);
    ASSERT_TRUE(w->Editor->ReadingRest());
    // The save has to finish the reading before it writes; writing what had arrived so far would
    // cut the file off.
    ASSERT_TRUE(w->Save());
    EXPECT_FALSE(w->Editor->ReadingRest());
    const std::string saved = bmtest::ReadFileBytes(file);
    // Compared with == inside EXPECT_TRUE, so a failure prints the two sizes and not two texts of
    // a megabyte each.
    EXPECT_TRUE(saved == text) << saved.size() << " bytes saved of " << text.size();
    w->close();

    // The first save left the file as it was, so opening it again brings back the same unfinished
    // state for the second way of getting the bytes.
    w = Open(file);
    ASSERT_TRUE(w->Editor->ReadingRest());
    TMemoryStream bytes;
    // Gives the bytes a save would write to any stream, without writing the file. It has to wait
    // for the rest just as Save does.
    EXPECT_TRUE(w->WriteKeptBytes(bytes));
    EXPECT_TRUE(bytes.DataString() == text) << bytes.GetSize() << " bytes of " << text.size();
}

// A file that fails the text test and holds control bytes (a NUL, controls other than TAB, CR and LF)
// opens read-only; text in any code page, empty files and text with a control character do not.
TEST_F(TextWindowTest, OnlyAFileThatIsNotTextOpensReadOnly)
{
    struct Case { const char* name; std::string bytes; bool readOnly; };
    const Case cases[] = {
        {"program", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\x03\0>\0", 16), true},
        {"controls", std::string(600, '\x01') + "text", true},
        {"empty.dat", "", false},
        {"cyrillic.txt", std::string(2000, '\xE0') + "\r\n", false}, // Windows-1251 letters: fails the text test only by them
        {"formfeed.c", "int a;\f\nint b;\n", false},                  // text with one control character
    };
    for (const Case& c : cases) {
        THTMLChildForm* w = Open(File(c.name, c.bytes));
        // The window's flag and the editor's are checked separately, so a document cannot be
        // read-only in one and editable in the other.
        EXPECT_EQ(w->IsReadOnly(), c.readOnly) << c.name;
        EXPECT_EQ(w->Editor->ReadOnly(), c.readOnly) << c.name;
    }
}

// A copy of a real program opened anyway: typing is refused, Save does not write it, Save as writes the
// text to a new file, and the program's bytes never change.
TEST_F(TextWindowTest, AProgramOpenedAnywayIsReadOnlyAndNeverWrittenBack)
{
    const std::string file = dir.file("ls");
    // Works on a copy in the temporary folder, so even a failing test cannot write to the system's
    // own program.
    std::filesystem::copy_file("/bin/ls", file);
    const std::string bytes = bmtest::ReadFileBytes(file);
    THTMLChildForm* w = Open(file);
    ASSERT_TRUE(w->IsReadOnly());
    EXPECT_EQ(w->windowTitle().toStdString(), file + " [read-only]");
    ASSERT_FALSE(host.Status.empty());
    EXPECT_EQ(host.Status.back(), "Read-only: \"" + file + "\" is not a text file.");
    EXPECT_TRUE(dialogs.Texts.empty());

    w->Editor->setFocus();
    // Four kinds of edit are tried: inserting, deleting backwards, deleting forwards and breaking
    // a line. The single dialog expected further down belongs to Save, so the keys themselves must
    // raise none.
    QTest::keyClicks(w->Editor, "x");
    QTest::keyClick(w->Editor, Qt::Key_Backspace);
    QTest::keyClick(w->Editor, Qt::Key_Delete);
    QTest::keyClick(w->Editor, Qt::Key_Return);
    EXPECT_FALSE(Modified(*w));
    EXPECT_FALSE(w->Save());
    ASSERT_EQ(dialogs.Texts.size(), 1u);
    EXPECT_EQ(dialogs.Texts[0], "\"" + file + "\" is not a text file and is open read-only: Save as writes its text to another file.");

    // Save as onto the program itself is refused as well, under any name that leads to it.
    const std::string link = dir.file("ls-link");
    // The link is a second name for the same file. Comparing names would let it through, so the
    // refusal has to look at which file a name leads to.
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    for (const std::string& target : {file, link}) {
        // The callback refers to the loop's target and is valid only during this pass; it is
        // replaced below before SaveAs runs again.
        w->ExecuteSaveDialog = [&](TSaveDialogState& state) {
            state.FileName = target;
            state.FilterIndex = 7; // All: no extension added
            return true;
        };
        EXPECT_FALSE(w->SaveAs()) << target;
        // Permission to overwrite does not lift the refusal, so this call fails for the same
        // reason as SaveAs.
        EXPECT_FALSE(w->SaveToNamedFile(target, true)) << target;
    }
    EXPECT_EQ(w->FileName(), file);
    EXPECT_TRUE(bmtest::ReadFileBytes(file) == bytes);

    const std::string copy = dir.file("ls.txt");
    w->ExecuteSaveDialog = [&](TSaveDialogState& state) {
        state.FileName = copy;
        state.FilterIndex = 7; // All
        return true;
    };
    // Saving to another name moves the window to the new file. The read-only state and its mark in
    // the title belong to the old file and go with it.
    ASSERT_TRUE(w->SaveAs());
    EXPECT_EQ(w->FileName(), copy);
    EXPECT_EQ(w->windowTitle().toStdString(), copy);
    EXPECT_FALSE(w->IsReadOnly()) << "the new file holds the text as the store writes it";
    EXPECT_FALSE(bmtest::ReadFileBytes(copy).empty());
    EXPECT_TRUE(bmtest::ReadFileBytes(file) == bytes);
}

TEST_F(TextWindowTest, SaveKeepsTheFilesPermissions)
{
    const std::string file = File("script.php", "<?php\n");
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    THTMLChildForm* w = Open(file);
    Type(*w, "x");
    ASSERT_TRUE(w->Save());
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The mask drops the file type bits of st_mode, leaving the permissions set above to compare.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(TextWindowTest, AWriteFailingPartWayLeavesTheOldFileAndTheDocumentModified)
{
    const std::string old = "old text that must survive\r\n";
    const std::string file = File("keep.html", old);
    THTMLChildForm* w = Open(file);
    // Replaces the step that writes the file. Commit is reached only if SaveToStream returns
    // normally, so the short write has to leave it by an exception; the uncommitted stream then
    // leaves the old file in place.
    w->WriteEditorFile = [](TCustomQuillopane& editor, const std::string& name) {
        TSafeFileStream out(name);
        TFailingStream failing(out, 10);
        editor.SaveToStream(&failing);
        out.Commit();
    };
    // With everything selected, the typed text replaces the document, so the old text can only
    // come from the file on disk.
    w->Editor->SelectAll();
    Type(*w, "a new text, longer than ten bytes");
    EXPECT_FALSE(w->Save());
    EXPECT_EQ(bmtest::ReadFileBytes(file), old);
    ASSERT_EQ(dialogs.Texts.size(), 1u);
    EXPECT_EQ(dialogs.Texts[0], "Can not save file \"" + file + "\"! Could not save text to stream");
    EXPECT_TRUE(Modified(*w));
    EXPECT_EQ(w->GetDocumentText(), "a new text, longer than ten bytes");
    EXPECT_TRUE(w->Editor->CanUndo());
    // No temporary twin is left beside the file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2) << "keep.html and fileprofs.xml";
}

TEST_F(TextWindowTest, SaveAsAddsTheChosenProfilesExtension)
{
    // Filter indexes: 1 CSS, 2 HTML, 3 JavaScript, 4 PHP, 5 Plain text, 6 SQL, 7 All.
    struct Case { const char* typed; int filter; const char* written; };
    // A chosen profile adds its first extension only to a name that has none: "page" becomes
    // "page.html", while "page.htm" stays. All adds nothing, and neither does index 0, which
    // stands for no filter.
    const Case cases[] = {{"page", 2, "page.html"}, {"page", 7, "page"}, {"page", 4, "page.php"},
                          {"page.htm", 2, "page.htm"}, {"style", 1, "style.css"}, {"page", 0, "page"},
                          {"notes", 5, "notes.txt"}};
    for (const Case& c : cases) {
        THTMLChildForm* w = NewWindow();
        Type(*w, "body");
        TSaveDialogState shown;
        w->ExecuteSaveDialog = [&](TSaveDialogState& state) {
            // Copies what the window offered before the answer overwrites it, so the preselected
            // filter and the filter list can be checked afterwards.
            shown = state;
            state.FileName = dir.file(c.typed);
            state.FilterIndex = c.filter;
            return true;
        };
        ASSERT_TRUE(w->SaveAs()) << c.typed;
        EXPECT_EQ(w->FileName(), dir.file(c.written)) << c.typed << " " << c.filter;
        EXPECT_EQ(bmtest::ReadFileBytes(dir.file(c.written)), "body");
        EXPECT_FALSE(Modified(*w));
        EXPECT_EQ(w->ProfileIndex, 0) << "the chosen filter does not change the profile";
        EXPECT_EQ(shown.FilterIndex, 1);
        // Thirteen is the length of the last entry, nine characters of label, the bar and three of
        // mask, so this checks that All comes last.
        EXPECT_EQ(shown.Filter.substr(shown.Filter.size() - 13), "All (*.*)|*.*");
        // The name "page" is written by two of the cases. Left in place, the first file would make
        // the second case ask about overwriting.
        std::filesystem::remove(dir.file(c.written));
    }
    // The extension comes from the first mask behind the bar, hence html and not htm. A mask of
    // "*.*" names no extension, and a text without a bar has no mask at all.
    EXPECT_EQ(SaveMaskExtension("HTML|*.html;*.htm"), "html");
    EXPECT_EQ(SaveMaskExtension("All|*.*"), "");
    EXPECT_EQ(SaveMaskExtension("no bar"), "");
}

TEST_F(TextWindowTest, SaveAsStartsBesideTheFileOrInTheFolderOfTheStart)
{
    // Not the browser's folder: the one the user started the program (or handed the document over) in.
    host.BrowserDir = "/srv/browsed/";
    host.StartDir = "/srv/www/";
    THTMLChildForm* unnamed = NewWindow();
    TSaveDialogState shown;
    // Returning false stands for a cancelled dialog: SaveAs gives up without writing, and only the
    // proposed state is of interest.
    unnamed->ExecuteSaveDialog = [&](TSaveDialogState& state) {
        shown = state;
        return false;
    };
    EXPECT_FALSE(unnamed->SaveAs());
    EXPECT_EQ(shown.InitialDir, "/srv/www/");
    EXPECT_EQ(shown.FileName, "");

    THTMLChildForm* named = Open(File("a.css", "p{}"));
    // The copied callback still refers to the same variable, so the second window's proposal
    // replaces the first one in it.
    named->ExecuteSaveDialog = unnamed->ExecuteSaveDialog;
    EXPECT_FALSE(named->SaveAs());
    EXPECT_EQ(shown.InitialDir, dir.path().string() + "/");
    EXPECT_EQ(shown.FileName, "a.css");
    EXPECT_EQ(shown.FilterIndex, 1) << "CSS preselected";
}

TEST_F(TextWindowTest, SaveAsOverAnExistingReadOnlyFileAsksTwice)
{
    const std::string target = File("locked.html", "locked");
    ASSERT_EQ(chmod(target.c_str(), 0444), 0);
    // Held in a named variable so that it lasts to the end of the test; a temporary would be gone
    // before the first save.
    const bmtest::TUnprivileged user(dir.path()); // root may write any file
    struct Case { std::deque<int> answers; size_t questions; bool written; };
    // The answers are used up in order, and a No to either question stops the save. All three
    // cases share one file, so the case that writes has to come last: the others expect to find
    // "locked".
    for (const Case& c : {Case{{mrNo}, 1, false}, Case{{mrYes, mrNo}, 2, false}, Case{{mrYes, mrYes}, 2, true}}) {
        dialogs.Texts.clear();
        dialogs.Answers = c.answers;
        THTMLChildForm* w = NewWindow();
        Type(*w, "mine");
        w->ExecuteSaveDialog = [&](TSaveDialogState& state) {
            state.FileName = target;
            return true;
        };
        EXPECT_EQ(w->SaveAs(), c.written);
        ASSERT_EQ(dialogs.Texts.size(), c.questions);
        EXPECT_EQ(dialogs.Texts[0], "File \"" + target + "\" exists. Overwrite it?");
        if (c.questions > 1) {
            EXPECT_EQ(dialogs.Texts[1], "File \"" + target + "\" is read only. Delete write protection?");
        }
        EXPECT_EQ(bmtest::ReadFileBytes(target), c.written ? "mine" : "locked");
        EXPECT_EQ(w->FileName(), c.written ? target : "");
        EXPECT_EQ(Modified(*w), !c.written);
    }
}

TEST_F(TextWindowTest, MayCloseAsksAsTheDocumentNeeds)
{
    struct Case { bool named; int answer; bool mayClose; bool saved; bool compared; };
    // Yes and No both let the window close, but only Yes writes. Cancel keeps it open, and so does
    // Show, which is offered for a named document and brings up the comparison with the file.
    const Case cases[] = {
        {true, mrYes, true, true, false},   {true, mrNo, true, false, false},   {true, mrCancel, false, false, false},
        {true, mrShow, false, false, true}, {false, mrYes, true, true, false},  {false, mrNo, true, false, false},
        {false, mrCancel, false, false, false},
    };
    for (const Case& c : cases) {
        dialogs.Texts.clear();
        host.Compared.clear();
        dialogs.Answers = {c.answer};
        // Puts the old text back for each case, since an earlier one may have saved over it.
        const std::string file = File("doc.html", "old");
        THTMLChildForm* w = c.named ? Open(file) : NewWindow();
        // Needed for the unnamed cases, where Yes leads on to Save as. The answer to the overwrite
        // question is added here, when the dialog is really reached, so the queue holds just the
        // first answer until then.
        w->ExecuteSaveDialog = [&](TSaveDialogState& state) {
            state.FileName = file;
            state.FilterIndex = 7;
            dialogs.Answers.push_back(mrYes); // overwrite
            return true;
        };
        w->Editor->SelectAll();
        Type(*w, "new");
        EXPECT_EQ(w->MayClose(), c.mayClose) << c.named << " " << c.answer;
        ASSERT_FALSE(dialogs.Texts.empty());
        if (c.named) {
            EXPECT_EQ(dialogs.Texts[0], "Save file \"" + file + "\"? ");
        } else {
            // An unnamed document has no file to identify it, so the question quotes the beginning
            // of its text.
            EXPECT_EQ(dialogs.Texts[0], "Save file \"Untitled1\"? \n\nnew\n...");
        }
        EXPECT_EQ(bmtest::ReadFileBytes(file), c.saved ? "new" : "old");
        EXPECT_EQ(host.Compared.size(), c.compared ? 1u : 0u);
        if (c.compared) {
            EXPECT_EQ(area.activeSubWindow(), w);
            EXPECT_EQ(host.Compared[0].LeftFile, file);
            EXPECT_EQ(host.Compared[0].RightText, "new");
        }
    }
    // Nothing to save: no question.
    dialogs.Texts.clear();
    EXPECT_TRUE(Open(File("clean.html", "x"))->MayClose());
    EXPECT_TRUE(dialogs.Texts.empty());
}

TEST_F(TextWindowTest, UnnamedCloseQuestionShowsTheFirst150Characters)
{
    THTMLChildForm* w = NewWindow();
    std::string text;
    // Forty lines of four characters make 160, more than the question shows. The literal is split
    // because b and c are hexadecimal digits and would otherwise be read as part of the escape
    // before them.
    for (int i = 0; i < 40; ++i)
        text += "\xC3\xA4" "bc\n"; // four characters a line, one of them two bytes
    w->SetDocumentText(text);
    dialogs.Answers = {mrNo};
    EXPECT_TRUE(w->MayClose());
    std::string first;
    // 37 lines of four characters are 148, and two more make 150, which ends the quote inside a
    // line. Counting bytes would stop after 30 lines, at five bytes each.
    for (int i = 0; i < 37; ++i)
        first += "\xC3\xA4" "bc\n";
    first += "\xC3\xA4" "b";
    EXPECT_EQ(dialogs.Texts.at(0), "Save file \"Untitled1\"? \n\n" + first + "\n...");
    EXPECT_EQ(dialogs.LastButtons, Btn(mbYes) | Btn(mbNo) | Btn(mbCancel));
}

TEST_F(TextWindowTest, ClosingTheWindowRunsTheQuestion)
{
    THTMLChildForm* w = Open(File("c.html", "c"));
    Type(*w, "x");
    dialogs.Answers = {mrCancel};
    w->close();
    // Deferred deletions wait for the event loop, which does not run here, so they are carried out
    // by hand. After a cancelled close this shows that no deletion was pending.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(area.subWindowList().size(), 1);
    dialogs.Answers = {mrNo};
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

TEST_F(TextWindowTest, SetDocumentTextChangesOnlyADifferentText)
{
    THTMLChildForm* w = Open(File("t.txt", "a\r\nb\r\n"));
    // Both this text and the CR LF version below equal the document, because breaks are compared
    // as breaks whatever their form. No edit is recorded, so the undo history stays empty too.
    w->SetDocumentText("a\nb\n");
    EXPECT_FALSE(Modified(*w));
    EXPECT_FALSE(w->Editor->CanUndo());
    w->SetDocumentText("a\r\nb\r\n");
    EXPECT_FALSE(Modified(*w));
    w->SetDocumentText("a\nc\n");
    EXPECT_TRUE(Modified(*w));
    EXPECT_EQ(w->GetDocumentText(), "a\nc\n");
    w->act_edit_undo();
    EXPECT_EQ(w->GetDocumentText(), "a\nb\n") << "one step of undo";
}

TEST_F(TextWindowTest, SelectionServicesCountPlainAndCrLf)
{
    THTMLChildForm* w = Open(File("s.txt", "ab\ncd\nef"));
    struct Case { int32_t anchor, caret; int32_t start, startCRLF, length, lengthCRLF; const char* text; };
    // In "ab\ncd\nef" offset 6 has two breaks before it and becomes 8 when each counts as two.
    // From 1 to 7 is 6 characters, or 8 with both breaks doubled. A selection made backwards, from
    // 7 to 1, gives the same numbers.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, ""},        {6, 6, 6, 8, 0, 0, ""},          {1, 7, 1, 1, 6, 8, "b\ncd\ne"},
        {7, 1, 1, 1, 6, 8, "b\ncd\ne"}, {3, 5, 3, 4, 2, 2, "cd"},         {2, 3, 2, 2, 1, 2, "\n"},
    };
    for (const Case& c : cases) {
        w->Editor->SetSel(c.anchor, c.caret, true);
        EXPECT_EQ(w->GetSelectionStart(false), c.start) << c.anchor << "-" << c.caret;
        EXPECT_EQ(w->GetSelectionStart(true), c.startCRLF) << c.anchor << "-" << c.caret;
        EXPECT_EQ(w->GetSelectionLength(false), c.length) << c.anchor << "-" << c.caret;
        EXPECT_EQ(w->GetSelectionLength(true), c.lengthCRLF) << c.anchor << "-" << c.caret;
        EXPECT_EQ(w->GetSelectedText(), c.text);
    }
    // The start is set first and the length counts from it, so 3 and 2 select the two characters
    // of "cd".
    w->SetSelectionStart(3);
    w->SetSelectionLength(2);
    EXPECT_EQ(w->GetSelectedText(), "cd");
    w->ReplaceSelection("XY\r\nZ");
    EXPECT_EQ(w->GetDocumentText(), "ab\nXY\nZ\nef");
    EXPECT_EQ(w->GetSelectedText(), "XY\nZ") << "the inserted text is selected";
    EXPECT_TRUE(Modified(*w));
    w->SetSelectedText("XY\nZ");
    EXPECT_EQ(w->GetDocumentText(), "ab\nXY\nZ\nef") << "the same text changes nothing";
    w->WrapSelection("<b>", "</b>");
    EXPECT_EQ(w->GetDocumentText(), "ab\n<b>XY\nZ</b>\nef");
    // Each break counts as one character, which puts the caret at 10, right before the closing tag
    // and not behind it.
    EXPECT_EQ(w->Editor->CaretPosition(), int32_t(std::string("ab\r<b>XY\rZ").size()));
}

TEST_F(TextWindowTest, CaretPositionAndGoToLine)
{
    THTMLChildForm* w = Open(File("g.txt", "first\n\tsecond\nthird"));
    // The second line starts at offset 6, so column 3 is offset 8. The tab at its start counts as
    // one column, whatever width it is drawn with.
    w->GotoLineCol(2, 3);
    // The point holds the column in x and the line in y, the reverse of the order GotoLineCol
    // takes.
    EXPECT_EQ(w->GetCaretPos(), QPoint(3, 2));
    EXPECT_EQ(w->Editor->CaretPosition(), 8);
    w->GotoLineCol(0, 1);
    EXPECT_EQ(w->Editor->CaretPosition(), 8) << "line 0 is ignored";
    // A number past the end goes to the last line, 3 here. Text that is not a number leaves the
    // caret where it was.
    w->popupedit_gotolineAcceptText("99");
    EXPECT_EQ(w->GetCaretPos(), QPoint(1, 3));
    w->popupedit_gotolineAcceptText("two");
    EXPECT_EQ(w->GetCaretPos(), QPoint(1, 3));
    w->PopupEditPopup();
    EXPECT_EQ(w->popupedit_gotoline->text(), "3");

    // Takes the place of running the dialog modally. The spin box is found by its object name,
    // must allow as many lines as the text has and starts at the caret's line; returning Accepted
    // makes the chosen value count.
    w->ExecDialog = [](QDialog& dialog) {
        auto* spin = dialog.findChild<QSpinBox*>(QStringLiteral("LineNum"));
        EXPECT_EQ(spin->maximum(), 3);
        EXPECT_EQ(spin->value(), 3);
        spin->setValue(1);
        return int(QDialog::Accepted);
    };
    w->GotoLineDialog();
    EXPECT_EQ(w->GetCaretPos(), QPoint(1, 1));
}

TEST_F(TextWindowTest, PopupMenuShowsTheMainWindowsMenus)
{
    THTMLChildForm* w = Open(File("m.html", "m"));
    auto* snippets = w->PopupEdit->findChild<QAction*>(QStringLiteral("popupedit_snippets"));
    auto* profilesItem = w->PopupEdit->findChild<QAction*>(QStringLiteral("popupedit_fileprofiles"));
    ASSERT_TRUE(snippets && profilesItem);
    w->PopupEditPopup();
    EXPECT_FALSE(snippets->isVisible());
    QMenu tags;
    host.Snippets = &tags;
    // The window looks at the host's menus each time its popup is prepared, so the new menu shows
    // only after this second call.
    w->PopupEditPopup();
    EXPECT_TRUE(snippets->isVisible());
    EXPECT_EQ(snippets->menu(), &tags);
    EXPECT_FALSE(profilesItem->isVisible());
    // The menu is a local of this test and is destroyed before the fixture's window, so the host's
    // pointer is cleared and the popup prepared once more without it.
    host.Snippets = nullptr;
    w->PopupEditPopup();
}

TEST_F(TextWindowTest, TheContextMenuOpensWithTheCaretLine)
{
    THTMLChildForm* w = Open(File("ctx.txt", "a\nb\nc"));
    w->GotoLineCol(2, 1);
    const QPoint at(10, 10);
    // Sent to the viewport, as a real right click would be. The field must show the line of the
    // caret, whatever line lies under the mouse.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, w->Editor->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(w->Editor->viewport(), &menu);
    EXPECT_TRUE(w->PopupEdit->isVisible());
    EXPECT_EQ(w->popupedit_gotoline->text(), "2");
    // The number stands beside the name of what it is.
    ASSERT_TRUE(w->popupedit_gotoline->isVisible());
    QLabel* name = nullptr;
    // The label is found through its link to the field and not by its text, so the text can be
    // checked afterwards.
    for (QLabel* label : w->PopupEdit->findChildren<QLabel*>())
        if (label->buddy() == w->popupedit_gotoline)
            name = label;
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->isVisible());
    EXPECT_EQ(name->text(), QStringLiteral("Goto Line"));
    w->popupedit_gotoline->setText("3");
    // RETURN in the field both jumps to the line and closes the menu.
    QTest::keyClick(w->popupedit_gotoline, Qt::Key_Return);
    EXPECT_EQ(w->GetCaretPos(), QPoint(1, 3));
    EXPECT_FALSE(w->PopupEdit->isVisible());
}

TEST_F(TextWindowTest, ReloadAfterAnOutsideChange)
{
    const time_t loaded = 1700000000;
    // After "&Show" the change counts as seen: a merge taken over with OK is not asked about again. A reload
    // over unsaved edits is one step that undo takes back.
    struct Case { int answer; const char* text; bool modified; size_t compares; size_t asked; };
    // OK takes the file's text and leaves nothing unsaved. Cancel and Show keep "mine\nours\n" as
    // an unsaved edit, and Show also opens one comparison.
    for (const Case& c : {Case{mrOk, "theirs\n", false, 0, 1}, Case{mrCancel, "mine\nours\n", true, 0, 1},
                          Case{mrShow, "mine\nours\n", true, 1, 1}}) {
        host.Compared.clear();
        dialogs.Texts.clear();
        const std::string file = File("shared.html", "ours\n");
        // The time has to be set before the window opens the file, so that this is the time it
        // remembers.
        SetFileTime(file, loaded);
        THTMLChildForm* w = Open(file);
        w->Editor->SetSel(0, 0, true);
        Type(*w, "mine\n");
        bmtest::WriteFileBytes(file, "theirs\n");
        // Writing the file has just given it the current time; the fixed one, a minute after the
        // first, makes the difference certain and the same on each run.
        SetFileTime(file, loaded + 60);
        dialogs.Answers = {c.answer};
        w->CheckOutsideChange();
        ASSERT_EQ(dialogs.Texts.size(), c.asked);
        EXPECT_EQ(dialogs.Texts.back(), dialogs.Texts[0]);
        // Searching backwards from position 0 can only match there, so this tests the beginning of
        // the message. The times that follow are left out of the comparison.
        EXPECT_EQ(dialogs.Texts[0].rfind("The file \"" + file + "\" was changed. Do you like to reload? \r\n (Opened: ", 0),
                  0u)
            << dialogs.Texts[0];
        EXPECT_EQ(dialogs.LastButtons, Btn(mbOK) | Btn(mbCancel) | Btn(mbShow));
        EXPECT_EQ(w->GetDocumentText(), c.text);
        EXPECT_EQ(Modified(*w), c.modified);
        EXPECT_TRUE(w->Editor->CanUndo()) << "the edits are kept, or one undo step away";
        EXPECT_EQ(host.Compared.size(), c.compares);
        // Each change is offered once.
        w->CheckOutsideChange();
        EXPECT_EQ(dialogs.Texts.size(), c.asked);
    }
}

TEST_F(TextWindowTest, AReloadOverUnsavedEditsIsOneUndoStepAndTheHistoryBeforeItStays)
{
    // Without grouping, A and B are two steps of undo, so the history before the reload has two
    // separate states to return to.
    options.GroupedUndo = false;
    const std::string file = File("undo.html", "one\n");
    THTMLChildForm* w = Open(file);
    w->Editor->SetSel(0, 0, true);
    Type(*w, "A");
    Type(*w, "B");
    bmtest::WriteFileBytes(file, "two\nthree\n");
    dialogs.Answers = {mrOk};
    w->CheckOutsideChange();
    ASSERT_EQ(dialogs.Texts.size(), 1u);
    EXPECT_EQ(w->GetDocumentText(), "two\nthree\n");
    EXPECT_FALSE(Modified(*w));
    w->Editor->setFocus();
    struct Step { Qt::KeyboardModifiers keys; const char* text; bool modified; };
    // The first undo takes back the reload and gives "ABone", the second takes back B. Two redos
    // lead forward again to the reloaded text, which counts as unmodified because it is what the
    // file holds.
    for (const Step& step : {Step{Qt::ControlModifier, "ABone\n", true}, Step{Qt::ControlModifier, "Aone\n", true},
                             Step{Qt::ControlModifier | Qt::ShiftModifier, "ABone\n", true},
                             Step{Qt::ControlModifier | Qt::ShiftModifier, "two\nthree\n", false}}) {
        QTest::keyClick(w->Editor, Qt::Key_Z, step.keys);
        EXPECT_EQ(w->GetDocumentText(), step.text);
        EXPECT_EQ(Modified(*w), step.modified) << step.text;
    }
    // The reloaded text is the file's: no question at the next save, and nothing but the file's text written.
    EXPECT_TRUE(w->Save());
    EXPECT_EQ(bmtest::ReadFileBytes(file), "two\nthree\n");
    EXPECT_EQ(dialogs.Texts.size(), 1u);
}

TEST_F(TextWindowTest, ASaveOverAFileChangedOnDiskAsksFirst)
{
    // Show brings the compare window, whose merge (taken over with OK) the next save writes without asking.
    host.CompareResult = std::string("mine\ntheirs\n");
    struct Case { int answer; bool saved; const char* text; const char* file; bool modified; size_t compares; };
    // Only Yes writes and makes Save return true. No loads the file's text, so Save returns false
    // although nothing is left unsaved. Show puts the merge into the window but does not write it
    // yet, and Cancel changes nothing.
    const Case cases[] = {
        {mrYes, true, "mine\nours\n", "mine\nours\n", false, 0},
        {mrNo, false, "theirs\n", "theirs\n", false, 0},
        {mrShow, false, "mine\ntheirs\n", "theirs\n", true, 1},
        {mrCancel, false, "mine\nours\n", "theirs\n", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        host.Compared.clear();
        dialogs.Texts.clear();
        const std::string file = File("shared.html", "ours\n");
        THTMLChildForm* w = Open(file);
        w->Editor->SetSel(0, 0, true);
        Type(*w, "mine\n");
        bmtest::WriteFileBytes(file, "theirs\n");
        dialogs.Answers = {c.answer};
        EXPECT_EQ(w->Save(), c.saved);
        ASSERT_EQ(dialogs.Texts.size(), 1u);
        EXPECT_EQ(dialogs.Texts[0], "The file \"" + file + "\" was changed on disk since it was read or saved.\n\n"
                                    "Overwrite it with this text, reload it, or show the differences?");
        EXPECT_EQ(dialogs.LastType, mtWarning);
        EXPECT_EQ(dialogs.LastButtons, Btn(mbYes) | Btn(mbNo) | Btn(mbCancel) | Btn(mbShow));
        EXPECT_EQ(w->GetDocumentText(), c.text);
        EXPECT_EQ(bmtest::ReadFileBytes(file), c.file);
        EXPECT_EQ(Modified(*w), c.modified);
        ASSERT_EQ(host.Compared.size(), c.compares);
        if (c.compares) {
            EXPECT_EQ(host.Compared[0].LeftFile, file);
        }
        // The next save: what was seen is written without a question; a cancelled one asks again.
        Type(*w, "+");
        // This answer is used only if a question comes up. After Yes, No and Show the window knows
        // the file's state, so the count stays at one; after Cancel it does not, and the question
        // is the second.
        dialogs.Answers = {mrCancel};
        w->Save();
        EXPECT_EQ(dialogs.Texts.size(), c.answer == mrCancel ? 2u : 1u);
        // Deleted directly, because closing a document with unsaved text would ask a question. The
        // next case then opens the same name in a new window.
        delete w;
    }
}

TEST_F(TextWindowTest, GroupedUndoTakesARunOfTypingAtOnce)
{
    for (bool grouped : {true, false}) {
        options.GroupedUndo = grouped;
        THTMLChildForm* w = Open(File("u.txt", "x"));
        // Puts the caret behind the "x", so the typed run follows it.
        w->Editor->SetSel(1, 1, true);
        Type(*w, " two words");
        w->Editor->setFocus();
        QTest::keyClick(w->Editor, Qt::Key_Z, Qt::ControlModifier);
        // With grouping one undo removes all ten typed characters; without it only the final "s"
        // goes.
        EXPECT_EQ(w->GetDocumentText(), grouped ? "x" : "x two word") << grouped;
        QTest::keyClick(w->Editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(w->GetDocumentText(), "x two words") << grouped;
        EXPECT_TRUE(Modified(*w));
    }
}

TEST_F(TextWindowTest, StateBitsAndTheActionsFollowTheEditor)
{
    THTMLChildForm* w = Open(File("st.txt", "abc"));
    w->Editor->SetSel(0, 0, true);
    TDocumentState s = w->GetState();
    EXPECT_FALSE(s & StateBit(dsCanCopy));
    EXPECT_FALSE(s & StateBit(dsCanUndo));
    EXPECT_FALSE(w->Act_EditCopy->isEnabled());
    w->Editor->SetSel(0, 2, true);
    EXPECT_TRUE(w->GetState() & StateBit(dsCanCut));
    // Nothing but the selection has changed since the actions were last checked, so the selection
    // change itself has to enable them.
    EXPECT_TRUE(w->Act_EditCut->isEnabled()) << "a caret move refreshes the actions";
    Type(*w, "z");
    EXPECT_TRUE(w->Act_EditUndo->isEnabled());
    EXPECT_FALSE(w->Act_EditRedo->isEnabled());
    // Typing z over the selected "ab" makes the text one shorter in all, while the last pair
    // recorded is 0 and 1, which fits the insertion of z alone.
    EXPECT_EQ(host.Shifts.back(), (std::pair<int32_t, int32_t>{0, 1})) << "the search matches follow the edit";
    // Also brings back "abc", which the select-all check at the end relies on.
    w->act_edit_undo();
    EXPECT_TRUE(w->Act_EditRedo->isEnabled());
    QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
    EXPECT_TRUE(w->GetState() & StateBit(dsCanPaste));
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(w->GetState() & StateBit(dsCanPaste));

    // Ctrl+A through the window's own action.
    w->Editor->setFocus();
    QTest::keyClick(w->Editor, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(w->GetSelectedText(), "abc");
}

TEST_F(TextWindowTest, GutterWidthFollowsTheLineCount)
{
    // Eight pixels a digit of the line count, within the editor's own bounds (at least 34 pixels).
    std::string text;
    // The last line break opens one more, empty line, so the count is 10001: five digits at eight
    // pixels give 40. Ten times the text makes 100001 lines, six digits and 48.
    for (int i = 0; i < 10000; ++i)
        text += "line\n";
    THTMLChildForm* w = Open(File("long.txt", text));
    EXPECT_EQ(w->Editor->Gutter(), 40);
    w->SetDocumentText(text + text + text + text + text + text + text + text + text + text);
    EXPECT_EQ(w->Editor->Gutter(), 48);
}

TEST_F(TextWindowTest, BreakpointsFromTheGutter)
{
    THTMLChildForm* unnamed = NewWindow();
    unnamed->SetDocumentText("a\nb\nc\n");
    unnamed->EditorGutterClick(*unnamed->Editor, 2);
    EXPECT_TRUE(host.Toggled.empty()) << "an unnamed document has no breakpoints";

    const std::string file = File("b.php", "<?php\n$a = 1;\n$b = 2;\n");
    THTMLChildForm* w = Open(file);
    // An entry for another file sits in the host's list, and must not become a mark in this
    // window.
    host.BreakpointList.push_back({"/elsewhere.php", 1, 0, true});
    w->EditorGutterClick(*w->Editor, 3);
    ASSERT_EQ(host.Toggled.size(), 1u);
    EXPECT_EQ(host.Toggled[0], (std::pair<std::string, int32_t>{file, 3}));
    TQP_Breakpoints& marks = w->Editor->Store().Breakpoints();
    ASSERT_EQ(marks.Count(), 1);
    EXPECT_EQ(marks.Item(0)->Offset, w->Editor->LineIndex(2));
    EXPECT_EQ(marks.Item(0)->Data, 1);
    host.BreakpointList.clear();
    // The marks are a copy of the host's list, so after a change in the list this call has to drop
    // what is gone.
    w->RefreshBreakpointMarks();
    EXPECT_EQ(marks.Count(), 0);
}

TEST_F(TextWindowTest, ExecutionLineReachesTheLastLine)
{
    THTMLChildForm* w = Open(File("e.php", "a\nb\nc"));
    TQP_CodeBreak& marker = w->Editor->Store().CodeBreak();
    // The text does not end in a line break, so its third line runs to the very end of the text
    // and still has to be accepted.
    w->ShowExecutionLine(3);
    EXPECT_TRUE(marker.Shown());
    EXPECT_EQ(marker.MarkerOffset(), w->Editor->LineIndex(2));
    w->ShowExecutionLine(4);
    EXPECT_FALSE(marker.Shown());
    // Shows the marker again so that the hiding call below has something to hide.
    w->ShowExecutionLine(1);
    EXPECT_TRUE(marker.Shown());
    w->HideExecutionLine();
    EXPECT_FALSE(marker.Shown());
}

TEST_F(TextWindowTest, DroppedPictureBecomesAnImageTagOtherFilesOpen)
{
    THTMLChildForm* w = Open(File("d.html", "<body></body>"));
    std::vector<std::string> list{"/pics/Photo.JPG"};
    // The list goes in as file names and comes back as the text to insert. A single picture is
    // replaced by its tag, whatever the case of its extension; an empty list means there is
    // nothing to insert.
    w->EditorFilesDropped(*w->Editor, list, QPoint());
    EXPECT_EQ(list, std::vector<std::string>{"<img src=\"/pics/Photo.JPG\">"});
    EXPECT_TRUE(host.Opened.empty());
    // Two files at once are all opened, the picture among them, and no tag is made.
    list = {"/a.html", "/b.png"};
    w->EditorFilesDropped(*w->Editor, list, QPoint());
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(host.Opened, (std::vector<std::string>{"/a.html", "/b.png"}));
}

TEST_F(TextWindowTest, APictureDroppedOnTheEditorInsertsItsTag)
{
    // Through the editor's own drop message (the shell drop of the editor arrives the same way).
    THTMLChildForm* w = Open(File("drop.html", "<p></p>"));
    // Offset 3 lies between the two tags of "<p></p>", which is where the new tag is expected.
    w->Editor->SetSel(3, 3, true);
    TQP_DroppedFiles drop{{"/pics/a.png"}, QPoint(-1, -1)}; // no point in the text: the tag goes to the caret
    // The message carries only the address of the drop, so the structure has to stay alive until
    // Perform returns.
    w->Editor->Perform(WM_DROPFILES, uintptr_t(&drop), 0);
    EXPECT_EQ(w->GetDocumentText(), "<p><img src=\"/pics/a.png\"></p>");
    EXPECT_TRUE(Modified(*w));
    // The list is filled anew, since handling a drop changes it.
    drop.Files = {"/site/b.html"};
    w->Editor->Perform(WM_DROPFILES, uintptr_t(&drop), 0);
    EXPECT_EQ(host.Opened, std::vector<std::string>{"/site/b.html"});
    EXPECT_EQ(w->GetDocumentText(), "<p><img src=\"/pics/a.png\"></p>");
}

TEST_F(TextWindowTest, CompareWindowResultReplacesTheText)
{
    const std::string file = File("cmp.html", "disk\n");
    THTMLChildForm* w = Open(file);
    host.CompareResult = "merged\ntext\n";
    w->Editor->SetSel(3, 3, true);
    // The recording host answers with CompareResult as if the merge had been accepted, so the text
    // is replaced within this call. The caret, put at 3 before, must end at the start.
    w->Act_ShowDiffExecute();
    ASSERT_EQ(host.Compared.size(), 1u);
    EXPECT_EQ(host.Compared[0].RightCaption, file);
    EXPECT_EQ(host.Compared[0].TabWidth, options.TabStop);
    EXPECT_EQ(w->GetDocumentText(), "merged\ntext\n");
    EXPECT_TRUE(Modified(*w));
    EXPECT_EQ(w->Editor->CaretPosition(), 0);

    w->CompareWithText("repository 1.2", "old\n");
    ASSERT_EQ(host.Compared.size(), 2u);
    EXPECT_EQ(host.Compared[1].LeftCaption, "repository 1.2");
    EXPECT_EQ(host.Compared[1].LeftText, "old\n");
    // The right side is what the window holds now, the merged text, although the file on disk
    // still says "disk".
    EXPECT_EQ(host.Compared[1].RightText, "merged\ntext\n");
}

TEST_F(TextWindowTest, SaveToNamedFileOverwritesOnlyWhenAsked)
{
    THTMLChildForm* w = NewWindow();
    w->SetDocumentText("script");
    const std::string existing = File("there.txt", "keep");
    // Refusing is silent: the result is false and no dialog appears, which leaves it to the caller
    // to ask.
    EXPECT_FALSE(w->SaveToNamedFile(existing, false));
    EXPECT_EQ(bmtest::ReadFileBytes(existing), "keep");
    EXPECT_TRUE(w->SaveToNamedFile(existing, true));
    EXPECT_EQ(bmtest::ReadFileBytes(existing), "script");
    EXPECT_EQ(w->FileName(), existing);
    EXPECT_TRUE(w->SaveToNamedFile(dir.file("fresh.txt"), false));
    EXPECT_EQ(w->FileName(), dir.file("fresh.txt"));
    EXPECT_FALSE(Modified(*w));
    EXPECT_TRUE(dialogs.Texts.empty());
}

// Stands in for the previews' browsers: a label per mode, remembering what it was asked to show.
class TFakePreviewPage : public TPreviewPage {
public:
    explicit TFakePreviewPage(bool second) : second_(second) {}
    // The label is a member of the page. If it is given a Qt parent, the page has to be destroyed
    // before that parent, which would otherwise delete an object that is not on the heap.
    QWidget* Widget() override { return &label_; }
    // Mode 1 has a browser here in every case, mode 2 only if the page was made with a second one.
    // Other modes, the source view's 0 among them, have none.
    bool HasBrowser(int mode) const override { return mode == 1 || (mode == 2 && second_); }
    void ShowMode(int mode) override { Modes.push_back(mode); }
    std::vector<int> Modes;

private:
    bool second_;
    QLabel label_;
};

struct PreviewTest : TextWindowTest {
    // Points to the page made last. The window owns it, so it is valid only as long as that window
    // lives.
    TFakePreviewPage* page = nullptr;
    TPreviewPageFactory previous;
    void SetUp() override
    {
        TextWindowTest::SetUp();
        // The factory has to be in place before a window is opened, since opening is what makes
        // the page. The one it replaces is kept so that it can be put back.
        previous = SetPreviewPageFactory([this](THTMLChildForm&) {
            auto made = std::make_unique<TFakePreviewPage>(false);
            // The plain pointer is taken before ownership passes to the window with the return.
            page = made.get();
            return made;
        });
    }
    // The factory is shared beyond this fixture and its lambda holds this fixture's address, so it
    // must not stay installed once the test is over.
    void TearDown() override { SetPreviewPageFactory(previous); }
};

TEST_F(PreviewTest, ThePreviewTakesTheEditorsPlaceAndF2BringsItBack)
{
    THTMLChildForm* w = Open(File("p.html", "<html><head></head></html>"));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(w->Act_ShowIE->isEnabled());
    EXPECT_FALSE(w->Act_ShowMoz->isEnabled()) << "no second browser";
    // Puts the caret at a place other than the start, so that its return after the preview can be
    // told from a reset.
    w->Editor->SetSel(7, 7, true);
    w->Editor->setFocus();
    QTest::keyClick(w->Editor, Qt::Key_F9);
    EXPECT_EQ(w->PreviewMode, 1);
    EXPECT_FALSE(w->Editor->isVisible());
    EXPECT_TRUE(page->Widget()->isVisible());
    w->WebBrowserTitleChange("Page title");
    EXPECT_EQ(w->windowTitle(), "Page title");

    // Triggered directly and not by a key press, unlike the way into the preview.
    w->Act_ShowSource->trigger();
    EXPECT_EQ(w->PreviewMode, 0);
    EXPECT_TRUE(w->Editor->isVisible());
    EXPECT_FALSE(page->Widget()->isVisible());
    EXPECT_EQ(w->windowTitle().toStdString(), w->FileName()) << "the title shows only in a preview";
    EXPECT_EQ(w->Editor->CaretPosition(), 7);
    // The first 0 comes from opening the window, which shows the source view through the same
    // call. The other two are the switch to the preview and back.
    EXPECT_EQ(page->Modes, (std::vector<int>{0, 1, 0}));
}

TEST_F(TextWindowTest, WithoutBrowsersOnlyTheSourceViewExists)
{
    THTMLChildForm* w = Open(File("q.html", "q"));
    EXPECT_EQ(w->PreviewPage(), nullptr);
    EXPECT_FALSE(w->Act_ShowIE->isEnabled());
    EXPECT_FALSE(w->Act_ShowMoz->isEnabled());
    EXPECT_TRUE(w->Act_ShowSource->isChecked());
    // Called directly, past the disabled action, so the method itself has to refuse when there is
    // no page to show.
    w->Act_ShowIEExecute();
    EXPECT_EQ(w->PreviewMode, 0);
    EXPECT_TRUE(w->Editor->isVisible());
}

// Counts the keys the main window's handlers see.
class TKeyHost : public texttest::TRecordingHost {
public:
    void FormKeyDown(QKeyEvent* event) override { Down.push_back(event->key()); }
    void FormKeyUp(QKeyEvent* event) override { Up.push_back(event->key()); }
    std::vector<int> Down, Up;
};

TEST(TextWindowKeys, TheMainWindowSeesTheKeysFirst)
{
    // Built by hand because the fixture brings its own host. Locals are destroyed in reverse
    // order, so the area and its windows go before the options, schemes and profiles the workspace
    // refers to.
    texttest::TScriptedDialogs dialogs;
    TKeyHost host;
    TManualOptions options("/tmp/");
    TAutoOptions autoOptions;
    TSyntaxCollection schemes;
    TFileProfileCollection profiles;
    QMdiArea area;
    TDocumentWorkspace workspace{area, options, autoOptions, schemes, profiles};
    area.show();
    // A widget gets the keyboard focus only in an active window, so the test waits for that before
    // setting it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    auto* w = static_cast<THTMLChildForm*>(CreateDocumentWindow(workspace, dkText, "Untitled1"));
    w->Editor->setFocus();
    QTest::keyClick(w->Editor, Qt::Key_H);
    // Comparing whole lists also shows that the key arrived once and was not passed on a second
    // time by the editor.
    EXPECT_EQ(host.Down, std::vector<int>{Qt::Key_H});
    EXPECT_EQ(host.Up, std::vector<int>{Qt::Key_H});
}

TEST_F(TextWindowTest, ActivationChecksTheFileAndRefreshesTheProfile)
{
    const time_t loaded = 1700000000;
    const std::string file = File("act.css", "a{}");
    SetFileTime(file, loaded);
    THTMLChildForm* first = Open(file);
    THTMLChildForm* second = Open(File("other.txt", "o"));
    // The second window has to be active, or making the first one active would change nothing and
    // trigger no check.
    ASSERT_EQ(area.activeSubWindow(), second);
    // Only the time moves and the content stays "a{}", so a newer time alone is enough to bring up
    // the question.
    SetFileTime(file, loaded + 60);
    dialogs.Answers = {mrCancel};
    dialogs.Texts.clear();
    area.setActiveSubWindow(first);
    ASSERT_EQ(dialogs.Texts.size(), 1u) << "activation asks about the outside change";
    EXPECT_NE(dialogs.Texts[0].find("was changed"), std::string::npos);
    EXPECT_EQ(first->Profile->Profile().Name, "CSS");
}

} // namespace
