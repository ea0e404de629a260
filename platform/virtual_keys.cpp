/*
 * Packs a key code and its modifiers into one 16-bit word, turns such words into text and back,
 * and finds the key that types a character. KeyText is the one source of key names: writing a
 * shortcut calls it once, and reading one tries it on each code until the text matches, so a name
 * added there works in both directions. VkKeyScan stands apart from these and uses its own
 * modifier bits in the high byte, not the sc bits of a shortcut word. Nothing here keeps state.
 */
#include "virtual_keys.h"
#include "strutil.h"

// A key above 0xFF would spill into the modifier bits, so it gives 0, the value that also stands
// for no shortcut. Ctrl with "J" (0x4A) gives 0x404A.
uint16_t ShortCut(uint16_t key, TShiftState shift)
{
    if (key > 0xFF)
        return 0;
    uint16_t result = key;
    if (shift & ssShift)
        result |= scShift;
    if (shift & ssCtrl)
        result |= scCtrl;
    if (shift & ssAlt)
        result |= scAlt;
    return result;
}

// Undoes ShortCut. Bits 8 to 12 belong to neither the key nor a modifier and are ignored.
void ShortCutToKey(uint16_t shortcut, uint16_t& key, TShiftState& shift)
{
    key = shortcut & 0xFF;
    shift = 0;
    if (shortcut & scShift)
        shift |= ssShift;
    if (shortcut & scCtrl)
        shift |= ssCtrl;
    if (shortcut & scAlt)
        shift |= ssAlt;
}

namespace {

struct KeyName {
    uint16_t Key;
    const char* Name;
};

// Keys whose text is not simply their character.
constexpr KeyName kKeyNames[] = {
    {VK_BACK, "BkSp"},      {VK_TAB, "Tab"},         {VK_RETURN, "Enter"},    {VK_PAUSE, "Pause"},
    {VK_CAPITAL, "Caps Lock"}, {VK_ESCAPE, "Esc"},   {VK_SPACE, "Space"},     {VK_PRIOR, "PgUp"},
    {VK_NEXT, "PgDn"},      {VK_END, "End"},         {VK_HOME, "Home"},       {VK_LEFT, "Left"},
    {VK_UP, "Up"},          {VK_RIGHT, "Right"},     {VK_DOWN, "Down"},       {VK_SNAPSHOT, "Print"},
    {VK_INSERT, "Ins"},     {VK_DELETE, "Del"},      {VK_APPS, "Menu"},       {VK_MULTIPLY, "Num *"},
    {VK_ADD, "Num +"},      {VK_SUBTRACT, "Num -"},  {VK_DECIMAL, "Num Del"}, {VK_DIVIDE, "Num /"},
    {VK_NUMLOCK, "Num Lock"}, {VK_SCROLL, "Scroll Lock"}, {VK_OEM_1, ";"},    {VK_OEM_PLUS, "="},
    {VK_OEM_COMMA, ","},    {VK_OEM_MINUS, "-"},     {VK_OEM_PERIOD, "."},    {VK_OEM_2, "/"},
    {VK_OEM_3, "`"},        {VK_OEM_4, "["},         {VK_OEM_5, "\\"},        {VK_OEM_6, "]"},
    {VK_OEM_7, "'"},
};

// An empty result means the key has no name; both text conversions rely on that to reject a code.
std::string KeyText(uint16_t key)
{
    // The key codes of digits and capital letters equal their ASCII codes, so the code itself is
    // the text.
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        return std::string(1, char(key));
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9)
        return "Num " + std::string(1, char('0' + key - VK_NUMPAD0));
    // F5 is 0x74: 0x74 - 0x70 + 1 = 5.
    if (key >= VK_F1 && key <= VK_F24)
        return "F" + std::to_string(key - VK_F1 + 1);
    for (const KeyName& k : kKeyNames)
        if (k.Key == key)
            return k.Name;
    return {};
}

} // namespace

std::string ShortCutToText(uint16_t shortcut)
{
    // The name is looked up first, so a word with modifiers but no named key gives no text, not a
    // dangling "Ctrl+".
    std::string name = KeyText(shortcut & 0xFF);
    if (name.empty())
        return {};
    std::string text;
    if (shortcut & scShift)
        text += "Shift+";
    if (shortcut & scCtrl)
        text += "Ctrl+";
    if (shortcut & scAlt)
        text += "Alt+";
    return text + name;
}

// Modifiers are taken off the front in whatever order they come, and a repeated one changes
// nothing. "alt+ctrl+j" leaves "j" with 0xC000 set and gives 0xC04A.
uint16_t TextToShortCut(std::string_view text)
{
    uint16_t modifiers = 0;
    for (;;) {
        auto takes = [&](std::string_view prefix) {
            // The text must be longer than the prefix, so a lone "Ctrl+" is not taken; it stays as
            // a key name, matches none and gives 0.
            if (text.size() > prefix.size() && SameTextAscii(text.substr(0, prefix.size()), prefix)) {
                text.remove_prefix(prefix.size());
                return true;
            }
            return false;
        };
        if (takes("Shift+"))
            modifiers |= scShift;
        else if (takes("Ctrl+"))
            modifiers |= scCtrl;
        else if (takes("Alt+"))
            modifiers |= scAlt;
        else
            break;
    }
    if (text.empty())
        return 0;
    // The search goes upward and stops at the first match, so the lowest code would win if two
    // keys shared a name.
    for (uint16_t key = 1; key <= 0xFF; ++key) {
        std::string name = KeyText(key);
        if (!name.empty() && SameTextAscii(name, text))
            return uint16_t(key | modifiers);
    }
    return 0;
}

// "a" gives 0x41 and "A" gives 0x141, the same key with the Shift bit.
int16_t VkKeyScan(char ch)
{
    const unsigned char c = static_cast<unsigned char>(ch);
    constexpr int16_t shifted = 0x100;
    if (c >= 'a' && c <= 'z')
        return int16_t(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z')
        return int16_t(shifted | c);
    if (c >= '0' && c <= '9')
        return int16_t(c);
    switch (c) {
    case ' ': return VK_SPACE;
    case '\t': return VK_TAB;
    case '\r': return VK_RETURN;
    case '\n': return int16_t(0x200 | VK_RETURN); // Ctrl+Enter types LF
    case '\b': return VK_BACK;
    case 0x1B: return VK_ESCAPE;
    case ';': return VK_OEM_1;
    case ':': return shifted | VK_OEM_1;
    case '=': return VK_OEM_PLUS;
    case '+': return shifted | VK_OEM_PLUS;
    case ',': return VK_OEM_COMMA;
    case '<': return shifted | VK_OEM_COMMA;
    case '-': return VK_OEM_MINUS;
    case '_': return shifted | VK_OEM_MINUS;
    case '.': return VK_OEM_PERIOD;
    case '>': return shifted | VK_OEM_PERIOD;
    case '/': return VK_OEM_2;
    case '?': return shifted | VK_OEM_2;
    case '`': return VK_OEM_3;
    case '~': return shifted | VK_OEM_3;
    case '[': return VK_OEM_4;
    case '{': return shifted | VK_OEM_4;
    case '\\': return VK_OEM_5;
    case '|': return shifted | VK_OEM_5;
    case ']': return VK_OEM_6;
    case '}': return shifted | VK_OEM_6;
    case '\'': return VK_OEM_7;
    case '"': return shifted | VK_OEM_7;
    case '!': return shifted | '1';
    case '@': return shifted | '2';
    case '#': return shifted | '3';
    case '$': return shifted | '4';
    case '%': return shifted | '5';
    case '^': return shifted | '6';
    case '&': return shifted | '7';
    case '*': return shifted | '8';
    case '(': return shifted | '9';
    case ')': return shifted | '0';
    default: break;
    }
    // Ctrl with a letter types the control characters 1..26.
    if (c >= 1 && c <= 26)
        return int16_t(0x200 | ('A' + c - 1));
    // Reached by 0, 0x1C to 0x1F, 0x7F and every byte from 0x80 up.
    return -1;
}
