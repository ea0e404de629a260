// The editor object: start values, property refusals, scheme slots and shared settings, shared documents.
#include "editor_checks.h"
#include "editor/control/quillopane_messages.h"
#include "editor/control/quillopane_strings.h"
#include "editor/core/base/quillopane_errors.h"
#include "editor/core/scheme/quillopane_parser.h"
#include "editor/core/text/undo_stack.h"
#include <gtest/gtest.h>

using edtest::Marked;
using edtest::SetStoreText;

// Exercises the editor object through its public setters, its numbered messages and edits to the
// text, then checks the result in the editor, in the settings it currently uses or in the text
// store. Most of the tests turn on what is shared: a scheme lends its settings to the editors
// holding it in their active slot, and several editors can show one store or record into one undo
// stack. Scopes are nested on purpose so that an editor or scheme dies while its partner still
// lives, which shows whether the links between them are undone.
TEST(Quillopane, StartValues)
{
    TQuillopane e;
    EXPECT_EQ(e.width(), 185);
    EXPECT_EQ(e.height(), 89);
    EXPECT_EQ(e.ActiveParser(), 1);
    EXPECT_TRUE(e.InsertMode());
    EXPECT_TRUE(e.HideSelection());
    EXPECT_TRUE(e.WantTab());
    EXPECT_TRUE(e.WantReturns());
    EXPECT_EQ(e.SaveFormat(), sfTEXT);
    EXPECT_EQ(e.SelLineStyle(), lsCRLF);
    EXPECT_EQ(e.ClipCopyFormats(), qpTEXT | qpRTF);
    EXPECT_TRUE(e.MonoPrint());
    EXPECT_FALSE(e.Modified());
    EXPECT_EQ(e.TabDefault(), 4);
    EXPECT_EQ(e.Gutter(), 34);
    EXPECT_EQ(e.RightMargin(), 80);
    EXPECT_EQ(e.WrapOverride(), ">|:");
    EXPECT_EQ(e.font().family(), "Courier New");
    EXPECT_EQ(e.font().pointSize(), 10);
    EXPECT_EQ(&e.SettingsInUse(), &e.OwnSettings());
}

TEST(Quillopane, RefusedValues)
{
    TQuillopane e;
    EXPECT_THROW(e.SetActiveParser(7), EQuillopane);
    EXPECT_THROW(e.SetActiveParser(0), EQuillopane);
    EXPECT_EQ(e.ActiveParser(), 1);
    // The try block is used because the message is compared too, including its leading "=". FAIL()
    // is reached only if nothing was thrown, and the old value 4 must survive the refusal.
    try {
        e.SetTabDefault(0);
        FAIL();
    } catch (const EQuillopane& ex) {
        EXPECT_STREQ(ex.what(), "=Illegal default tab stop value, must be > 0");
    }
    EXPECT_EQ(e.TabDefault(), 4);

    struct Case { int32_t value, expected; };
    e.resize(185, 89); // client a little narrower than 185: 20 % is above 34
    // The cases run in order on one editor, so a result can match what was there before: 20 ends
    // at the starting 34, and 300 ends at the 36 set just before it. Zero is accepted even though
    // it is below 34.
    for (Case c : {Case{20, 34}, Case{0, 0}, Case{34, 34}, Case{36, 36}, Case{300, 36}})
    {
        e.SetGutter(c.value);
        EXPECT_EQ(e.Gutter(), c.expected) << c.value;
    }
    TQuillopane narrow;
    // 20 % of 150 is 30, which is below 34, so on this width even 40 does not get past 34.
    narrow.resize(150, 89);
    narrow.SetGutter(40);
    EXPECT_EQ(narrow.Gutter(), 34);

    // 19 is accepted as it stands, while 20 ends at 1 and not at the nearest accepted value.
    for (Case c : {Case{0, 1}, Case{20, 1}, Case{19, 19}, Case{5, 5}})
    {
        e.SetIndentStep(c.value);
        EXPECT_EQ(e.IndentStep(), c.expected) << c.value;
    }
    e.SetMargin(100);
    EXPECT_EQ(e.Margin(), 2);

    // There are no flat scroll bars here to switch to.
    e.SetFlatScrollBars(true);
    EXPECT_FALSE(e.FlatScrollBars());

    e.SetModified(true);
    EXPECT_FALSE(e.Modified());
    e.SetVersion("x");
    EXPECT_EQ(e.Version(), "4.00.00.25");
    EXPECT_STREQ(reinterpret_cast<const char*>(e.Perform(QM_VERSION, 0, 0)), "<TQuillopane>:4.00.00.25");
}

TEST(Quillopane, SchemeSlotsShareTheSchemeSettings)
{
    TQuillopaneParser scheme;
    TQuillopane a, b;
    a.SetParser(1, &scheme);
    b.SetParser(1, &scheme);
    EXPECT_EQ(&a.SettingsInUse(), &scheme.Settings());
    ASSERT_EQ(scheme.Editors().size(), 2u);
    // The margin is written to the settings in use, which here belong to the scheme, so b reads 66
    // without being touched itself.
    a.SetRightMargin(66);
    EXPECT_EQ(b.RightMargin(), 66);

    // An empty active slot puts the editor back on its own settings with its own option word.
    a.OwnSettings().SetOptions(0x10);
    a.SetParser(1, nullptr);
    EXPECT_EQ(&a.SettingsInUse(), &a.OwnSettings());
    EXPECT_EQ(a.Options(), 0x10u);
    // Only a has let go of the scheme; b still holds it in slot 1.
    EXPECT_EQ(scheme.Editors().size(), 1u);

    // A scheme in another slot is attached but not in use.
    a.SetParser(3, &scheme);
    EXPECT_EQ(&a.SettingsInUse(), &a.OwnSettings());
    a.SetActiveParser(3);
    EXPECT_EQ(&a.SettingsInUse(), &scheme.Settings());
}

TEST(Quillopane, DestroyedSchemeLeavesItsSlotAndSettings)
{
    TQuillopane e;
    {
        // The scheme is declared inside the block so that it is destroyed before the editor, while
        // it still sits in two slots and supplies the settings in use.
        TQuillopaneParser scheme;
        e.SetParser(1, &scheme);
        e.SetParser(2, &scheme);
        EXPECT_EQ(&e.SettingsInUse(), &scheme.Settings());
    }
    EXPECT_EQ(e.Parser(1), nullptr);
    EXPECT_EQ(e.Parser(2), nullptr);
    EXPECT_EQ(&e.SettingsInUse(), &e.OwnSettings());
    // Activating the emptied slot must keep the editor on its own settings; a leftover pointer
    // would send the margin into a destroyed object.
    e.SetActiveParser(2);
    e.SetRightMargin(12);
    EXPECT_EQ(e.RightMargin(), 12);
}

TEST(Quillopane, SchemeOutlivedByNoEditor)
{
    TQuillopaneParser scheme;
    {
        TQuillopane e;
        e.SetParser(1, &scheme);
        ASSERT_EQ(scheme.Editors().size(), 1u);
    }
    EXPECT_TRUE(scheme.Editors().empty());
    // With the list empty there is nothing to visit. An editor still listed here would be a
    // dangling pointer.
    scheme.RefreshEditors();
}

TEST(Quillopane, SharedDocumentOutlivesTheEditorThatMadeIt)
{
    // Held by pointer so that the test can destroy b itself, after a has gone and before the last
    // check on the store.
    auto b = std::make_unique<TQuillopane>();
    std::shared_ptr<TTextStore> shown;
    {
        TQuillopane a;
        SetStoreText(a, "shared\rtext");
        std::shared_ptr<TTextStore> doc;
        // The message carries the address of a shared_ptr: with 0 the editor fills it with its
        // document, with 1 below it takes the document from it.
        a.Perform(QM_DOCUMENT, 0, reinterpret_cast<intptr_t>(&doc));
        ASSERT_EQ(doc.get(), &a.Store());
        b->Perform(QM_DOCUMENT, 1, reinterpret_cast<intptr_t>(&doc));
        EXPECT_EQ(&b->Store(), &a.Store());
        // Edits through either editor are one text.
        b->SetSel(0, 6, false);
        b->ReplaceSelection("common");
        EXPECT_EQ(a.Store().GetText(), "common\rtext");
        EXPECT_EQ(a.Store().EventView(), b.get());
        // This extra reference keeps the store alive after both editors are destroyed, so that its
        // event view can still be read.
        shown = doc;
    }
    EXPECT_EQ(b->Store().GetText(), "common\rtext");
    EXPECT_EQ(b->Store().EventView(), b.get());
    // The undo record made while a existed is still usable through b, since undoing puts "shared"
    // back in place of "common".
    b->Undo();
    EXPECT_EQ(b->Store().GetText(), "shared\rtext");
    b.reset();
    EXPECT_EQ(shown->EventView(), nullptr);
}

TEST(Quillopane, HandedUndoStackIsShared)
{
    TQuillopane a, b;
    auto stack = std::make_shared<TUndoStack>();
    a.Perform(QM_UNDOSTACK, qmSet, reinterpret_cast<intptr_t>(&stack));
    b.Perform(QM_UNDOSTACK, qmSet, reinterpret_cast<intptr_t>(&stack));
    a.ReplaceSelection("x");
    // The edit made through a is counted in the very object the test handed over, and b gives back
    // that same object below.
    EXPECT_GT(stack->Count(), 0);
    std::shared_ptr<TUndoStack> got;
    b.Perform(QM_UNDOSTACK, 0, reinterpret_cast<intptr_t>(&got));
    EXPECT_EQ(got, stack);
    EXPECT_TRUE(a.Modified());
}

TEST(Quillopane, OptionWordThroughTheMessage)
{
    TQuillopane e;
    int changes = 0;
    e.OnChange = [&](TCustomQuillopane&) { ++changes; };
    const uint32_t word = e.Options() | OptionBit(qpoWordWrap);
    e.Perform(QM_OPTIONS, qmSet, intptr_t(word));
    EXPECT_TRUE(e.WordWrap());
    EXPECT_EQ(uint32_t(e.Perform(QM_OPTIONS, 0, 0)), word);
    EXPECT_GT(changes, 0);
    e.SetWordWrap(false);
    EXPECT_FALSE(e.WordWrap());
}

TEST(Quillopane, TabColumnsParsedIntoTheSettings)
{
    TQuillopane e;
    e.SetTabColumns("5, 5;9");
    // Commas, semicolons and spaces all separate, and the repeated 5 is dropped. The text counts
    // columns from 1 and the settings from 0, so 5 is stored as 4.
    EXPECT_EQ(e.TabColumns(), "5 9");
    EXPECT_EQ(e.SettingsInUse().GetTabColumn(0), 4);
    EXPECT_THROW(e.SetTabColumns("1"), EQuillopane);
    EXPECT_EQ(e.TabColumns(), "5 9");
}

TEST(Quillopane, StoreEventsReachTheEditor)
{
    TQuillopane e;
    SetStoreText(e, "one two three");
    std::vector<std::string> freed;
    e.OnCustomBookmarkFree = [&](TCustomQuillopane&, const std::string& name) { freed.push_back(name); };
    e.Store().Bookmarks().Add("mid", 5);
    int markChanges = 0;
    e.OnMarkChange = [&](TCustomQuillopane&, TQP_Mark&) { ++markChanges; };
    TQP_Mark* mark = e.AddMark(8, 5, 7);
    // Deletes "two", bytes 4 to 7. The bookmark at 5 lies inside and is freed, while the mark on
    // "three" moves from 8 to 5 and so covers position 6 afterwards.
    e.SetSel(4, 7, false);
    e.DeleteSelection();
    EXPECT_EQ(freed, std::vector<std::string>{"mid"});
    EXPECT_EQ(mark->Start, 5);
    EXPECT_GT(markChanges, 0);
    TQP_Mark* found = nullptr;
    EXPECT_TRUE(e.FindMark(6, 1, found));
    EXPECT_EQ(found, mark);
}

TEST(Quillopane, EditorsOfOneDocumentFollowEachOthersEdits)
{
    TQuillopane a, b;
    SetStoreText(a, "abc def ghi");
    b.ShowDocument(a.Document());
    a.SetSel(8, 11, false);
    const auto selection = [](TCustomQuillopane& e) { return std::make_pair(e.GetSel().Anchor, e.GetSel().Caret); };
    struct Step {
        const char* name;
        int32_t start, end;
        const char* text;
        std::pair<int32_t, int32_t> other; // the selection of the editor that did not edit
    };
    // Each step works on the text left by the one before. The last removes 5 to 7 from "<<def
    // ghi>", so the other selection, 6 to 9, has its start pulled to 5 and its end moved to 7.
    const Step steps[] = {
        {"text before it goes", 0, 4, "", {4, 7}},
        {"text before it comes", 0, 0, "<<", {6, 9}},
        {"text after it", 9, 9, ">", {6, 9}},
        {"text across its start", 5, 7, "", {5, 7}},
    };
    for (const Step& s : steps) {
        b.SetSel(s.start, s.end, false);
        b.ReplaceSelection(s.text, ugTyping);
        EXPECT_EQ(selection(a), s.other) << s.name;
    }
    EXPECT_EQ(a.Store().GetText(), "<<defhi>");
    // Its own next edit is recorded where it really is, so undoing everything gives the text back.
    a.ReplaceSelection("x", ugTyping);
    EXPECT_EQ(a.Store().GetText(), "<<defx>");
    // Undoing through a also takes back the edits made through b, because the history goes with
    // the shared document. It stops at the text that was loaded.
    while (a.CanUndo())
        a.Undo();
    EXPECT_EQ(a.Store().GetText(), "abc def ghi");
}
