// INI files read and written with the rules of the Windows profile functions, kept in file order.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Section and key names compare without regard to ASCII case; the first of equal names counts. Values are
// trimmed of blanks and tabs, lose one pair of enclosing single or double quotes and are cut to 2047
// characters. Lines the reader does not understand (comments, text without "=") and sections nobody
// asks for are written back as they were. Changes reach the disk only through UpdateFile.
//
// A value holding CR or LF would break its line, so it is written as "@@esc:" followed by the value with
// "\" as "\\", CR as "\r", LF as "\n", tab as "\t" and a final blank as "\s"; a value beginning with
// "@@esc:" is written that way too. Every other value is written unchanged.
class TIniFile {
public:
    static constexpr size_t kMaxValueLength = 2047;
    static constexpr int64_t kMaxFileSize = int64_t(16) << 20;

    // Reads the file; a missing file is empty. A file that exists but cannot be read (too large, no
    // permission) is empty too, and UpdateFile then refuses to replace it.
    explicit TIniFile(std::string fileName);
    TIniFile() = default;

    const std::string& FileName() const { return fileName_; }
    bool ReadFailed() const { return readFailed_; }
    void SetText(std::string_view text);
    // The file's text, lines ended by CR LF.
    std::string Text() const;

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    std::vector<std::string> ReadSections() const;
    // Key names in file order.
    std::vector<std::string> ReadSection(std::string_view section) const;
    // Every key line of the section in file order: its key and its value read by the value rules.
    std::vector<std::pair<std::string, std::string>> ReadSectionValues(std::string_view section) const;

    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
    // Decimal, or hexadecimal after "0x", "0X" or "$"; anything else gives def.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
    // Any integer other than 0 is true; a text that is no integer gives def.
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    // The value wrapped in single quotes, which reading removes again.
    void WriteQuotedString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);
    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view key);

    // Writes the text over the file atomically. EFCreateError when that fails or the file may not be
    // replaced (WhyNotReplaced).
    void UpdateFile() const;
    // Why the file must not be replaced: it could not be read, so that writing it would lose what it
    // holds, or it is read-only (the user's choice that it stays as it is); "" when it may be.
    std::string WhyNotReplaced() const;
    // The same for the file at fileName as it is on disk now.
    static std::string WhyNotReplaceable(const std::string& fileName);

    // The value rules on the text after a line's "=".
    static std::string ReadValue(std::string_view raw, size_t maxLength = kMaxValueLength);
    // Files of the program's own that hold longer values (the registry stand-in) lift the cut.
    void SetMaxValueLength(size_t n) { maxValueLength_ = n; }
    // The stored form of a value (escaped only when it must be).
    static std::string StoredValue(std::string_view value);

private:
    struct Section {
        std::string name;
        std::string header;
        std::vector<std::string> lines;
    };
    Section* Find(std::string_view section);
    const Section* Find(std::string_view section) const;
    void WriteRaw(std::string_view section, std::string_view key, const std::string& stored);

    std::string fileName_;
    bool readFailed_ = false;
    size_t maxValueLength_ = kMaxValueLength;
    std::vector<std::string> preamble_;
    std::vector<Section> sections_;
};

// The section's keys and values in file order as "key|value|key|value" (a file-dialog filter); "" when missing.
std::string ReadSectionAsFilter(const std::string& fileName, std::string_view section);
