/*
 * Keeps an INI file in memory as its original lines and interprets them only when a value is asked
 * for. SetText splits the text into a preamble and sections, the read methods parse the key lines
 * of the first section with a matching name, and the write methods replace or insert whole lines
 * through WriteRaw. Text joins everything again, so lines that were not understood survive.
 * StoredValue and ReadValue are a pair: a change to the escaping in one needs the same change in
 * the other. UpdateFile checks that the file may be replaced before it writes.
 */
#include "ini_file.h"
#include "platform/exceptions.h"
#include "platform/safe_file.h"
#include "platform/strutil.h"
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace {

constexpr std::string_view kEscapeMark = "@@esc:";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The result is a view into the caller's text and lives only as long as that text.
std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// A key line: "key=value" whose first non-blank character is neither "[" nor ";".
bool ParseKeyLine(std::string_view line, std::string_view& key, std::string_view& raw)
{
    const std::string_view t = TrimBlanks(line);
    if (t.empty() || t.front() == ';' || t.front() == '[')
        return false;
    // The first "=" divides the line, so "a=b=c" gives key "a" and raw text "b=c". Both results
    // are views into the line and become invalid when it is changed or destroyed.
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return false;
    key = TrimBlanks(line.substr(0, eq));
    raw = line.substr(eq + 1);
    return true;
}

bool IsSectionHeader(std::string_view line, std::string& name)
{
    std::string_view t = TrimBlanks(line);
    if (t.empty() || t.front() != '[')
        return false;
    t.remove_prefix(1);
    // A missing "]" is tolerated: "[abc" names the section "abc". Text behind the bracket is not
    // part of the name, but SetText keeps the whole line as the header.
    const size_t close = t.find(']');
    name = std::string(TrimBlanks(close == std::string_view::npos ? t : t.substr(0, close)));
    return true;
}

std::string Unescape(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // A backslash at the very end has no partner and stays as it is.
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        switch (s[i + 1]) {
        case '\\': out += '\\'; break;
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 's': out += ' '; break;
        // An unknown pair keeps its backslash. The continue belongs to the for loop and skips the
        // extra step below, so the next character is handled on its own: "\q" stays "\q".
        default: out += s[i]; continue;
        }
        ++i;
    }
    return out;
}

} // namespace

std::string TIniFile::ReadValue(std::string_view raw, size_t maxLength)
{
    // The order matters. Blanks outside the quotes go first, then one pair of quotes, so blanks
    // inside the quotes stay. The escape mark is looked for after that, which lets a quoted value
    // be an escaped one as well. The cut comes last and counts the bytes of the decoded value.
    std::string_view v = TrimBlanks(raw);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    std::string value = v.starts_with(kEscapeMark) ? Unescape(v.substr(kEscapeMark.size())) : std::string(v);
    if (value.size() > maxLength)
        value.resize(maxLength);
    return value;
}

std::string TIniFile::StoredValue(std::string_view value)
{
    // A value that happens to begin with the mark must be escaped too, or reading would decode
    // text that was never encoded.
    if (value.find_first_of("\r\n") == std::string_view::npos && !value.starts_with(kEscapeMark))
        return std::string(value);
    std::string out(kEscapeMark);
    for (size_t i = 0; i < value.size(); ++i) {
        switch (value[i]) {
        case '\\': out += "\\\\"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        // Only a final blank needs "\s", since trimming would remove it; a leading one is shielded
        // by the mark before it. The value "a", LF, "b", blank is stored as "@@esc:a\nb\s".
        case ' ': out += i + 1 == value.size() ? "\\s" : " "; break;
        default: out += value[i]; break;
        }
    }
    return out;
}

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName))
{
    std::error_code ec;
    if (!std::filesystem::exists(fileName_, ec))
        return;
    try {
        SetText(ReadWholeFile(fileName_, kMaxFileSize));
    } catch (const std::exception&) {
        // The error is kept as a flag instead of being passed on, so construction succeeds with no
        // sections and reads give their defaults.
        readFailed_ = true;
    }
}

// Replaces the whole contents but leaves readFailed_ alone, so UpdateFile goes on refusing after a
// failed read.
void TIniFile::SetText(std::string_view text)
{
    preamble_.clear();
    sections_.clear();
    size_t p = 0;
    while (p < text.size()) {
        size_t e = text.find_first_of("\r\n", p);
        if (e == std::string_view::npos)
            e = text.size();
        const std::string_view line = text.substr(p, e - p);
        p = e;
        // CR LF counts as one line end, a lone CR or LF as one too. In "a", CR, LF, "b" the first
        // line ends at 1 and the next starts at 3. A break at the end of the text adds no empty
        // line.
        if (p < text.size())
            p += (text[p] == '\r' && p + 1 < text.size() && text[p + 1] == '\n') ? 2 : 1;
        std::string name;
        if (IsSectionHeader(line, name))
            sections_.push_back({std::move(name), std::string(line), {}});
        else if (sections_.empty())
            preamble_.emplace_back(line);
        else
            sections_.back().lines.emplace_back(line);
    }
}

std::string TIniFile::Text() const
{
    std::string out;
    for (const std::string& line : preamble_)
        out += line + "\r\n";
    for (const Section& s : sections_) {
        // The header is the line as it was read, so its spacing and any text behind "]" are kept.
        // Line ends are not: a file with bare LF comes out with CR LF.
        out += s.header + "\r\n";
        for (const std::string& line : s.lines)
            out += line + "\r\n";
    }
    return out;
}

// The pointer leads into sections_, so adding or erasing a section may invalidate it.
TIniFile::Section* TIniFile::Find(std::string_view section)
{
    for (Section& s : sections_)
        if (SameTextAscii(s.name, section))
            return &s;
    return nullptr;
}

const TIniFile::Section* TIniFile::Find(std::string_view section) const
{
    // The cast only shares the search; the other overload changes nothing itself.
    return const_cast<TIniFile*>(this)->Find(section);
}

bool TIniFile::SectionExists(std::string_view section) const { return Find(section) != nullptr; }

// True also for a key with an empty value, which ReadString alone cannot tell from a missing key
// when def is empty.
bool TIniFile::ValueExists(std::string_view section, std::string_view key) const
{
    for (const auto& [k, v] : ReadSectionValues(section))
        if (SameTextAscii(k, key))
            return true;
    return false;
}

std::vector<std::string> TIniFile::ReadSections() const
{
    // A section repeated in another case is listed once, under its first spelling.
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (const Section& s : sections_)
        if (seen.insert(LowerCaseAscii(s.name)).second)
            names.push_back(s.name);
    return names;
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const
{
    std::vector<std::string> keys;
    for (auto& [k, v] : ReadSectionValues(section))
        keys.push_back(k);
    return keys;
}

std::vector<std::pair<std::string, std::string>> TIniFile::ReadSectionValues(std::string_view section) const
{
    // Repeated keys are all listed, whereas ReadString stops at the first.
    std::vector<std::pair<std::string, std::string>> values;
    if (const Section* s = Find(section)) {
        std::string_view key, raw;
        for (const std::string& line : s->lines)
            if (ParseKeyLine(line, key, raw))
                values.emplace_back(std::string(key), ReadValue(raw, maxValueLength_));
    }
    return values;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const
{
    if (const Section* s = Find(section)) {
        std::string_view k, raw;
        for (const std::string& line : s->lines)
            if (ParseKeyLine(line, k, raw) && SameTextAscii(k, key))
                return ReadValue(raw, maxValueLength_);
    }
    // Reached only when the section or key is missing; a key with nothing behind "=" gives an
    // empty string, not def.
    return std::string(def);
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const
{
    // The empty default makes a missing key look like an empty value, and neither is a number, so
    // both give def.
    return StrToIntDef(ReadString(section, key, ""), def);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

// The text must already be in stored form, without line breaks. Section and key are written
// unescaped, so a key must not hold "=" or a line break, nor begin with "[" or ";".
void TIniFile::WriteRaw(std::string_view section, std::string_view key, const std::string& stored)
{
    const std::string line = std::string(key) + "=" + stored;
    Section* s = Find(section);
    if (!s) {
        sections_.push_back({std::string(section), "[" + std::string(section) + "]", {line}});
        return;
    }
    std::string_view k, raw;
    for (std::string& l : s->lines)
        if (ParseKeyLine(l, k, raw) && SameTextAscii(k, key)) {
            // The whole line is replaced, so the key takes the caller's spelling and any spacing
            // around "=" is lost.
            l = line;
            return;
        }
    // New keys go behind the section's last non-blank line, so blank lines before the next section stay there.
    size_t at = s->lines.size();
    while (at > 0 && TrimBlanks(s->lines[at - 1]).empty())
        --at;
    s->lines.insert(s->lines.begin() + ptrdiff_t(at), line);
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    WriteRaw(section, key, StoredValue(value));
}

void TIniFile::WriteQuotedString(std::string_view section, std::string_view key, std::string_view value)
{
    // The quotes go around the escaped form, matching the order in which ReadValue takes them off.
    WriteRaw(section, key, "'" + StoredValue(value) + "'");
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value)
{
    WriteRaw(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteRaw(section, key, value ? "1" : "0");
}

void TIniFile::EraseSection(std::string_view section)
{
    // Every section of that name goes. Find sees just the first, so a duplicate left behind would
    // come into view with its old values.
    std::erase_if(sections_, [&](const Section& s) { return SameTextAscii(s.name, section); });
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key)
{
    // Repeated sections and repeated keys are all covered, so that no hidden older line takes the
    // place of the deleted one.
    for (Section& s : sections_) {
        if (!SameTextAscii(s.name, section))
            continue;
        std::erase_if(s.lines, [&](const std::string& line) {
            std::string_view k, raw;
            return ParseKeyLine(line, k, raw) && SameTextAscii(k, key);
        });
    }
}

namespace {

constexpr const char* kNotRead = "It could not be read, so it is not replaced";
constexpr const char* kReadOnly = "It is read-only, so it is not replaced";

} // namespace

std::string TIniFile::WhyNotReplaceable(const std::string& fileName)
{
    struct stat st {};
    // A file that cannot be found holds nothing to lose, so there is no objection.
    if (fileName.empty() || ::stat(fileName.c_str(), &st) != 0)
        return {};
    // AT_EACCESS tests with the effective user and group, the ones that count when a file is
    // opened; plain access() would use the real ones.
    if (!S_ISREG(st.st_mode) || st.st_size > kMaxFileSize || ::faccessat(AT_FDCWD, fileName.c_str(), R_OK, AT_EACCESS) != 0)
        return kNotRead;
    // No write permission for anyone stands for the read-only attribute, also where the process may write
    // any file (root).
    if ((st.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, fileName.c_str(), W_OK, AT_EACCESS) != 0)
        return kReadOnly;
    return {};
}

std::string TIniFile::WhyNotReplaced() const { return readFailed_ ? kNotRead : WhyNotReplaceable(fileName_); }

void TIniFile::UpdateFile() const
{
    // Both the failure remembered from loading and the present state of the file count, since its
    // permissions may have changed since it was read.
    if (const std::string why = WhyNotReplaced(); !why.empty())
        throw EFCreateError(Format("Cannot create file \"%s\". %s", fileName_.c_str(), why.c_str()));
    WriteFileAtomically(fileName_, Text());
}

std::string ReadSectionAsFilter(const std::string& fileName, std::string_view section)
{
    TIniFile ini(fileName);
    std::string filter;
    // The lines "Text=*.txt" and "All=*.*" give "Text|*.txt|All|*.*".
    for (const auto& [key, value] : ini.ReadSectionValues(section)) {
        if (!filter.empty())
            filter += '|';
        filter += key + "|" + value;
    }
    return filter;
}
