// Virtual-key codes, shortcut words with their fixed English texts, and the US-layout key of each character.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The key codes the program keeps in data and streams (the values of the Windows virtual keys).
constexpr uint16_t VK_BACK = 0x08;
constexpr uint16_t VK_TAB = 0x09;
constexpr uint16_t VK_RETURN = 0x0D;
constexpr uint16_t VK_SHIFT = 0x10;
constexpr uint16_t VK_CONTROL = 0x11;
constexpr uint16_t VK_MENU = 0x12;
constexpr uint16_t VK_PAUSE = 0x13;
constexpr uint16_t VK_CAPITAL = 0x14;
constexpr uint16_t VK_ESCAPE = 0x1B;
constexpr uint16_t VK_SPACE = 0x20;
constexpr uint16_t VK_PRIOR = 0x21;
constexpr uint16_t VK_NEXT = 0x22;
constexpr uint16_t VK_END = 0x23;
constexpr uint16_t VK_HOME = 0x24;
constexpr uint16_t VK_LEFT = 0x25;
constexpr uint16_t VK_UP = 0x26;
constexpr uint16_t VK_RIGHT = 0x27;
constexpr uint16_t VK_DOWN = 0x28;
constexpr uint16_t VK_SNAPSHOT = 0x2C;
constexpr uint16_t VK_INSERT = 0x2D;
constexpr uint16_t VK_DELETE = 0x2E;
constexpr uint16_t VK_LWIN = 0x5B;
constexpr uint16_t VK_APPS = 0x5D;
constexpr uint16_t VK_NUMPAD0 = 0x60;
constexpr uint16_t VK_MULTIPLY = 0x6A;
constexpr uint16_t VK_ADD = 0x6B;
constexpr uint16_t VK_SUBTRACT = 0x6D;
constexpr uint16_t VK_DECIMAL = 0x6E;
constexpr uint16_t VK_DIVIDE = 0x6F;
constexpr uint16_t VK_F1 = 0x70;
constexpr uint16_t VK_F24 = 0x87;
constexpr uint16_t VK_NUMLOCK = 0x90;
constexpr uint16_t VK_SCROLL = 0x91;
constexpr uint16_t VK_OEM_1 = 0xBA;      // ; :
constexpr uint16_t VK_OEM_PLUS = 0xBB;   // = +
constexpr uint16_t VK_OEM_COMMA = 0xBC;  // , <
constexpr uint16_t VK_OEM_MINUS = 0xBD;  // - _
constexpr uint16_t VK_OEM_PERIOD = 0xBE; // . >
constexpr uint16_t VK_OEM_2 = 0xBF;      // / ?
constexpr uint16_t VK_OEM_3 = 0xC0;      // ` ~
constexpr uint16_t VK_OEM_4 = 0xDB;      // [ {
constexpr uint16_t VK_OEM_5 = 0xDC;      // \ |
constexpr uint16_t VK_OEM_6 = 0xDD;      // ] }
constexpr uint16_t VK_OEM_7 = 0xDE;      // ' "

// Modifier bits of a shortcut word; the key code is the low byte.
constexpr uint16_t scShift = 0x2000;
constexpr uint16_t scCtrl = 0x4000;
constexpr uint16_t scAlt = 0x8000;

// Shift state of a key event.
using TShiftState = uint8_t;
constexpr TShiftState ssShift = 1;
constexpr TShiftState ssAlt = 2;
constexpr TShiftState ssCtrl = 4;

uint16_t ShortCut(uint16_t key, TShiftState shift);
void ShortCutToKey(uint16_t shortcut, uint16_t& key, TShiftState& shift);

// "Shift+Ctrl+Z", "Ctrl+J", "F5", "Ins": modifiers in the order Shift, Ctrl, Alt, then the key name.
// A shortcut without a known key name gives an empty text.
std::string ShortCutToText(uint16_t shortcut);
// The reverse, without regard to case; a text that names no key gives 0.
uint16_t TextToShortCut(std::string_view text);

// The key that types c on a US keyboard: virtual key in the low byte, shift state in the high byte
// (1 Shift, 2 Ctrl, 4 Alt); -1 for a character that no key types.
int16_t VkKeyScan(char c);
