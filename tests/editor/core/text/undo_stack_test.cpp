#include "editor/core/text/undo_stack.h"
#include <gtest/gtest.h>

namespace {

std::unique_ptr<TUndoRecord> TextRecord(const std::string& text)
{
    auto r = std::make_unique<TUndoRecord>();
    r->Kind = ukText;
    r->Text = text;
    r->HasText = true;
    return r;
}

} // namespace

TEST(Stack, PushOverUndoneEntriesReleasesThemNewestFirst)
{
    std::vector<std::string> released; // outlives the stack, which releases into it at the end
    TUndoStack s;
    s.OnFreeItem = [&](std::unique_ptr<TUndoRecord> r) { released.push_back(r->Text); };
    for (const char* t : {"A", "B", "C", "D"})
        s.PushRecord(TextRecord(t));
    EXPECT_EQ(s.ByteSize(), 4 * (16 + 1)); // each record counts its header once
    s.StepBack();
    s.StepBack();
    EXPECT_EQ(s.CursorItem()->Text, "B");
    s.PushRecord(TextRecord("E"));
    EXPECT_EQ(released, (std::vector<std::string>{"D", "C"}));
    EXPECT_EQ(s.Count(), 3);
    EXPECT_EQ(s.TopItem()->Text, "E");
    EXPECT_TRUE(s.IsAtTop());
    EXPECT_EQ(s.ByteSize(), 3 * (16 + 1));

    // Everything undone: a push releases all of it.
    released.clear();
    while (s.CursorItem())
        s.StepBack();
    s.PushRecord(TextRecord("F"));
    EXPECT_EQ(released, (std::vector<std::string>{"E", "B", "A"}));
    EXPECT_EQ(s.Count(), 1);
}

TEST(Stack, PopKeepsEntriesBelow)
{
    TStack<std::string> s;
    s.Push(std::make_unique<std::string>("A"), 1);
    s.Push(std::make_unique<std::string>("B"), 1);
    EXPECT_EQ(*s.Pop(), "B");
    s.Push(std::make_unique<std::string>("C"), 1);
    EXPECT_EQ(*s.TopItem(), "C");
    EXPECT_EQ(*s.Bottom()->Item, "A");
    EXPECT_EQ(s.Count(), 2);
    EXPECT_EQ(s.ByteSize(), 2 * 17);
    s.Pop();
    s.Pop();
    try {
        s.Pop();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Stack underflow");
    }
}

TEST(UndoStack, StepsRaiseAtTheEnds)
{
    TUndoStack s;
    EXPECT_THROW(s.StepBack(), Exception);
    EXPECT_THROW(s.StepForward(), Exception);
    s.PushRecord(TextRecord("x"));
    EXPECT_THROW(s.StepForward(), Exception) << "at the top";
    s.StepBack();
    EXPECT_THROW(s.StepBack(), Exception) << "cursor below the oldest entry";
    EXPECT_EQ(s.StepForward()->Text, "x");
}

TEST(UndoStack, RecordSizes)
{
    TUndoRecord sel;
    sel.Kind = ukSelection;
    EXPECT_EQ(sel.PushSize(), 0);
    EXPECT_EQ(TextRecord("hello")->PushSize(), 5);
    // A stream record costs the stream object and grows with the stream's bytes.
    TUndoRecord empty, stream;
    empty.Kind = stream.Kind = ukStream;
    empty.Stream = std::make_unique<TMemoryStream>();
    stream.Stream = std::make_unique<TMemoryStream>(std::string(100, 'x'));
    EXPECT_GT(empty.PushSize(), 0);
    EXPECT_EQ(stream.PushSize(), empty.PushSize() + 100);
    // The stack adds one header per entry.
    TUndoStack s;
    s.PushRecord(TextRecord("hello"));
    s.PushRecord(std::make_unique<TUndoRecord>());
    EXPECT_EQ(s.ByteSize(), 2 * TUndoStack::kEntryHeader + 5);
}

// The modified state as a table of operations: p = push, u = undo, r = redo, s = save, c = clear.
TEST(UndoStack, ModifiedStateMachine)
{
    struct Case { const char* ops; bool modified; };
    const Case cases[] = {
        {"", false},
        {"p", true},
        {"pu", false},
        {"pup", true},       // typing after undoing everything
        {"ps", false},
        {"psu", true},       // save, then undo one step
        {"psur", false},     // and redo it
        {"ppsuu", true},
        {"ppsuurr", false},
        {"psup", true},      // save, undo, type something else: the freed record's place is reused
        {"pspsuup", true},
        {"pspsuupu", true},  // back to the state before the first save, which was not saved
        {"pc", false},
        {"psc", false},
        {"pscp", true},
        {"su", false},
        {"s", false},
        {"pus", false},
        {"pusr", true},
    };
    for (const Case& c : cases) {
        TUndoStack s;
        for (const char* op = c.ops; *op; ++op) {
            switch (*op) {
            case 'p': s.PushRecord(TextRecord("t")); break;
            case 'u': if (s.CursorItem()) s.StepBack(); break;
            case 'r': if (!s.IsAtTop()) s.StepForward(); break;
            case 's': s.MarkSaved(); break;
            case 'c': s.Clear(); break;
            }
        }
        EXPECT_EQ(s.ChangedSinceSave(), c.modified) << c.ops;
    }
}

TEST(UndoStack, TrimDropsWholeBlocksFromTheBottom)
{
    TUndoStack s;
    auto marker = [] {
        auto r = std::make_unique<TUndoRecord>();
        r->Kind = ukMarker;
        return r;
    };
    // Two blocks of marker, text, marker.
    for (int b = 0; b < 2; ++b) {
        s.PushRecord(marker());
        s.PushRecord(TextRecord("0123456789"));
        s.PushRecord(marker());
    }
    s.SetLimit(-1);
    s.TrimToLimit();
    EXPECT_EQ(s.Count(), 6);
    s.SetLimit(s.ByteSize() - 1);
    s.TrimToLimit();
    // The whole first block went: its opening marker, its text and its closing marker.
    EXPECT_LE(s.ByteSize(), s.Limit());
    EXPECT_EQ(s.Bottom()->Item->Kind, ukMarker);
    EXPECT_EQ(s.Count(), 3);
}

// Trimming drops whole blocks from the bottom; a cursor or browse cursor that stood in them moves to the
// oldest entry that stays, and the count is taken anew up to the cursor.
TEST(UndoStack, TrimMovesCursorsOutOfTheDroppedBlocks)
{
    auto marker = [] {
        auto r = std::make_unique<TUndoRecord>();
        r->Kind = ukMarker;
        return r;
    };
    struct Case {
        int cursorBack;  // undo steps before trimming
        bool browseAtBottom;
        int count;       // Count after trimming
        bool cursorNil;
    };
    for (const Case c : {Case{0, true, 3, false}, Case{4, true, 1, false}, Case{6, false, 0, true}}) {
        SCOPED_TRACE(c.cursorBack);
        TUndoStack s;
        for (int b = 0; b < 2; ++b) {
            s.PushRecord(marker());
            s.PushRecord(TextRecord("0123456789"));
            s.PushRecord(marker());
        }
        for (int k = 0; k < c.cursorBack; ++k)
            s.StepBack();
        if (c.browseAtBottom)
            s.BrowseCursor = s.Bottom()->Next;
        TUndoStack::Entry* firstKept = s.Bottom()->Next->Next->Next;
        s.SetLimit(s.ByteSize() - 1);
        s.TrimToLimit();
        ASSERT_EQ(s.Bottom(), firstKept);
        EXPECT_EQ(s.Count(), c.count);
        if (c.cursorNil) {
            EXPECT_EQ(s.Cursor(), nullptr);
        } else if (c.cursorBack >= 4) {
            EXPECT_EQ(s.Cursor(), firstKept) << "the cursor stood in the dropped block";
        }
        if (c.browseAtBottom) {
            EXPECT_EQ(s.BrowseCursor, firstKept);
        }
        EXPECT_EQ(s.Top()->Next, nullptr);
    }
}
