// The editor's Lines: a string-list view of its rows that works through the editor's window messages.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class TCustomQuillopane;
class TStream;

class TQuillopaneStrings {
public:
    static constexpr int32_t kMaxLine = 4096;

    explicit TQuillopaneStrings(TCustomQuillopane& editor) : editor_(editor) {}

    // The rows; a text of one empty row counts none.
    int32_t Count();
    // Row i without its CR, at most kMaxLine characters.
    std::string Get(int32_t i);
    void Put(int32_t i, const std::string& text);
    void Insert(int32_t i, const std::string& text);
    void Add(const std::string& text) { Insert(Count(), text); }
    void Delete(int32_t i);
    void Clear();
    // The whole text with CR LF line breaks, and setting it (nothing happens for the same text).
    std::string GetText();
    void SetText(const std::string& text);
    // Lines := other lines.
    void Assign(const std::vector<std::string>& lines);
    // Appends the lines after the last one.
    void AddStrings(const std::vector<std::string>& lines);
    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream);
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName);
    // Nested updates switch redrawing off until the last one ends.
    void BeginUpdate();
    void EndUpdate();

private:
    void SelectLine(int32_t i, bool withLineEnd);
    TCustomQuillopane& editor_;
    int32_t updateCount_ = 0;
};
