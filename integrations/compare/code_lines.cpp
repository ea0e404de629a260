/*
 * Keeps two structures in step: the lines with their texts and marks, and the line starts, which
 * count each text's length plus a two-character break. Edits of the text check their indexes
 * first, then update both and end in Changed, which sets the list's flag and raises OnChange.
 * Between BeginUpdate and the matching EndUpdate the calls to OnChange are held back and replaced
 * by one for the whole list. The assigning methods clear the flag after Changed has set it.
 */
#include "code_lines.h"
#include "integrations/compare/diff.h"
#include "platform/strutil.h"

const std::string& TLines::operator[](int32_t index) const
{
    CheckIndex(index, false);
    return lines_[size_t(index)].Text;
}

// With end set, the index just past the last line passes as well, as inserting needs: of 3 lines,
// index 3 is good for Insert but not for Put.
void TLines::CheckIndex(int32_t index, bool end) const
{
    if (index < 0 || index > Count() || (!end && index == Count()))
        throw ELinesError(Format("List index out of bounds (%d)", index));
}

void TLines::Changed(int32_t index, int32_t removed, int32_t inserted)
{
    // Set during an update too; only the callback waits.
    Modified = true;
    if (!updating_ && OnChange)
        OnChange(index, removed, inserted);
}

void TLines::Insert(int32_t index, std::string text)
{
    CheckIndex(index, true);
    // Must come before the next line, which moves the text away and with it the size.
    starts_.InsertLine(index, int64_t(text.size()) + kLineBreak);
    lines_.Insert(size_t(index), TLine{std::move(text), TLineObj{true, DefaultColor, 0}});
    Changed(index, 0, 1);
}

void TLines::InsertLines(int32_t index, std::span<const std::string> texts)
{
    CheckIndex(index, true);
    if (texts.empty())
        return;
    std::vector<int64_t> sizes;
    sizes.reserve(texts.size());
    for (const std::string& text : texts)
        sizes.push_back(int64_t(text.size()) + kLineBreak);
    starts_.InsertLines(index, int32_t(texts.size()), sizes.data());
    // Makes room for all lines in one step and fills in the texts afterwards, instead of shifting
    // the list once per line.
    lines_.InsertValue(size_t(index), texts.size(), TLine{{}, TLineObj{true, DefaultColor, 0}});
    for (size_t i = 0; i < texts.size(); ++i)
        lines_[size_t(index) + i].Text = texts[i];
    Changed(index, 0, int32_t(texts.size()));
}

void TLines::Put(int32_t index, std::string text)
{
    CheckIndex(index, false);
    TLine& line = lines_[size_t(index)];
    // Only the difference counts, as the line break stays: a text going from 5 to 8 characters
    // moves the later starts by 3. The old text must still be in place here.
    starts_.Resize(index, int64_t(text.size()) - int64_t(line.Text.size()));
    line.Text = std::move(text);
    line.Obj.Modified = true;
    Changed(index, 0, 0);
}

void TLines::DeleteLines(int32_t index, int32_t count)
{
    if (count <= 0)
        return;
    CheckIndex(index, false);
    // Both ends are checked before anything goes, so a range that runs out of the list throws and
    // leaves it whole: of 5 lines, index 3 with count 3 fails on 5.
    CheckIndex(index + count - 1, false);
    starts_.DeleteLines(index, count);
    lines_.DeleteRange(size_t(index), size_t(count));
    Changed(index, count, 0);
}

void TLines::Clear()
{
    const int32_t removed = Count();
    lines_.Clear();
    starts_.Clear();
    Changed(0, removed, 0);
}

void TLines::Assign(const TLines& other)
{
    // Assigning a list to itself would otherwise empty the source before it is copied.
    if (&other == this)
        return;
    const int32_t removed = Count();
    lines_.Clear();
    starts_.Clear();
    std::vector<int64_t> sizes;
    sizes.reserve(size_t(other.Count()));
    for (int32_t i = 0; i < other.Count(); ++i)
        sizes.push_back(other.LineLength(i) + kLineBreak);
    starts_.InsertLines(0, other.Count(), sizes.data());
    lines_.InsertValue(0, size_t(other.Count()), TLine{});
    for (int32_t i = 0; i < other.Count(); ++i) {
        lines_[size_t(i)] = other.lines_[size_t(i)];
        lines_[size_t(i)].Obj.Modified = false;
    }
    Changed(0, removed, Count());
    // Has to follow Changed, which sets the flag; a handler of OnChange therefore still sees it
    // set.
    Modified = false;
}

// One copy of each text, into a list made whole and then put in place: the lists of a compared pair are
// filled this way, tens of thousands of lines at once.
template <typename TText>
void TLines::AssignTexts(std::span<const TText> texts, std::span<const TLineObj> objs)
{
    const int32_t removed = Count();
    std::vector<TLine> lines(texts.size());
    std::vector<int64_t> sizes(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        lines[i].Text = texts[i];
        lines[i].Obj = objs.empty() ? TLineObj{false, DefaultColor, 0} : objs[i];
        lines[i].Obj.Modified = false;
        sizes[i] = int64_t(texts[i].size()) + kLineBreak;
    }
    // By now all texts and objects are copied, so the spans may even refer to this list's own
    // lines.
    lines_.Assign(std::move(lines));
    starts_.Clear();
    starts_.InsertLines(0, Count(), sizes.data());
    Changed(0, removed, Count());
    Modified = false;
}

void TLines::AssignStrings(std::span<const std::string_view> texts) { AssignTexts(texts, {}); }
void TLines::AssignStrings(std::span<const std::string> texts) { AssignTexts(texts, {}); }

void TLines::AssignRows(std::span<const std::string_view> texts, std::span<const TLineObj> objs)
{
    // Checked before any change, so a mismatch leaves the old lines in place.
    if (objs.size() != texts.size())
        throw ELinesError("TLines.AssignRows() - one line object for each text.");
    AssignTexts(texts, objs);
}

TLineObj& TLines::GetLineObj(int32_t index)
{
    if (index < 0 || index >= Count())
        throw ELinesError("TLines.GetLineObj() - index out of bounds.");
    return lines_[size_t(index)].Obj;
}

// The cast is sound because the other overload changes nothing itself and its result is returned
// as const.
const TLineObj& TLines::GetLineObj(int32_t index) const { return const_cast<TLines*>(this)->GetLineObj(index); }

// Colours don't count as edits: neither the marks nor the flag are set, and OnChange isn't raised.
void TLines::ReplaceColor(uint32_t from, uint32_t to)
{
    for (int32_t i = 0; i < Count(); ++i)
        if (lines_[size_t(i)].Obj.Color == from)
            lines_[size_t(i)].Obj.Color = to;
}

void TLines::ClearModified()
{
    for (int32_t i = 0; i < Count(); ++i)
        lines_[size_t(i)].Obj.Modified = false;
    Modified = false;
}

void TLines::EndUpdate()
{
    // Only the outermost call reports, and one without a BeginUpdate does nothing. Going from 10
    // lines to 12 raises OnChange(0, 10, 12).
    if (updating_ > 0 && --updating_ == 0) {
        // Changed would set the flag even if nothing was edited during the update, so its value is
        // kept and put back.
        const bool modified = Modified;
        Changed(0, countBeforeUpdate_, Count());
        Modified = modified;
    }
}

std::vector<std::string> TextToLines(std::string_view text)
{
    const std::vector<std::string_view> views = SplitDiffLines(text);
    // The views point into the caller's text; the strings made from them can outlive it.
    return {views.begin(), views.end()};
}
