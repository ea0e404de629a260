// Qt key events in the program's form: virtual-key codes with a shift state, and shortcut words back to Qt keys.
#pragma once
#include "platform/virtual_keys.h"
#include <QKeyCombination>
#include <Qt>
#include <cstdint>

class QKeyEvent;

// The virtual key of a Qt key. Punctuation maps to the US key that types it, so Qt's Key_Colon (Shift with
// the semicolon key) is VK_OEM_1; with the keypad modifier digits and operators are the keypad's keys.
// 0 for a key without a virtual key.
uint16_t QtKeyToVirtualKey(int qtKey, Qt::KeyboardModifiers modifiers);
TShiftState QtModifiersToShiftState(Qt::KeyboardModifiers modifiers);
void KeyEventToVirtualKey(const QKeyEvent& event, uint16_t& key, TShiftState& shift);
// The shortcut word of an event (0 when its key has no virtual key).
uint16_t KeyEventToShortCut(const QKeyEvent& event);

// The Qt key of a virtual key (the unshifted key for punctuation); Qt::Key_unknown when there is none.
Qt::Key VirtualKeyToQtKey(uint16_t key);
// A shortcut word as a Qt key combination, e.g. for a menu action's shortcut.
QKeyCombination ShortCutToKeyCombination(uint16_t shortcut);
