// Editing operations and the undo log: random edits against a model, groups, queries, block indent.
#include "editor_checks.h"
#include "editor/control/quillopane_messages.h"
#include "editor/core/text/undo_stack.h"
#include "platform/codepage.h"
#include <gtest/gtest.h>
#include <random>

using edtest::CheckChain;
using edtest::Marked;
using edtest::SetStoreText;

namespace {

// Steps from one sequence start to the next; a continuation byte found at a start means the text
// was cut inside a character or a step landed in the middle of one. An empty string is valid. The
// loop moves on only by the returned length, so it needs that length to be at least 1.
bool ValidSequences(const std::string& s)
{
    const auto* u = reinterpret_cast<const unsigned char*>(s.data());
    for (size_t i = 0; i < s.size();) {
        if (IsUtf8Continuation(u[i]))
            return false;
        // The remaining byte count goes along so that a lead byte near the end is not measured
        // past the string.
        i += size_t(Utf8SequenceLength(u + i, s.size() - i));
    }
    return true;
}

// Pieces of typed or pasted text: line ends, TABs, multi-byte characters and runs longer than a row.
std::string RandomPiece(std::mt19937& rng)
{
    // The multi-byte pieces take two, three and four bytes. Line ends are bare "\r", the form in
    // which the store keeps them.
    static const char* const pieces[] = {"a", "bc", "\r", "\t", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                         "word ", "x\ry", "\r\r", "\t\xC3\xA9\r"};
    // Two of the twelve outcomes give long runs. In case 1 the two-byte character occupies bytes
    // 2046 and 2047 and "z" is byte 2048, so a split one byte too early would cut the character.
    switch (rng() % 12) {
    case 0:
        return std::string(1500 + rng() % 1500, 'x');
    case 1:
        return std::string(2046, 'y') + "\xC3\xA9" + "z";
    default:
        return pieces[rng() % (sizeof pieces / sizeof pieces[0])];
    }
}

// Long texts compare by their first difference, not printed whole.
::testing::AssertionResult SameText(const std::string& got, const std::string& want)
{
    if (got == want)
        return ::testing::AssertionSuccess();
    // When one text is a prefix of the other, the reported index is the length of the shorter one.
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i])
        ++i;
    return ::testing::AssertionFailure() << "lengths " << got.size() << " and " << want.size()
                                         << ", first difference at " << i;
}

} // namespace

// Each edit is made twice, in the editor and by plain string splicing on the model, and the two
// texts are compared after every step. The whole log is then undone back to the start text and
// redone to the final one. The seeds are fixed so that a failing seed and step can be run again.
TEST(QuillopaneEdit, RandomEditsKeepTheStoreAndUndoRedoEverything)
{
    for (uint32_t seed : {1u, 2u, 3u}) {
        TQuillopane e;
        std::mt19937 rng(seed);
        const std::string start = "first line\r\tsecond \xC3\xA9\r" + std::string(3000, 'l') + "\rlast";
        SetStoreText(e, start);
        std::string model = start;
        TQP_SelectionPair first{};
        for (int step = 0; step < 300; ++step) {
            const int32_t length = int32_t(model.size());
            // Both ends range from 0 to length inclusive, so the end of the text is reachable, and
            // the anchor may lie after the caret.
            e.SetSel(int32_t(rng() % (length + 1)), int32_t(rng() % (length + 1)), false);
            // The selection is read back because SetSel moves an end that falls inside a
            // character. The model has to be cut where the editor really cuts.
            const TQP_SelectionPair sel = e.GetSel();
            ASSERT_TRUE(ValidSequences(model.substr(0, size_t(std::min(sel.Anchor, sel.Caret)))));
            int32_t a = std::min(sel.Anchor, sel.Caret), b = std::max(sel.Anchor, sel.Caret);
            // Mostly short selections, as typing and deleting make them.
            if (rng() % 4 != 0 && b - a > 3) {
                // Three out of four selections longer than 3 bytes shrink to the one character at
                // a. NextCharPos supplies the end, since a + 1 could split a multi-byte character.
                b = e.NextCharPos(a);
                e.SetSel(a, b, false);
            }
            // Taken after the narrowing and before the first edit, because this is the selection
            // that undoing everything has to bring back.
            if (step == 0)
                first = e.GetSel();
            std::string piece;
            // A quarter of the steps delete, a quarter type, and half replace under the default
            // group, so grouped and ungrouped records mix in one log.
            switch (rng() % 4) {
            case 0:
                e.ReplaceSelection("", ugDelete);
                break;
            case 1:
                piece = RandomPiece(rng);
                e.ReplaceSelection(piece, ugTyping);
                break;
            default:
                piece = RandomPiece(rng);
                e.ReplaceSelection(piece);
                break;
            }
            // The same splice as the edit: the text before a, the piece as the store keeps it, the
            // text from b on. For a deletion the piece is empty.
            model = model.substr(0, size_t(a)) + NormalizeTextForStore(piece) + model.substr(size_t(b));
            // A fatal failure inside CheckChain leaves only that function; the wrapper makes it
            // end the test here, before more edits run on a broken store.
            ASSERT_NO_FATAL_FAILURE(CheckChain(e.Store())) << "seed " << seed << " step " << step;
            ASSERT_TRUE(SameText(e.Store().GetText(), model)) << "seed " << seed << " step " << step;
            ASSERT_TRUE(ValidSequences(model));
        }
        const std::string final = model;
        const TQP_SelectionPair last = e.GetSel();
        // Loops on CanUndo instead of counting 300 steps, since an empty replacement at an empty
        // selection records nothing.
        while (e.CanUndo())
            e.Undo();
        EXPECT_TRUE(SameText(e.Store().GetText(), start)) << seed;
        CheckChain(e.Store());
        EXPECT_EQ(e.GetSel().Anchor, first.Anchor);
        EXPECT_EQ(e.GetSel().Caret, first.Caret);
        EXPECT_FALSE(e.Modified());
        while (e.CanRedo())
            e.Redo();
        EXPECT_TRUE(SameText(e.Store().GetText(), final)) << seed;
        CheckChain(e.Store());
        // A deletion leaves the caret where the block's selection after put it.
        EXPECT_EQ(std::min(e.GetSel().Anchor, e.GetSel().Caret), std::min(last.Anchor, last.Caret));
    }
}

TEST(QuillopaneEdit, InsertTextPiecesAndLineEnds)
{
    // InsertText returns the number of bytes stored, not the number given: "a\r\nb\nc\n\rd" has 9
    // bytes and yields 7, because "\r\n", "\n" and "\n\r" each become one "\r".
    struct Case { std::string text, stored; };
    // In the third case "\r" is byte 8191 and "\n" byte 8192, so the pair must still become one
    // line end when a boundary at 8192 separates them. The last literal is written in two parts
    // because "b" would otherwise be read as another hex digit of the escape.
    const Case cases[] = {
        {"\n", "\r"},
        {"a\r\nb\nc\n\rd", "a\rb\rc\rd"},
        {std::string(8191, 'q') + "\r\n", std::string(8191, 'q') + "\r"},
        {"\x07", "\x07"},                // one typed character goes in as it is
        {"a\x07" "b", "a.b"},            // pasted control characters become "."
    };
    for (const Case& c : cases) {
        TQuillopane e;
        EXPECT_EQ(e.InsertText(c.text), int32_t(c.stored.size()));
        EXPECT_EQ(e.Store().GetText(), c.stored);
        EXPECT_EQ(e.CaretPosition(), int32_t(c.stored.size()));
        CheckChain(e.Store());
    }
}

// A replacement reports twice through OnTextChange, first the removal with a negative extent and
// then the insertion, while OnChange runs once for both. Here "bc\rd" leaves offset 1 as {1, -4}
// and "XY" arrives as {1, 2}.
TEST(QuillopaneEdit, EveryChangeReportsItsExtent)
{
    TQuillopane e;
    SetStoreText(e, "abc\rdef");
    std::vector<std::pair<int32_t, int32_t>> changes;
    int cycles = 0;
    // The handlers are set after the text is loaded, so that loading adds nothing to the recorded
    // changes.
    e.OnTextChange = [&](TCustomQuillopane&, int32_t start, int32_t extent) { changes.push_back({start, extent}); };
    e.OnChange = [&](TCustomQuillopane& sender) {
        ++cycles;
        EXPECT_TRUE(sender.ChangeFlags() & cfText);
    };
    e.SetSel(1, 5, false);
    e.Perform(EM_REPLACESEL, 0, reinterpret_cast<intptr_t>("XY"));
    EXPECT_EQ(changes, (std::vector<std::pair<int32_t, int32_t>>{{1, -4}, {1, 2}}));
    EXPECT_EQ(cycles, 1);
    EXPECT_EQ(Marked(e), "aXY^ef");
    // The flags can be read inside OnChange but are cleared again once the change cycle is over.
    EXPECT_TRUE(e.ChangeFlags() == 0);
}

TEST(QuillopaneEdit, DeleteAllAndUndoRestoresTextAndSelection)
{
    TQuillopane e;
    SetStoreText(e, "one\rtwo\rthree");
    e.Store().Bookmarks().Add("b", 4);
    // The text has 13 bytes, so this selects all of it backwards, with the caret at 0. Undo must
    // restore that direction too, which the "^" before "[" shows.
    e.SetSel(13, 0, false);
    e.ReplaceSelection("");
    EXPECT_EQ(e.Store().GetText(), "");
    // An empty store has no lines at all, not one empty line, and the bookmark at offset 4 went
    // with the text around it.
    EXPECT_EQ(e.Store().LineCount(), 0);
    EXPECT_EQ(e.Store().Bookmarks().Count(), 0);
    e.Undo();
    EXPECT_EQ(e.Store().GetText(), "one\rtwo\rthree");
    EXPECT_EQ(Marked(e), "^[one\rtwo\rthree]");
    CheckChain(e.Store());
}

TEST(QuillopaneEdit, ReplacingAcrossRowsAsksForAFullRepaint)
{
    TQuillopane e;
    SetStoreText(e, "one\rtwo\rthree");
    // Offsets 1 to 10 cover "ne\rtwo\rth" with both line ends, so three rows collapse into "o-ree"
    // and everything below the first row moves.
    e.SetSel(1, 10, false);
    e.ReplaceSelection("-");
    EXPECT_TRUE(e.ChangeFlags() & cfRepaintAll);
}

// Undo takes back typed characters one at a time, while UndoQuery together with UndoRedoTo takes
// back a whole run. Queries 16 and 32 combined with 0x1000000 fill out.Entry with the target to
// undo or redo to, and UndoRedoTo then goes there.
TEST(QuillopaneEdit, TypingGroupsAndTheirQueries)
{
    TQuillopane e;
    SetStoreText(e, "x");
    e.SetSel(1, 1, false);
    for (const char* c : {"a", "b", "c"})
        e.ReplaceSelection(c, ugTyping);
    e.SetSel(0, 0, false); // a caret move ends the run
    e.ReplaceSelection("d", ugTyping);
    EXPECT_EQ(e.Store().GetText(), "dxabc");

    // One undo removes one character.
    e.Undo();
    EXPECT_EQ(e.Store().GetText(), "xabc");
    e.Redo();

    TUndoQueryOut out;
    EXPECT_EQ(e.UndoQuery(1, out), 8000);
    EXPECT_EQ(e.UndoQuery(4, out), 1);
    EXPECT_EQ(out.Id, ugTyping);
    EXPECT_EQ(e.UndoQuery(16 | 0x1000000, out), ugTyping); // "d" alone: the run before it started elsewhere
    e.UndoRedoTo(out.Entry);
    EXPECT_EQ(e.Store().GetText(), "xabc");

    EXPECT_EQ(e.UndoQuery(1, out), 8000);
    EXPECT_EQ(e.UndoQuery(16 | 0x1000000, out), ugTyping); // "abc" typed in a row is one step
    e.UndoRedoTo(out.Entry);
    EXPECT_EQ(e.Store().GetText(), "x");
    // The text is back to "x" and no typing is left to undo, so query 16 gives 8002 in place of a
    // group id.
    EXPECT_EQ(e.UndoQuery(16, out), 8002);

    EXPECT_EQ(e.UndoQuery(1, out), 8000);
    EXPECT_EQ(e.UndoQuery(8, out), 1);
    // The redo direction treats the run in the same way: "abc" comes back in one go, not just its
    // first character.
    EXPECT_EQ(e.UndoQuery(32 | 0x1000000, out), ugTyping);
    e.UndoRedoTo(out.Entry);
    EXPECT_EQ(e.Store().GetText(), "xabc");
    EXPECT_EQ(e.UndoQuery(99, out), 8001);

    // An entry that is not in the stack changes nothing.
    TUndoStack other;
    // The entry is a real one, but it belongs to another stack that is still alive, so the pointer
    // is valid and merely not found in the editor's own log.
    auto record = std::make_unique<TUndoRecord>();
    TUndoStack::Entry* stranger = other.PushRecord(std::move(record));
    e.UndoRedoTo(stranger);
    EXPECT_EQ(e.Store().GetText(), "xabc");
}

// Edits between BeginUndoGroup and the EndUndoGroup with the same id form one step, so a single
// Undo removes "ab" and "cd" together.
TEST(QuillopaneEdit, GroupsDoNotNestAndEmptyOnesLeaveNoStep)
{
    TQuillopane e;
    e.BeginUndoGroup(ugPaste);
    e.ReplaceSelection("ab");
    e.EndUndoGroup(ugCut); // another id: the group stays open
    EXPECT_TRUE(e.UndoStack()->InGroup);
    e.ReplaceSelection("cd");
    e.EndUndoGroup(ugPaste);
    EXPECT_FALSE(e.UndoStack()->InGroup);
    e.Undo();
    EXPECT_EQ(e.Store().GetText(), "");

    TQuillopane f;
    f.BeginUndoGroup(ugTyping);
    f.EndUndoGroup(ugTyping);
    // Replacing an empty selection with nothing must leave neither a step nor the modified state,
    // just like the empty group before it.
    f.ReplaceSelection("");
    EXPECT_FALSE(f.Modified());
    EXPECT_FALSE(f.CanUndo());
}

TEST(QuillopaneEdit, ModifiedFollowsTheSavedState)
{
    TQuillopane e;
    e.ReplaceSelection("a", ugTyping);
    EXPECT_TRUE(e.Modified());
    e.Undo();
    EXPECT_FALSE(e.Modified());
    e.Redo();
    // MarkSaved moves the clean point to the state with "a" in it and keeps the log. From then on,
    // undoing away from that point makes the text modified and redoing clears it.
    e.UndoStack()->MarkSaved();
    EXPECT_FALSE(e.Modified());
    e.Undo();
    EXPECT_TRUE(e.Modified());
    e.Redo();
    EXPECT_FALSE(e.Modified());
    // Unlike MarkSaved, SetModified(false) also drops the undo log.
    e.SetModified(false);
    EXPECT_FALSE(e.CanUndo());
}

// When Undo meets records that do not form a proper block, it throws nothing, leaves the text as
// it stands and empties the log, so the same records cannot be tried again.
TEST(QuillopaneEdit, MalformedLogIsEmptiedAndTheTextStays)
{
    TQuillopane e;
    SetStoreText(e, "keep");
    auto record = std::make_unique<TUndoRecord>();
    record->Kind = ukSelection;
    e.UndoStack()->PushRecord(std::move(record));
    EXPECT_NO_THROW(e.Undo());
    EXPECT_EQ(e.Store().GetText(), "keep");
    EXPECT_FALSE(e.CanUndo());

    // A block whose closing marker names another edit type.
    e.ReplaceSelection("x");
    // Undo reads from the top of the log, where the closing marker of the finished edit lies.
    // After the mismatch the inserted "x" stays and there is nothing left to undo.
    e.UndoStack()->TopItem()->Data = 4;
    EXPECT_NO_THROW(e.Undo());
    EXPECT_EQ(e.Store().GetText(), "xkeep");
    EXPECT_FALSE(e.CanUndo());
}

TEST(QuillopaneEdit, BlockIndentAndUnindent)
{
    // A count of 0 means one step: one blank, or when unindenting by the TAB option one leading
    // TAB or blank per line. The tabFlag goes along only with indent and has an effect only when
    // the option is set too.
    struct Case {
        const char* name;
        std::string text;
        int32_t anchor, caret;
        bool indent;
        int32_t count;
        bool useTabOption, tabFlag;
        std::string result;
    };
    // A line counts as selected when the selection covers part of it, so "xa" is indented at its
    // start although the anchor is behind "x". A line that the selection merely reaches at its
    // first position is left out. When unindenting by 2, "   a" keeps one blank, "\tb" loses its
    // TAB and "c" has nothing to lose. A no-break space is removed as a blank both as two bytes
    // and as the single byte A0.
    const Case cases[] = {
        {"blanks", "a\rb\rc", 0, 3, true, 2, false, false, "[  a\r  b]\rc"},
        {"step", "a\rb", 0, 3, true, 0, false, false, "[ a\r b]"},
        {"tabs", "a\rb", 0, 3, true, 1, true, true, "[\ta\r\tb]"},
        {"tab flag without option", "a\rb", 0, 3, true, 1, false, true, "[ a\r b]"},
        {"ends at a line start", "a\rb\rc", 0, 2, true, 1, false, false, "[ a\r]b\rc"},
        {"mid-line start", "xa\rb", 1, 4, true, 1, false, false, " x[a\r b]"},
        {"caret first", "a\rb", 3, 0, true, 1, false, false, "^[ a\r b]"},
        {"unindent", "   a\r\tb\rc", 0, 9, false, 2, false, false, "[ a\rb\rc]"},
        {"unindent by tab option", "\t\ta\r  b", 0, 7, false, 0, true, false, "[\ta\r b]"},
        {"unindent no-break space", "\xC2\xA0" "a\r\xA0" "b", 0, 6, false, 1, false, false, "[a\rb]"},
    };
    for (const Case& c : cases) {
        TQuillopane e;
        SetStoreText(e, c.text);
        // The option is cleared first so that a case does not depend on the editor's default.
        uint32_t options = e.Options() & ~OptionBit(qpoUseTAB);
        if (c.useTabOption)
            options |= OptionBit(qpoUseTAB);
        e.SetOptions(options);
        e.SetSel(c.anchor, c.caret, false);
        if (c.indent)
            e.Perform(QM_BLOCKINDENT, uintptr_t(c.count), c.tabFlag ? 1 : 0);
        else
            e.Perform(QM_BLOCKUNINDENT, uintptr_t(c.count), 0);
        // The caret mark is kept only when it comes first, as in a backward selection. A caret at
        // the end is the usual case and is left out of the expected strings.
        std::string marked = Marked(e);
        if (marked.find('^') != 0)
            marked.erase(marked.find('^'), 1);
        EXPECT_EQ(marked, c.result) << c.name;
        CheckChain(e.Store());
        const std::string after = e.Store().GetText();
        e.Undo();
        EXPECT_EQ(e.Store().GetText(), c.text) << c.name;
        e.Redo();
        EXPECT_EQ(e.Store().GetText(), after) << c.name;
    }
}

TEST(QuillopaneEdit, UnindentedTabsComeBackOnUndo)
{
    TQuillopane e;
    SetStoreText(e, "\tone\r\ttwo");
    e.SetOptions(e.Options() | OptionBit(qpoUseTAB));
    e.SelectAll();
    // One leading TAB goes from each line. The log has to hold the removed characters themselves,
    // since blanks put back in their place would not match the text.
    e.BlockUnindent(0);
    EXPECT_EQ(e.Store().GetText(), "one\rtwo");
    e.Undo();
    EXPECT_EQ(e.Store().GetText(), "\tone\r\ttwo");
}

// The three-byte character occupies offsets 1 to 3 and "b" stands at 4. Offsets 2 and 3 both fall
// back to 1, which leaves an empty selection, and stepping from either side passes over the whole
// character.
TEST(QuillopaneEdit, SelectionEndsNeverSplitASequence)
{
    TQuillopane e;
    SetStoreText(e, "a\xE2\x82\xAC" "b");
    e.SetSel(2, 3, false);
    EXPECT_EQ(e.GetSel().Anchor, 1);
    EXPECT_EQ(e.GetSel().Caret, 1);
    EXPECT_EQ(e.NextCharPos(1), 4);
    EXPECT_EQ(e.PrevCharPos(4), 1);
    EXPECT_EQ(e.PrevCharPos(3), 1);
    e.SetSel(1, 4, false);
    e.DeleteSelection();
    EXPECT_EQ(e.Store().GetText(), "ab");
}
