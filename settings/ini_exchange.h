// One key list per option object serves both loading and saving: a reader and a writer walk it alike.
#pragma once
#include "comma_text.h"
#include "ini_file.h"
#include "window_placement.h"
#include <cstdint>
#include <climits>
#include <string>
#include <vector>

// Has the same method names and argument order as TIniWriter, so one template function can walk
// the keys with either. It holds only a reference, so the TIniFile must outlive it.
struct TIniReader {
    const TIniFile& ini;
    void Int(const char* s, const char* k, int32_t& v, int32_t def) { v = ini.ReadInteger(s, k, def); }
    void Bool(const char* s, const char* k, bool& v, bool def) { v = ini.ReadBool(s, k, def); }
    void Str(const char* s, const char* k, std::string& v, const std::string& def) { v = ini.ReadString(s, k, def); }
    // Same as Str, because ReadString already removes the enclosing quotes.
    void QuotedStr(const char* s, const char* k, std::string& v, const std::string& def) { v = ini.ReadString(s, k, def); }
    void List(const char* s, const char* k, std::vector<std::string>& v, const std::vector<std::string>& def)
    {
        // A key that is present but empty is parsed as an empty text; only a missing key gives
        // def.
        v = ini.ValueExists(s, k) ? ParseCommaText(ini.ReadString(s, k, "")) : def;
    }
    void QuotedList(const char* s, const char* k, std::vector<std::string>& v, const std::vector<std::string>& def)
    {
        List(s, k, v, def);
    }
    // The low 8 bits of the number.
    void Byte(const char* s, const char* k, uint8_t& v, uint8_t def) { v = uint8_t(ini.ReadInteger(s, k, def) & 0xFF); }
    // The absolute value; the one number without one gives def.
    void AbsInt(const char* s, const char* k, int32_t& v, int32_t def)
    {
        const int32_t r = ini.ReadInteger(s, k, def);
        // INT32_MIN is caught first because its negation does not fit in 32 bits; -5 gives 5.
        v = r == INT32_MIN ? def : (r < 0 ? -r : r);
    }
    // A number outside lo..hi gives def.
    void Ranged(const char* s, const char* k, int32_t& v, int32_t def, int32_t lo, int32_t hi)
    {
        const int32_t r = ini.ReadInteger(s, k, def);
        v = r < lo || r > hi ? def : r;
    }
    void Numbered(const char* s, char, std::vector<std::string>& v);
    void Placement(const char* s, TWindowPlacementRec& v)
    {
        // Cleared first so that nothing of the earlier contents of v survives.
        v = TWindowPlacementRec{};
        ReadWindowPlacement(ini, s, v);
    }
};

// Takes the defaults only to match the reader's calls and ignores them, so a value equal to its
// default is written too. The changes stay in the TIniFile until UpdateFile is called.
struct TIniWriter {
    TIniFile& ini;
    void Int(const char* s, const char* k, const int32_t& v, int32_t) { ini.WriteInteger(s, k, v); }
    void Bool(const char* s, const char* k, const bool& v, bool) { ini.WriteBool(s, k, v); }
    void Str(const char* s, const char* k, const std::string& v, const std::string&) { ini.WriteString(s, k, v); }
    // The quotes keep blanks at either end, which reading would otherwise trim.
    void QuotedStr(const char* s, const char* k, const std::string& v, const std::string&) { ini.WriteQuotedString(s, k, v); }
    void List(const char* s, const char* k, const std::vector<std::string>& v, const std::vector<std::string>&)
    {
        ini.WriteString(s, k, MakeCommaText(v));
    }
    void QuotedList(const char* s, const char* k, const std::vector<std::string>& v, const std::vector<std::string>&)
    {
        // Reading removes just the outer single quotes, so double quotes at the ends of the comma
        // text survive.
        ini.WriteQuotedString(s, k, MakeCommaText(v));
    }
    void Byte(const char* s, const char* k, const uint8_t& v, uint8_t) { ini.WriteInteger(s, k, v); }
    void AbsInt(const char* s, const char* k, const int32_t& v, int32_t) { ini.WriteInteger(s, k, v); }
    // The limits apply only on reading: a number written outside them comes back as the default.
    void Ranged(const char* s, const char* k, const int32_t& v, int32_t, int32_t, int32_t) { ini.WriteInteger(s, k, v); }
    void Numbered(const char* s, char prefix, const std::vector<std::string>& v);
    void Placement(const char* s, const TWindowPlacementRec& v) { WriteWindowPlacement(ini, s, v); }
};
