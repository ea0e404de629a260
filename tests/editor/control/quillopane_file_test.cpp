// Loading and saving: line-end forms, the load pieces' boundary, bytes kept, short writes, atomic files.
#include "editor_checks.h"
#include "editor/core/text/store_loader.h"
#include "editor/core/base/quillopane_errors.h"
#include "inplace_kill.h"
#include "platform/safe_file.h"
#include "platform/streams.h"
#include "test_support.h"
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using edtest::CheckChain;
using edtest::SetStoreText;

namespace {

// Collects in memory what a save would write. SaveToStream is a real save, which on success also
// empties the undo list, so calling this changes the editor as well as reading it.
std::string Saved(TCustomQuillopane& e)
{
    TMemoryStream out;
    e.SaveToStream(&out);
    return out.DataString();
}

// A stream that takes at most `room` bytes per write, `shortWrites` times, and then everything.
class ShortStream : public TMemoryStream {
public:
    // shortWrites is how many writes are cut down before the stream behaves, and room is the
    // largest count that passes uncut. With (2, 10), two requests for more than 10 bytes take 10
    // each, and later ones are taken whole.
    ShortStream(int shortWrites, int64_t room) : shortWrites_(shortWrites), room_(room) {}
    int64_t Write(const void* buffer, int64_t count) override
    {
        ++writes;
        // A request that already fits in the room passes whole and does not use up one of the
        // short writes.
        if (shortWrites_ > 0 && count > room_) {
            --shortWrites_;
            return TMemoryStream::Write(buffer, room_);
        }
        return TMemoryStream::Write(buffer, count);
    }
    // Counts the calls, cut or not, so a test can tell after how many tries the editor gave up.
    int writes = 0;

private:
    int shortWrites_;
    int64_t room_;
};

} // namespace

TEST(QuillopaneFile, LineEndFormsLoadedAndSaved)
{
    using LB = TLineBreak;
    struct Case {
        const char* name;
        std::string file, stored;
        LB first; // the form of the file's first line break
        // Format and style act together. The rows show sfTEXT writing CR LF under lsCRLF but the
        // store's lone CR under lsLF, while sfLFCR writes LF CR under both.
        TSaveFormat format;
        TSelLineStyle style;
        std::string saved;
    };
    // In the store each line break is a single CR, whatever the file had: "a\n\rb" is one break
    // and becomes "a\rb", while "a\r\rb\r" keeps its two breaks in a row. The control-byte row
    // passes explicit lengths, 7 for the file and 6 for the store, because a string built from a
    // plain literal would end at the zero byte.
    const Case cases[] = {
        {"mixed to CR LF", "a\r\nb\nc\rd", "a\rb\rc\rd", LB::CRLF, sfTEXT, lsCRLF, "a\r\nb\r\nc\r\nd"},
        {"LF CR pair", "a\n\rb", "a\rb", LB::LFCR, sfTEXT, lsCRLF, "a\r\nb"},
        {"unix", "a\r\nb\r\n", "a\rb\r", LB::CRLF, sfUNIX, lsCRLF, "a\nb\n"},
        {"store form", "a\r\nb", "a\rb", LB::CRLF, sfTEXT, lsLF, "a\rb"},
        {"empty", "", "", LB::None, sfTEXT, lsCRLF, ""},
        {"blank lines", "\n\n\r\n", "\r\r\r", LB::LF, sfUNIX, lsCRLF, "\n\n\n"},
        {"lone CR written", "a\nb\r\nc\n", "a\rb\rc\r", LB::LF, sfCR, lsCRLF, "a\rb\rc\r"},
        {"LF CR written", "a\r\rb\r", "a\r\rb\r", LB::CR, sfLFCR, lsCRLF, "a\n\r\n\rb\n\r"},
        {"LF CR without lsCRLF", "a\rb", "a\rb", LB::CR, sfLFCR, lsLF, "a\n\rb"},
        {"break last", "abc\r", "abc\r", LB::CR, sfUNIX, lsCRLF, "abc\n"},
        {"no break", "abc", "abc", LB::None, sfLFCR, lsCRLF, "abc"},
        {"control bytes kept", std::string("a\x07\0b\x1b\r\n", 7), std::string("a\x07\0b\x1b\r", 6), LB::CRLF, sfTEXT,
         lsCRLF, std::string("a\x07\0b\x1b\r\n", 7)},
        {"invalid UTF-8 kept", "\xE9t\xC3\r\n", "\xE9t\xC3\r", LB::CRLF, sfTEXT, lsCRLF, "\xE9t\xC3\r\n"},
    };
    for (const Case& c : cases) {
        // A new editor for each case, so the save format and line style of one row cannot leak
        // into the next.
        TQuillopane e;
        SetStoreText(e, c.file);
        EXPECT_EQ(e.Store().GetText(), c.stored) << c.name;
        EXPECT_EQ(e.LoadedLineBreak(), c.first) << c.name;
        CheckChain(e.Store());
        e.SetSaveFormat(c.format);
        e.SetSelLineStyle(c.style);
        EXPECT_EQ(Saved(e), c.saved) << c.name;
    }
}

TEST(QuillopaneFile, LineEndPairSplitByTheLoadPieces)
{
    struct Case {
        const char* pair;
        TLineBreak first;
    };
    // Two different bytes form one break, the same byte twice forms two. The second kind guards
    // against a loader that swallows whatever byte follows a break at the start of a piece.
    for (const Case& c : {Case{"\r\n", TLineBreak::CRLF}, Case{"\n\r", TLineBreak::LFCR}, Case{"\r\r", TLineBreak::CR},
                          Case{"\n\n", TLineBreak::LF}}) {
        // Offsets around multiples of kLoadPiece. At kLoadPiece - 2 the pair ends just before the
        // boundary, at kLoadPiece - 1 its two bytes fall on either side, at kLoadPiece it starts
        // just after, and kLoadPiece * 2 - 1 splits it at the second boundary.
        for (int32_t at : {kLoadPiece - 2, kLoadPiece - 1, kLoadPiece, kLoadPiece * 2 - 1}) {
            const std::string file = std::string(size_t(at), 'a') + c.pair + "b";
            const bool pair = c.pair[0] != c.pair[1];
            TQuillopane e;
            SetStoreText(e, file);
            EXPECT_EQ(e.Store().GetText(), std::string(size_t(at), 'a') + (pair ? "\rb" : "\r\rb")) << at;
            // The pair is printed as numbers because its bytes are control characters that would
            // not show in a failure message.
            EXPECT_EQ(e.LoadedLineBreak(), c.first) << int(c.pair[0]) << int(c.pair[1]) << " " << at;
            CheckChain(e.Store());
        }
    }
}

TEST(QuillopaneFile, LoadForgetsUndoAndStartsAtTheTop)
{
    TQuillopane e;
    // Gives the editor an undo step and a modified text, so the checks after the load prove that
    // both were reset.
    e.ReplaceSelection("typed");
    // Moves the caret away from 0 before the load, so finding it at 0 afterwards means the load
    // put it there.
    e.SetSel(3, 3, false);
    int changes = 0;
    // Set after the typing, so the count holds the load's notification alone.
    e.OnChange = [&](TCustomQuillopane&) { ++changes; };
    SetStoreText(e, "new\rtext");
    EXPECT_FALSE(e.Modified());
    EXPECT_FALSE(e.CanUndo());
    // Undo with nothing to undo must be harmless and must not bring back "typed".
    e.Undo();
    EXPECT_EQ(e.Store().GetText(), "new\rtext");
    EXPECT_EQ(e.GetSel().Caret, 0);
    EXPECT_EQ(changes, 1);
}

TEST(QuillopaneFile, FailedLoadKeepsTheText)
{
    class FailingStream : public TMemoryStream {
    public:
        using TMemoryStream::TMemoryStream;
        int64_t Read(void* buffer, int64_t count) override
        {
            // The first read, at position 0, hands out up to 10 bytes and the second throws, so
            // the failure comes when part of the new text has already been read.
            if (GetPosition() > 0)
                throw EReadError("Stream read error");
            return TMemoryStream::Read(buffer, std::min<int64_t>(count, 10));
        }
    };
    TQuillopane e;
    SetStoreText(e, "keep me");
    // The caret is at 0 after the load, so the "x" goes in front and leaves an undo step that the
    // failed load must not lose.
    e.ReplaceSelection("x");
    FailingStream bad(std::string(100, 'z'));
    EXPECT_THROW(e.LoadFromStream(bad), EReadError);
    EXPECT_EQ(e.Store().GetText(), "xkeep me");
    EXPECT_TRUE(e.CanUndo());
    // The loading state has to be cleared on the way out of the exception too, or the editor would
    // go on claiming to load.
    EXPECT_FALSE(e.Loading());
}

// A load whose progress handler says stop ends before the text changes; one that goes on reports the whole
// file.
TEST(QuillopaneFile, LoadProgressCanEndTheLoad)
{
    bmtest::TempDir dir;
    const std::string file = dir.file("big.txt");
    std::string text;
    // Three pieces or slightly more, since each lap adds 10 bytes.
    while (text.size() < size_t(3 * kLoadPiece))
        text += "some line\n";
    bmtest::WriteFileBytes(file, text);
    TQuillopane e;
    SetStoreText(e, "keep me");
    e.ReplaceSelection("x");
    // Returning false from the handler asks for the stop, which reaches the caller as
    // ELoadCancelled.
    e.OnLoadProgress = [](int64_t, int64_t) { return false; };
    EXPECT_THROW(e.LoadFromFile(file), ELoadCancelled);
    EXPECT_EQ(e.Store().GetText(), "xkeep me");
    EXPECT_TRUE(e.CanUndo());
    EXPECT_FALSE(e.Loading());
    int64_t last = 0, expected = 0;
    e.OnLoadProgress = [&](int64_t read, int64_t total) {
        last = read;
        expected = total;
        return true;
    };
    e.LoadFromFile(file);
    EXPECT_EQ(last, int64_t(text.size()));
    EXPECT_EQ(expected, int64_t(text.size()));
    // Lengths can be compared directly because each LF of the file becomes one CR. With CR LF
    // breaks the store would be shorter than the file.
    EXPECT_EQ(e.Store().TextLength(), int32_t(text.size()));
}

TEST(QuillopaneFile, SaveToStreamRetriesShortWrites)
{
    TQuillopane e;
    SetStoreText(e, std::string(100, 'q'));
    e.ReplaceSelection("edit");
    {
        // The text is 104 bytes. Cut writes must be continued from where the stream stopped, or
        // bytes would be lost or doubled in the result.
        ShortStream stream(2, 10);
        e.SaveToStream(&stream);
        EXPECT_EQ(stream.DataString(), "edit" + std::string(100, 'q'));
        EXPECT_FALSE(e.CanUndo());
    }
    e.ReplaceSelection("again");
    // With four cut writes the save gives up at the fourth, when the stream has at most 40 of the
    // 109 bytes. Compare the stream above, whose two cut writes are overcome.
    ShortStream stubborn(4, 10);
    try {
        e.SaveToStream(&stubborn);
        FAIL();
    } catch (const EFileSaveError& ex) {
        EXPECT_STREQ(ex.what(), "Could not save text to stream");
    }
    EXPECT_EQ(stubborn.writes, 4);
    // A save that failed must not mark the text as saved or drop the undo steps.
    EXPECT_TRUE(e.Modified());
    EXPECT_TRUE(e.CanUndo());
    EXPECT_THROW(e.SaveToStream(nullptr), EFileSaveError);
}

TEST(QuillopaneFile, FilesWithUndoKeptOrEmptied)
{
    bmtest::TempDir dir;
    const std::string path = dir.file("page.html");
    bmtest::WriteFileBytes(path, "<p>\r\nold</p>\n");
    TQuillopane e;
    int changes = 0;
    e.OnChange = [&](TCustomQuillopane&) { ++changes; };
    e.LoadFromFile(path);
    EXPECT_EQ(e.Store().GetText(), "<p>\rold</p>\r");
    EXPECT_FALSE(e.Modified());
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(e.Loading());

    e.SetKeepUndoOnSaveFile(true);
    e.SetSel(3, 3, false);
    e.ReplaceSelection("!", ugTyping);
    e.SaveToFile(path);
    // Both breaks come out as CR LF although the file's last one was a bare LF: the store does not
    // remember the form of each break.
    EXPECT_EQ(bmtest::ReadFileBytes(path), "<p>!\r\nold</p>\r\n");
    EXPECT_FALSE(e.Modified());
    // With undo kept, going back past the saved state makes the text differ from the file again,
    // so Modified turns true.
    e.Undo();
    EXPECT_TRUE(e.Modified());
    EXPECT_EQ(e.Store().GetText(), "<p>\rold</p>\r");

    e.SetKeepUndoOnSaveFile(false);
    e.SaveToFile(path);
    EXPECT_FALSE(e.CanUndo());
    EXPECT_FALSE(e.Modified());

    EXPECT_THROW(e.LoadFromFile(dir.file("missing.txt")), EFOpenError);
    try {
        e.LoadFromFile(dir.file("missing.txt"));
    } catch (const EFOpenError& ex) {
        EXPECT_EQ(std::string(ex.what()), "File '" + dir.file("missing.txt") + "' cannot be opened for reading");
    }
    // A folder is refused with the same exception as a missing file.
    EXPECT_THROW(e.LoadFromFile(dir.path().string()), EFOpenError);
}

TEST(QuillopaneFile, FailedSaveLeavesFileTextAndUndo)
{
    bmtest::TempDir dir;
    const std::string path = dir.file("doc.txt");
    bmtest::WriteFileBytes(path, "on disk");
    TQuillopane e;
    e.LoadFromFile(path);
    // "on disk" is 7 bytes, so this selects the whole text. "changed" is 7 bytes too, which is why
    // the caret is expected at 7 below.
    e.SetSel(0, 7, false);
    e.ReplaceSelection("changed", ugTyping);
    // A folder with something in it cannot be replaced by the renamed file.
    const std::string blocked = dir.file("is_a_folder");
    std::filesystem::create_directories(blocked + "/child");
    EXPECT_ANY_THROW(e.SaveToFile(blocked));
    EXPECT_TRUE(std::filesystem::is_directory(blocked + "/child"));
    EXPECT_ANY_THROW(e.SaveToFile(dir.file("no/such/folder.txt")));
    EXPECT_EQ(bmtest::ReadFileBytes(path), "on disk");
    EXPECT_EQ(e.Store().GetText(), "changed");
    EXPECT_TRUE(e.Modified());
    EXPECT_TRUE(e.CanUndo());
    EXPECT_EQ(e.GetSel().Caret, 7);
    // The same editor saves normally after two failures, so they left nothing behind that blocks a
    // later save.
    e.SaveToFile(path);
    EXPECT_EQ(bmtest::ReadFileBytes(path), "changed");
    EXPECT_FALSE(e.Modified());
}

// What a load read and a save wrote is known without a second pass over the file: its stamp and the sum
// of its bytes, which a failed save leaves as the last good one.
TEST(QuillopaneFile, ALoadAndASaveKnowTheFileTheyReadAndWrote)
{
    bmtest::TempDir dir;
    const std::string path = dir.file("page.html");
    bmtest::WriteFileBytes(path, "<p>\r\nold</p>\n");
    TQuillopane e;
    e.LoadFromFile(path);
    // Sums the file on disk anew and compares. The order matters: disk is filled in by
    // SummedIdentity before it is read, and HasSum is checked before Sum is used.
    const auto describes = [&](const TFileIdentity& identity) {
        TFileIdentity disk;
        return SummedIdentity(path, disk) && identity.HasSum && identity.Sum == disk.Sum &&
               identity.Stamp == disk.Stamp;
    };
    EXPECT_TRUE(describes(e.FileIdentity()));
    e.SetSel(3, 3, false);
    e.ReplaceSelection("!", ugTyping);
    // Makes the written bytes differ from the stored ones, LF against CR, so a sum taken over the
    // store instead of the output would not match.
    e.SetSaveFormat(sfUNIX);
    e.SaveToFile(path);
    EXPECT_EQ(bmtest::ReadFileBytes(path), "<p>!\nold</p>\n");
    EXPECT_TRUE(describes(e.FileIdentity()));
    const TFileIdentity saved = e.FileIdentity();
    EXPECT_ANY_THROW(e.SaveToFile(dir.file("no/such/folder.txt")));
    EXPECT_EQ(e.FileIdentity(), saved);
}

TEST(QuillopaneFile, TitleFromTheFileName)
{
    bmtest::TempDir dir;
    const std::string path = dir.file("t.txt");
    bmtest::WriteFileBytes(path, "x");
    TQuillopane e;
    e.SetOptions(e.Options() | OptionBit(qpoTitleAsFilename));
    e.LoadFromFile(path);
    // The title is the whole path, not just its last part.
    EXPECT_EQ(e.PrintTitle(), path);
}

// A document saved over a file with a second link is written in place; killed at any moment of that
// write, it leaves the file or a copy of its old text whole.
TEST(QuillopaneFile, AnInPlaceSaveKilledAtAnyMomentLeavesTheFileOrItsCopyWhole)
{
    bmtest::TempDir dir;
    const bmtest::TLinedTexts texts;
    // The new text lies in a file of its own because the save peer receives its input as
    // arguments: the target path, this file and the step.
    const std::string typed = dir.file("typed.txt");
    bmtest::WriteFileBytes(typed, texts.New);
    bmtest::KillEveryMomentOfALinkedSave(dir, texts, [&](const std::string&, const std::string& path,
                                                         const std::string& step) {
        return bmtest::KillAt(EDITOR_SAVE_PEER, {path, typed, step}, step);
    });
}
