/*
 * Turns class text such as "[a-z]" into 256-bit character sets and gives each distinct set an
 * index as its id. Parse empties the group, decodes characters one at a time and adds them through
 * AddRange, which also moves the Lowest and Highest bounds. Negation is left to Contains, so the
 * set, the bounds and IsEmpty describe the characters as listed. Both loaders read into
 * temporaries first, so an error raised while reading leaves the old contents in place.
 */
#include "editor/core/lang/char_group.h"
#include "editor/core/base/quillopane_errors.h"
#include "editor/core/base/string_scanner.h"
#include "platform/stream_io.h"
#include "platform/strutil.h"
#include <algorithm>

void TQP_CharGroup::Clear()
{
    Set = TStateSet();
    Negated = false;
    Lowest = 256;
    Highest = -1;
}

void TQP_CharGroup::AddRange(uint8_t from, uint8_t to)
{
    // An int counter is needed: a uint8_t could never exceed 255, so a range ending there would
    // loop forever.
    for (int c = from; c <= to; ++c)
        Set.Include(c);
    if (from < Lowest)
        Lowest = from;
    if (to > Highest)
        Highest = to;
}

void TQP_CharGroup::AddSet(const TStateSet& set)
{
    Set |= set;
    // The bounds open to the full range without looking at set, so they are outer limits here, not
    // exact ones.
    Lowest = 0;
    Highest = 255;
}

void TQP_CharGroup::SaveToStream(TStream& stream) const
{
    StreamWriteStateSet(stream, Set);
    StreamWriteInteger(stream, 0);
    StreamWriteByte(stream, Negated ? 1 : 0);
}

void TQP_CharGroup::LoadFromStream(TStream& stream)
{
    TStateSet set = StreamReadStateSet(stream);
    // Nothing this program writes has wide ranges, and their form is not defined.
    if (StreamReadInteger(stream) != 0)
        throw EQuillopane("Invalid character group in stream");
    bool negated = StreamReadByte(stream) != 0;
    Clear();
    Set = set;
    Negated = negated;
    // The stream holds no bounds, so they are worked out from the set; 256 and -1 remain for an
    // empty one.
    Lowest = set.First() < 0 ? 256 : set.First();
    for (int c = 255; c >= 0; --c)
        if (set.Contains(c)) {
            Highest = c;
            break;
        }
}

namespace {

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = LowCaseChar(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// One character of a class text, "\" escapes decoded; escaped tells whether it was written with "\".
uint8_t ReadClassChar(TStringScanner& sc, bool& escaped)
{
    escaped = false;
    char c = sc.CurChar();
    sc.Next();
    if (c != '\\' || sc.Eof())
        return uint8_t(c);
    escaped = true;
    c = sc.CurChar();
    sc.Next();
    if (IsOctal(c)) {
        unsigned value = unsigned(c - '0');
        // Takes as many octal digits as follow and keeps the low 8 bits: "\101" gives 1, 8, then
        // 65.
        while (!sc.Eof() && IsOctal(sc.CurChar())) {
            value = value * 8 + unsigned(sc.CurChar() - '0');
            sc.Next();
        }
        return uint8_t(value);
    }
    switch (LowCaseChar(c)) {
    case 'b': return 8;
    case 'e': return 27;
    case 'n': return 13;
    case 'r': return 10;
    case 's': return 32;
    case 't': return 9;
    case 'u':
    case 'x': {
        unsigned value = 0;
        while (!sc.Eof() && HexValue(sc.CurChar()) >= 0) {
            value = value * 16 + unsigned(HexValue(sc.CurChar()));
            sc.Next();
        }
        return uint8_t(value);
    }
    default: return uint8_t(c);
    }
}

} // namespace

// For "[^a-c]x" from position 1: "[" opens the class, "^" sets Negated, "a-c" adds 97..99, "]"
// ends it and 7 is returned. A class left open runs to the end of the text.
int32_t TQP_CharGroup::Parse(std::string_view text, int32_t position)
{
    Clear();
    if (text.empty())
        return position;
    TStringScanner sc(text);
    sc.SetPosition(position);
    bool inClass = false;
    while (!sc.Eof()) {
        bool escaped;
        uint8_t c = ReadClassChar(sc, escaped);
        if (!escaped && c == '[' && !inClass) {
            inClass = true;
            if (sc.CurChar() == '^' && !sc.Eof()) {
                Negated = true;
                sc.Next();
            }
            continue;
        }
        if (inClass && !escaped && c == ']')
            break;
        if (!inClass && escaped && c == '[')
            break;
        // Only a bare "-" makes a range, inside or outside brackets; in "a\-z" the next character
        // is the backslash, so "a" stands alone.
        if (!sc.Eof() && sc.CurChar() == '-') {
            sc.Next();
            if (sc.Eof()) {
                AddChar(c);
                AddChar('-');
            } else {
                bool escapedTo;
                uint8_t d = ReadClassChar(sc, escapedTo);
                if (d < c)
                    throw Exception("Characters not in correct order for range specifier");
                AddRange(c, d);
            }
        } else {
            AddChar(c);
        }
        if (!inClass)
            break;
    }
    return sc.Position();
}

void TQP_CharGroupManager::SaveToStream(TStream& stream) const
{
    StreamWriteInteger(stream, int32_t(groups_.size()));
    for (const TQP_CharGroup& g : groups_)
        g.SaveToStream(stream);
}

void TQP_CharGroupManager::LoadFromStream(TStream& stream)
{
    // 32 bytes of set, 4 of count and 1 of flag; dividing what is left by it limits the count to
    // the groups that could still follow.
    constexpr int32_t groupBytes = 37;
    int32_t count = StreamReadCount(stream, int32_t(std::min<int64_t>(stream.Remaining() / groupBytes, 1 << 20)));
    TQP_CharGroupManager loaded;
    for (int32_t i = 0; i < count; ++i) {
        TQP_CharGroup g;
        g.LoadFromStream(stream);
        loaded.Add(g);
    }
    groups_.swap(loaded.groups_);
}

int TQP_CharGroupManager::Add(const TQP_CharGroup& group)
{
    // The bounds are not compared, so an equal group added later gets the earlier one's id and
    // bounds.
    for (size_t i = 0; i < groups_.size(); ++i)
        if (groups_[i].Equals(group))
            return int(i);
    if (groups_.size() == groups_.capacity())
        groups_.reserve(groups_.capacity() + 16);
    groups_.push_back(group);
    return int(groups_.size() - 1);
}

// The reference lasts until Clear or an Add that makes the vector grow.
const TQP_CharGroup& TQP_CharGroupManager::Get(int id) const
{
    if (id < 0 || id >= int(groups_.size()))
        throw EQuillopane(Format("Invalid Set ID (%d)", id));
    return groups_[size_t(id)];
}
