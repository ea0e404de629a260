/*
 * Checks the conversions between packed shortcut values, their texts, and key plus shift state,
 * and the mapping from characters to key codes. A shortcut is one 16-bit value with the modifier
 * flags combined by OR with the key code.
 */
#include "platform/virtual_keys.h"
#include <gtest/gtest.h>

namespace {

struct TextCase {
    uint16_t Shortcut;
    const char* Text;
};

TEST(ShortCutText, FixedEnglishTextsBothWays)
{
    const TextCase cases[] = {
        {scCtrl | 'J', "Ctrl+J"},
        {scShift | scCtrl | 'Z', "Shift+Ctrl+Z"},
        {scAlt | (VK_F1 + 4), "Alt+F5"},
        {VK_INSERT, "Ins"},
        {scCtrl | VK_BACK, "Ctrl+BkSp"},
        {VK_NEXT, "PgDn"},
        {scCtrl | VK_OEM_1, "Ctrl+;"},
        {VK_NUMPAD0 + 7, "Num 7"},
        {scShift | scCtrl | scAlt | VK_RETURN, "Shift+Ctrl+Alt+Enter"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(ShortCutToText(c.Shortcut), c.Text);
        EXPECT_EQ(TextToShortCut(c.Text), c.Shortcut);
    }
    // Parsing accepts modifiers in another order and case than the fixed Shift, Ctrl, Alt order
    // that formatting produces.
    EXPECT_EQ(TextToShortCut("ctrl+shift+j"), scCtrl | scShift | 'J');
    // Zero means no shortcut, so a missing key or unknown modifier rejects the whole text.
    EXPECT_EQ(TextToShortCut("Ctrl+"), 0);
    EXPECT_EQ(TextToShortCut("Hyper+J"), 0);
    EXPECT_EQ(TextToShortCut(""), 0);
    EXPECT_EQ(ShortCutToText(0), "");
}

TEST(ShortCutText, KeyAndShiftState)
{
    EXPECT_EQ(ShortCut('K', ssCtrl), scCtrl | 'K');
    EXPECT_EQ(ShortCut(VK_LEFT, ssShift | ssAlt), scShift | scAlt | VK_LEFT);
    uint16_t key;
    TShiftState shift;
    ShortCutToKey(scShift | scCtrl | 'Z', key, shift);
    EXPECT_EQ(key, 'Z');
    EXPECT_EQ(shift, ssShift | ssCtrl);
}

struct ScanCase {
    char Ch;
    int16_t Code;
};

TEST(VkKeyScan, UsLayout)
{
    // The high byte carries the shift state: '&' gives 0x137, Shift with '7' (0x37), and '\x01'
    // gives 0x241, Ctrl with 'A'. A character without a key gives -1.
    const ScanCase cases[] = {
        {'a', 'A'}, {'A', 0x100 | 'A'}, {'7', '7'}, {'&', 0x100 | '7'}, {';', VK_OEM_1}, {':', 0x100 | VK_OEM_1},
        {'(', 0x100 | '9'}, {'[', VK_OEM_4}, {'{', 0x100 | VK_OEM_4}, {'"', 0x100 | VK_OEM_7}, {' ', VK_SPACE},
        {'\r', VK_RETURN}, {'\t', VK_TAB}, {'\x01', 0x200 | 'A'}, {'\xE9', -1},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(int(static_cast<unsigned char>(c.Ch)));
        EXPECT_EQ(VkKeyScan(c.Ch), c.Code);
    }
}

} // namespace
