/*
 * Checks the table that maps one key, or a prefix key and a second key, to an action number. The
 * tests feed key presses through ProcessKey, then look at the default table's names and order, and
 * add, find and remove bindings. They also compare saved streams byte by byte, which serves as the
 * proof that a refused change left a controller as it was. Most start from a copy of the default
 * controller, so the shared one is not altered.
 */
#include "editor/core/base/quillopane_errors.h"
#include "editor/core/lang/keyboard_action_contoller.h"
#include "tests/editor/core/lang/langset_support.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

struct Press {
    uint16_t Key;
    TShiftState Shift;
};

struct KeyCase {
    const char* Name;
    std::vector<Press> Presses;
    std::vector<int32_t> Actions; // recognised, in order
    bool LastHandled;
};

TEST(KeyController, DefaultBindings)
{
    // The modifiers of a second key do not matter, and a press of Shift alone does not end a
    // pending prefix. An unknown second key does end it, so the Left after Ctrl+K X acts by
    // itself. Bookmark actions are counted from a base: Ctrl+K 3 sets with 20 + 3 = 23 and Ctrl+Q
    // 7 goes with 30 + 7 = 37.
    const KeyCase cases[] = {
        {"Left", {{VK_LEFT, 0}}, {0}, true},
        {"Ctrl+End", {{VK_END, ssCtrl}}, {11}, true},
        {"Backspace", {{VK_BACK, 0}}, {16}, true},
        {"Ctrl+Backspace", {{VK_BACK, ssCtrl}}, {43}, true},
        {"Shift+Ctrl+Z", {{'Z', ssCtrl | ssShift}}, {42}, true},
        {"Ctrl+Z", {{'Z', ssCtrl}}, {41}, true},
        {"Ctrl+K I", {{'K', ssCtrl}, {'I', 0}}, {17}, true},
        {"Ctrl+K Ctrl+I", {{'K', ssCtrl}, {'I', ssCtrl}}, {17}, true},
        {"Ctrl+K, Shift pressed, Shift+I", {{'K', ssCtrl}, {VK_SHIFT, ssShift}, {'I', ssShift}}, {17}, true},
        {"Ctrl+Q 7", {{'Q', ssCtrl}, {'7', 0}}, {37}, true},
        {"Ctrl+K 3", {{'K', ssCtrl}, {'3', 0}}, {23}, true},
        {"Ctrl+K X", {{'K', ssCtrl}, {'X', 0}}, {}, false},
        {"Ctrl+K X Left", {{'K', ssCtrl}, {'X', 0}, {VK_LEFT, 0}}, {0}, true},
        {"plain X", {{'X', 0}}, {}, false},
        {"Shift+Left is not bound", {{VK_LEFT, ssShift}}, {}, false},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new controller for each row keeps a prefix left pending by one row out of the next.
        TKeyboardActionContoller k;
        k.Assign(DefaultKeyController());
        std::vector<int32_t> seen;
        k.OnCommandRecognised = [&seen](TKeyboardActionContoller&, TKeyCommand& cmd) { seen.push_back(cmd.Action); };
        bool handled = false;
        for (const Press& p : c.Presses) {
            // ProcessKey changes its arguments and clears both when it handles the key, so it is
            // given copies.
            uint16_t key = p.Key;
            TShiftState shift = p.Shift;
            handled = false;
            k.ProcessKey(key, shift, handled);
            if (handled) {
                EXPECT_EQ(key, 0);
                EXPECT_EQ(shift, 0);
            }
        }
        EXPECT_EQ(seen, c.Actions);
        // handled is reset before each press, so this is the result of the last one.
        EXPECT_EQ(handled, c.LastHandled);
    }
}

TEST(KeyController, DefaultTableNamesAndOrder)
{
    const TKeyboardActionContoller& d = DefaultKeyController();
    EXPECT_EQ(d.ActionNames().size(), 48u);
    EXPECT_EQ(d.GetActionName(0), "Cursor left");
    EXPECT_EQ(d.GetActionName(19), "Toggle insert/overwrite mode");
    EXPECT_EQ(d.GetActionName(29), "Set Bookmark 9");
    EXPECT_EQ(d.GetActionName(30), "Goto Bookmark 0");
    EXPECT_EQ(d.GetActionName(47), "Scroll display down one line");
    EXPECT_EQ(d.GetActionName(48), "");
    EXPECT_EQ(d.KeyStore().Count(), 48);
    // The walk: bound first keys in order, then the second keys under each prefix.
    const std::vector<TKeySequence> seq = d.KeyStore().Sequences();
    // Entries 0 to 24 are single keys, 25 to 37 the second keys under Ctrl+K and 38 to 47 those
    // under Ctrl+Q. The size must be right before the entries are indexed.
    ASSERT_EQ(seq.size(), 48u);
    EXPECT_EQ(seq[0].First, scCtrl | VK_BACK);
    EXPECT_EQ(seq[19].First, VK_INSERT);
    EXPECT_EQ(seq[24].First, scCtrl | VK_DOWN);
    EXPECT_EQ(seq[25].First, scCtrl | 'K');
    EXPECT_EQ(seq[25].Second, 'I');
    EXPECT_EQ(seq[37].Second, 'P');
    EXPECT_EQ(seq[38].First, scCtrl | 'Q');
    EXPECT_EQ(seq[38].Second, '0');
}

TEST(KeyController, ClashesRaiseAndChangeNothing)
{
    TKeyboardActionContoller k;
    k.Assign(DefaultKeyController());
    // The saved bytes serve as a snapshot of names and bindings, to be compared after the refused
    // calls.
    const std::string before = langset::StreamBytes(k);
    try {
        // Ctrl+K is a prefix, so it cannot also be bound alone. The message names the action of
        // the first pair under it, Ctrl+K I.
        k.AddKey(scCtrl | 'K', 0, 41);
        FAIL() << "no error";
    } catch (const EAmbigiousKeyPair& e) {
        EXPECT_STREQ(e.what(), "Duplicate key sequence definition for\r\n\"Undo\" and \"Indent selected block\"");
    }
    EXPECT_THROW(k.AddKey(scCtrl | 'K', 'I', 18), EAmbigiousKeyPair);
    EXPECT_THROW(k.AddKey(VK_LEFT, 0, 1), EKeyControllerException);
    EXPECT_THROW(k.AddKey(VK_LEFT, 'A', 1), EAmbigiousKeyPair); // Left is bound alone
    EXPECT_EQ(langset::StreamBytes(k), before);
    // Binding a key again to the action it already has is accepted and adds nothing.
    k.AddKey(scCtrl | 'Z', 0, 41);
    k.AddKey(scCtrl | 'K', scShift | 'I', 17); // the second key is kept without modifiers
    EXPECT_EQ(langset::StreamBytes(k), before);
}

TEST(KeyController, FindAndRemove)
{
    TKeyboardActionContoller k;
    k.Assign(DefaultKeyController());
    // Started at 1 so that the zeros checked below must have been written by the calls.
    uint16_t first = 1, second = 1;
    EXPECT_TRUE(k.FindFirstKey(41, first, second));
    EXPECT_EQ(first, scCtrl | 'Z');
    EXPECT_EQ(second, 0);
    // The search goes on from the pair passed in, and both keys are set to 0 when there is no
    // further one.
    EXPECT_FALSE(k.FindNextKey(41, first, second));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);

    k.AddKey(VK_F1 + 2, 0, 17);
    EXPECT_EQ(k.KeyCount(17), 2);
    EXPECT_TRUE(k.FindFirstKey(17, first, second));
    // F3 was added last but is found first, because the walk gives single keys before pairs.
    EXPECT_EQ(first, VK_F1 + 2);
    EXPECT_TRUE(k.FindNextKey(17, first, second));
    EXPECT_EQ(first, scCtrl | 'K');
    EXPECT_EQ(second, 'I');

    const int total = k.KeyStore().Count();
    // Naming a prefix without its second key removes nothing; the pairs under it stay.
    k.RemoveKey(scCtrl | 'K', 0);
    EXPECT_EQ(k.KeyStore().Count(), total);
    k.RemoveKey(scCtrl | 'K', 'I');
    EXPECT_EQ(k.KeyStore().Count(), total - 1);
    EXPECT_EQ(k.KeyCount(17), 1);
    EXPECT_EQ(k.KeyCount(18), 1);
}

TEST(KeyController, StreamSaveLoadSaveGivesTheSameBytes)
{
    TKeyboardActionContoller k;
    k.SetActionName(1, "One");
    k.SetActionName(2, "Two");
    k.SetActionName(1, "Uno"); // replaces and moves to the end
    k.AddKey(scCtrl | 'B', 'X', 1);
    k.AddKey(scCtrl | 'A', 'Y', 2);
    k.AddKey(VK_F1, 0, 3);
    k.AddKey(scCtrl | 'B', 'Z', 4);
    const std::string once = langset::StreamBytes(k);
    // Both lists start with a 32-bit count, low byte first. A name is its action number, a length
    // byte and the characters. A binding takes 8 bytes: two 16-bit keys and a 32-bit action, so 42
    // 40 is 0x4042, Ctrl with B. Single keys come first, then pairs grouped by prefix in the order
    // the prefixes were added, which puts both Ctrl+B pairs before Ctrl+A.
    const std::string expected = std::string("\x02\0\0\0", 4) + std::string("\x02\0\0\0\x03Two", 8) +
                                 std::string("\x01\0\0\0\x03Uno", 8) + std::string("\x04\0\0\0", 4) +
                                 std::string("\x70\0\0\0\x03\0\0\0", 8) +      // F1 alone
                                 std::string("\x42\x40X\0\x01\0\0\0", 8) +     // Ctrl+B X
                                 std::string("\x42\x40Z\0\x04\0\0\0", 8) +     // Ctrl+B Z
                                 std::string("\x41\x40Y\0\x02\0\0\0", 8);      // Ctrl+A Y
    EXPECT_EQ(once, expected);
    auto copy = k.Clone();
    EXPECT_EQ(langset::StreamBytes(static_cast<TKeyboardActionContoller&>(*copy)), once);

    // A stream with a clash or cut short is refused whole.
    std::string clash = once;
    // The last binding fills the last 8 bytes: first key at size - 8, second key at size - 6,
    // action at size - 4.
    clash[clash.size() - 4] = 9;          // Ctrl+A Y now names action 9 ...
    clash.replace(clash.size() - 8, 2, "\x42\x40");
    clash[clash.size() - 6] = 'X';        // ... on Ctrl+B X, which is bound to 1
    TKeyboardActionContoller target;
    // The target starts with bindings of its own, so a load that fails halfway would show as
    // changed bytes.
    target.Assign(DefaultKeyController());
    const std::string before = langset::StreamBytes(target);
    TMemoryStream bad(clash);
    EXPECT_THROW(target.LoadFromStream(bad), EAmbigiousKeyPair);
    TMemoryStream cut(once.substr(0, once.size() - 1));
    EXPECT_THROW(target.LoadFromStream(cut), EQuillopane);
    EXPECT_EQ(langset::StreamBytes(target), before);
}

TEST(KeyController, AssignFromAnotherClassRaises)
{
    // The smallest class that can be passed to Assign; its ClassName supplies the first name in
    // the message.
    struct Other : TQP_Base {
        const char* ClassName() const override { return "TOther"; }
        std::unique_ptr<TQP_Base> NewInstance() const override { return std::make_unique<Other>(); }
    } other;
    TKeyboardActionContoller k;
    try {
        k.Assign(other);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Cannot assign a TOther to a TKeyboardActionContoller");
    }
}

TEST(KeyNames, ActivationKeyNames)
{
    // Names are matched without regard to case, and an unknown name gives 0.
    EXPECT_EQ(KeyNameToVirtualKey("return"), VK_RETURN);
    EXPECT_EQ(KeyNameToVirtualKey("PageDown"), VK_NEXT);
    EXPECT_EQ(KeyNameToVirtualKey("f12"), VK_F1 + 11);
    EXPECT_EQ(KeyNameToVirtualKey("bogus"), 0);
}

} // namespace
