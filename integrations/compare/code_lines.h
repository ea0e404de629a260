// The line list of the compare panes: each line's text with a colour, a modified mark and a number of its
// owner's, and the lines' character offsets with two characters (CR LF) between lines.
#pragma once
#include "integrations/compare/line_starts.h"
#include "integrations/compare/split_vector.h"
#include "platform/exceptions.h"
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class ELinesError : public Exception { using Exception::Exception; };

// What a line carries beside its text.
struct TLineObj {
    bool Modified = false; // inserted or replaced since the marks were last cleared
    uint32_t Color = 0;    // background, 0x00BBGGRR or a system colour
    int32_t Number = 0;    // free for the owner
};

class TLines {
public:
    static constexpr int64_t kLineBreak = 2; // the characters offsets count between two lines

    int32_t Count() const { return int32_t(lines_.Length()); }
    bool Empty() const { return lines_.Empty(); }
    const std::string& operator[](int32_t index) const;

    // New lines take DefaultColor, number 0 and the modified mark; replacing a text sets the mark.
    void Add(std::string text) { Insert(Count(), std::move(text)); }
    void Insert(int32_t index, std::string text);
    void InsertLines(int32_t index, std::span<const std::string> texts);
    void Put(int32_t index, std::string text);
    void Delete(int32_t index) { DeleteLines(index, 1); }
    void DeleteLines(int32_t index, int32_t count);
    void Clear();

    // Copies the texts, colours and numbers; all marks and the list's flag end cleared.
    void Assign(const TLines& other);
    // The texts, in the default colour with number 0; all marks and the list's flag end cleared.
    void AssignStrings(std::span<const std::string_view> texts);
    void AssignStrings(std::span<const std::string> texts);
    // The texts with what each carries (as many as texts); the marks and the list's flag end cleared.
    void AssignRows(std::span<const std::string_view> texts, std::span<const TLineObj> objs);

    // ELinesError "TLines.GetLineObj() - index out of bounds." for a line that is not there.
    TLineObj& GetLineObj(int32_t index);
    const TLineObj& GetLineObj(int32_t index) const;

    // Offsets: the first line starts at 0, each other at the one before + its length + 2.
    int64_t LineStart(int32_t index) const { return starts_.Start(index); }
    int64_t LineLength(int32_t index) const { return int64_t((*this)[index].size()); }
    // Offset of the end of the last line (0 without lines).
    int64_t TextLength() const { return Empty() ? 0 : starts_.Start(Count()) - kLineBreak; }
    // The line an offset lies in (0 without lines); offsets past the end give the last line.
    int32_t LineOfOffset(int64_t offset) const { return starts_.LineOf(offset < 0 ? 0 : offset); }

    // Lines whose colour was from take to; the rest keep theirs.
    void ReplaceColor(uint32_t from, uint32_t to);
    // Every modified mark and the list's flag.
    void ClearModified();

    void BeginUpdate()
    {
        if (updating_++ == 0)
            countBeforeUpdate_ = Count();
    }
    void EndUpdate();
    bool Updating() const { return updating_ > 0; }

    uint32_t DefaultColor = 0;
    bool Modified = false; // set by every insert, replace and delete

    // Lines from index on changed: removed lines went, inserted lines came in their place (both may be
    // 0 for a replaced text). Not raised while updating; EndUpdate raises one change of everything.
    std::function<void(int32_t index, int32_t removed, int32_t inserted)> OnChange;

private:
    struct TLine {
        std::string Text;
        TLineObj Obj;
    };
    template <typename TText>
    void AssignTexts(std::span<const TText> texts, std::span<const TLineObj> objs);
    void CheckIndex(int32_t index, bool end) const;
    void Changed(int32_t index, int32_t removed, int32_t inserted);

    TSplitVector<TLine> lines_;
    TLineStarts starts_;
    int updating_ = 0;
    int32_t countBeforeUpdate_ = 0;
};

// The lines of a text, split at CR LF, LF or CR; a final line end starts no empty line.
std::vector<std::string> TextToLines(std::string_view text);
