/*
 * Checks the translation between Qt key events and virtual key codes in both directions.
 * Hand-written events go through the mapping to a key with its shift state and to a combined
 * shortcut value, which must agree with each other. Shortcut values are then turned back into Qt
 * key combinations, and a last loop joins the two directions by sending each mapped code through a
 * Qt event and expecting the same code again.
 */
#include "platform/gui/key_event_map.h"
#include <QKeyEvent>
#include <QKeySequence>
#include <gtest/gtest.h>

namespace {

struct EventCase {
    const char* Name;
    int QtKey;
    Qt::KeyboardModifiers Modifiers;
    const char* Text;
    // Zero stands for an event without a virtual key, such as the one for e acute.
    uint16_t Key;
    TShiftState Shift;
};

TEST(KeyEventMap, RealKeyEventsBecomeVirtualKeys)
{
    // Qt may report the shifted character instead of the key, so Key_Colon has to give the same
    // code as Key_Semicolon, and Key_ParenLeft that of '9'. The keypad modifier picks the keypad
    // code for Key_5 but adds nothing to the shift state.
    const EventCase cases[] = {
        {"a", Qt::Key_A, Qt::NoModifier, "a", 'A', 0},
        {"Shift+A", Qt::Key_A, Qt::ShiftModifier, "A", 'A', ssShift},
        {"Ctrl+J", Qt::Key_J, Qt::ControlModifier, "\n", 'J', ssCtrl},
        {"Shift+; reported as colon", Qt::Key_Colon, Qt::ShiftModifier, ":", VK_OEM_1, ssShift},
        {";", Qt::Key_Semicolon, Qt::NoModifier, ";", VK_OEM_1, 0},
        {"Shift+9 reported as (", Qt::Key_ParenLeft, Qt::ShiftModifier, "(", '9', ssShift},
        {"]", Qt::Key_BracketRight, Qt::NoModifier, "]", VK_OEM_6, 0},
        {"Return", Qt::Key_Return, Qt::NoModifier, "\r", VK_RETURN, 0},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, "\r", VK_RETURN, 0},
        {"keypad 5", Qt::Key_5, Qt::KeypadModifier, "5", VK_NUMPAD0 + 5, 0},
        {"keypad *", Qt::Key_Asterisk, Qt::KeypadModifier, "*", VK_MULTIPLY, 0},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, "", VK_TAB, ssShift},
        {"Ctrl+Alt+F5", Qt::Key_F5, Qt::ControlModifier | Qt::AltModifier, "", VK_F1 + 4, ssCtrl | ssAlt},
        {"Page Down", Qt::Key_PageDown, Qt::NoModifier, "", VK_NEXT, 0},
        {"Ctrl+Backspace", Qt::Key_Backspace, Qt::ControlModifier, "", VK_BACK, ssCtrl},
        {"e acute", Qt::Key_Eacute, Qt::NoModifier, "\xC3\xA9", 0, 0},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QKeyEvent event(QEvent::KeyPress, c.QtKey, c.Modifiers, QString::fromUtf8(c.Text));
        // Neither start value is a result expected for e acute, so the function must write zero to
        // both outputs even when it finds no key.
        uint16_t key = 1;
        TShiftState shift = 99;
        KeyEventToVirtualKey(event, key, shift);
        EXPECT_EQ(key, c.Key);
        EXPECT_EQ(shift, c.Shift);
        // Without a key the whole shortcut is zero, not a value made of modifiers alone.
        EXPECT_EQ(KeyEventToShortCut(event), c.Key ? ShortCut(c.Key, c.Shift) : 0);
    }
}

TEST(KeyEventMap, ShortcutsGoBackToQtKeys)
{
    EXPECT_EQ(ShortCutToKeyCombination(scCtrl | 'J'), QKeyCombination(Qt::ControlModifier, Qt::Key_J));
    EXPECT_EQ(ShortCutToKeyCombination(scShift | scCtrl | 'Z'),
              QKeyCombination(Qt::ShiftModifier | Qt::ControlModifier, Qt::Key_Z));
    EXPECT_EQ(ShortCutToKeyCombination(VK_OEM_1), QKeyCombination(Qt::Key_Semicolon));
    EXPECT_EQ(ShortCutToKeyCombination(VK_DELETE), QKeyCombination(Qt::Key_Delete));
    // The keypad modifier has to come back too, or the result would be the same as for the 3 of
    // the main row.
    EXPECT_EQ(ShortCutToKeyCombination(VK_NUMPAD0 + 3), QKeyCombination(Qt::KeypadModifier, Qt::Key_3));
    // A code without a Qt key gives Key_unknown, the value by which the loop at the end passes
    // over such codes.
    EXPECT_EQ(VirtualKeyToQtKey(0xE7), Qt::Key_unknown);
    // The fixed texts and Qt's own portable texts agree for plain shortcuts.
    for (uint16_t sc : {uint16_t(scCtrl | 'J'), uint16_t(scShift | scCtrl | 'Z'), uint16_t(scAlt | VK_F1)}) {
        // ShortCutToText's wording is parsed by Qt and written out again, so both sides are
        // compared in Qt's portable form and not letter for letter with the fixed text.
        QKeySequence seq(ShortCutToKeyCombination(sc));
        EXPECT_EQ(seq.toString(QKeySequence::PortableText).toStdString(),
                  QKeySequence::fromString(QString::fromStdString(ShortCutToText(sc))).toString().toStdString());
    }
    // Every virtual key with a Qt key comes back from a real event of that key. (A modifier key's own
    // event carries its modifier, as on the original platform.)
    for (uint16_t vk = 1; vk < 256; ++vk) {
        const QKeyCombination combo = ShortCutToKeyCombination(vk);
        if (combo.key() == Qt::Key_unknown || vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU)
            continue;
        QKeyEvent event(QEvent::KeyPress, combo.key(), combo.keyboardModifiers());
        EXPECT_EQ(KeyEventToShortCut(event), vk) << vk;
    }
}

} // namespace
