/*
 * Reads the hunks of a normal-format diff and uses them to turn the second file back into the
 * first. Parse walks the diff line by line: ParseHunkHeader opens a hunk, the "<" and ">" lines
 * below fill it, and CheckHunk compares their number with the header once the hunk is complete.
 * FromSpan and ToSpan reduce adds, changes and deletes to inclusive ranges, so Apply needs no case
 * for each command. Apply takes the hunks in list order, which Parse has made sure is ascending in
 * both files.
 */
#include "patch.h"
#include "integrations/cvs/lf_lines.h"
#include "platform/strutil.h"

namespace {

// The lines begin..end (from 1, inclusive) that a hunk covers in one file; end is begin - 1 for none.
struct TLineSpan {
    int64_t begin;
    int64_t end;
    int64_t Count() const { return end - begin + 1; }
};

// The header "5c5" leaves both ends 0, which gives the span 5..5.
int64_t EndOr(int32_t end, int32_t start) { return end ? end : start; }

// An add sits after FromStart in the first file, a delete after ToStart in the second.
TLineSpan FromSpan(const TPatchItem& hunk)
{
    // "3a4,5" gives 4..3 here, a count of 0, and 4..5 in ToSpan: the empty span still tells where
    // in the first file the lines are missing.
    if (hunk.Command == pmAdd)
        return {int64_t(hunk.FromStart) + 1, hunk.FromStart};
    return {hunk.FromStart, EndOr(hunk.FromEnd, hunk.FromStart)};
}

TLineSpan ToSpan(const TPatchItem& hunk)
{
    if (hunk.Command == pmDelete)
        return {int64_t(hunk.ToStart) + 1, hunk.ToStart};
    return {hunk.ToStart, EndOr(hunk.ToEnd, hunk.ToStart)};
}

[[noreturn]] void Fail(int lineNumber, const std::string& what)
{
    throw EPatchError(Format("Diff output line %d: %s", lineNumber, what.c_str()));
}

} // namespace

void TPatch::Parse(std::string_view text)
{
    items_.clear();
    TPatchItem* current = nullptr;
    int headerLine = 0;
    // The list that took the line above and whether that line lost a CR to its line end: diff marks
    // a last line without line end, whose CR then was part of the line.
    std::vector<std::string>* lastList = nullptr;
    bool lastLostCR = false;
    try {
        int lineNumber = 0;
        for (size_t lf; (lf = text.find('\n')) != std::string_view::npos; text.remove_prefix(lf + 1)) {
            std::string_view line = text.substr(0, lf);
            ++lineNumber;
            const bool lostCR = line.ends_with('\r');
            if (lostCR)
                line.remove_suffix(1);
            if (line.starts_with('\\')) {
                if (lastList && lastLostCR)
                    lastList->back() += '\r';
                lastList = nullptr;
                continue;
            }
            // A marker counts just for the line directly above it.
            lastList = nullptr;
            if (line.size() < 2)
                continue;
            if (line[0] >= '0' && line[0] <= '9') {
                // A new header completes the hunk above it, which has to be checked now:
                // ParseHunkHeader adds to items_ and may move the hunk that current points to.
                if (current)
                    CheckHunk(*current, headerLine);
                // Null for a line that merely starts with a digit; "<" and ">" lines are then
                // skipped until the next header.
                current = ParseHunkHeader(line, lineNumber);
                headerLine = lineNumber;
            } else if ((line[0] == '<' || line[0] == '>') && current) {
                lastList = line[0] == '<' ? &current->LinesFromFile : &current->LinesToFile;
                lastList->emplace_back(line.substr(2));
                lastLostCR = lostCR;
            }
        }
        if (current)
            CheckHunk(*current, headerLine);
    } catch (...) {
        items_.clear();
        throw;
    }
}

TPatchItem* TPatch::ParseHunkHeader(std::string_view line, int lineNumber)
{
    // Slots 0 and 1 take the numbers before the command letter, 2 and 3 those after it: "5,7c8"
    // fills in 5, 7 and 8 and leaves the last one 0 and not given.
    int64_t fields[4] = {0, 0, 0, 0};
    bool given[4] = {false, false, false, false};
    size_t field = 0;
    bool haveCommand = false;
    TPatchCommand command = pmAdd;
    for (char c : line) {
        if (c >= '0' && c <= '9') {
            fields[field] = fields[field] * 10 + (c - '0');
            given[field] = true;
            // Tested after each digit, so the 64-bit value cannot overflow however long the number
            // is.
            if (fields[field] > INT32_MAX)
                Fail(lineNumber, "a number above 2147483647 in a hunk header");
        } else if (c == ',') {
            if (++field == 4 || (field == 2 && !haveCommand))
                Fail(lineNumber, "more than four numbers in a hunk header");
        } else if (c == 'a' || c == 'c' || c == 'd') {
            if (haveCommand)
                Fail(lineNumber, "two command letters in a hunk header");
            haveCommand = true;
            command = c == 'a' ? pmAdd : c == 'c' ? pmChange : pmDelete;
            field = 2;
        }
    }
    if (!haveCommand)
        return nullptr;
    // given tells a written 0 from an absent end: "5,0c5" is refused, "5c5" is not.
    if ((given[1] && fields[1] < fields[0]) || (given[3] && fields[3] < fields[2]))
        Fail(lineNumber, "a hunk range that runs backwards");
    if ((command == pmAdd && given[1]) || (command == pmDelete && given[3]))
        Fail(lineNumber, "a hunk range of several lines where a position belongs");
    if ((command != pmAdd && fields[0] < 1) || (command != pmDelete && fields[2] < 1))
        Fail(lineNumber, "a hunk range that starts before line 1");
    TPatchItem& hunk = items_.emplace_back();
    hunk.Command = command;
    hunk.FromStart = int32_t(fields[0]);
    hunk.FromEnd = int32_t(fields[1]);
    hunk.ToStart = int32_t(fields[2]);
    hunk.ToEnd = int32_t(fields[3]);
    if (items_.size() > 1) {
        const TPatchItem& above = items_[items_.size() - 2];
        if (FromSpan(hunk).begin <= FromSpan(above).end || ToSpan(hunk).begin <= ToSpan(above).end)
            Fail(lineNumber, "a hunk that goes back into the hunk above it");
    }
    return &hunk;
}

void TPatch::CheckHunk(const TPatchItem& hunk, int lineNumber) const
{
    const int64_t from = FromSpan(hunk).Count();
    const int64_t to = ToSpan(hunk).Count();
    if (int64_t(hunk.LinesFromFile.size()) != from)
        Fail(lineNumber, Format("the hunk has %zu \"<\" lines where its range holds %lld",
                                hunk.LinesFromFile.size(), static_cast<long long>(from)));
    if (int64_t(hunk.LinesToFile.size()) != to)
        Fail(lineNumber, Format("the hunk has %zu \">\" lines where its range holds %lld",
                                hunk.LinesToFile.size(), static_cast<long long>(to)));
}

std::string TPatch::Apply(std::string_view text) const
{
    const std::vector<std::string_view> lines = SplitLinesAtLF(text);
    const int64_t lineCount = int64_t(lines.size());
    std::string result;
    result.reserve(text.size());
    int64_t next = 1;     // the next line of the text to copy
    int64_t written = 0;  // lines in the result
    auto copyUpTo = [&](int64_t last) {
        for (; next <= last; ++next, ++written) {
            result += lines[size_t(next - 1)];
            result += '\n';
        }
    };
    for (size_t h = 0; h < items_.size(); ++h) {
        const TPatchItem& hunk = items_[h];
        const TLineSpan from = FromSpan(hunk);
        const TLineSpan to = ToSpan(hunk);
        const int number = int(h + 1);
        // Tested before the copy, because copyUpTo and the comparison below index lines without a
        // check.
        if (to.end > lineCount || to.begin - 1 > lineCount)
            throw EPatchError(Format("Hunk %d reaches line %lld, past the end of the file's %lld lines", number,
                                     static_cast<long long>(std::max(to.end, to.begin - 1)),
                                     static_cast<long long>(lineCount)));
        if (to.begin < next)
            throw EPatchError(Format("Hunk %d goes back into the hunk above it", number));
        copyUpTo(to.begin - 1);
        // written counts the lines rebuilt so far, which must be exactly those before the hunk in
        // the first file. For "4,5d3" as the first hunk three lines are copied, and 3 equals 4 -
        // 1.
        if (written != from.begin - 1)
            throw EPatchError(Format("Hunk %d does not fit the file: it follows line %lld of the first file, "
                                     "the rebuilt text has %lld lines there",
                                     number, static_cast<long long>(from.begin - 1),
                                     static_cast<long long>(written)));
        for (int64_t i = 0; i < to.Count(); ++i) {
            if (hunk.LinesToFile[size_t(i)] != lines[size_t(to.begin - 1 + i)])
                throw EPatchError(Format("Hunk %d does not fit the file: its line %lld differs", number,
                                         static_cast<long long>(to.begin + i)));
        }
        for (const std::string& line : hunk.LinesFromFile) {
            result += line;
            result += '\n';
        }
        written += int64_t(hunk.LinesFromFile.size());
        // Passes over the second file's lines that the hunk replaced. After a delete, to.end is
        // the line before the hunk, so none is passed over.
        next = to.end + 1;
    }
    copyUpTo(lineCount);
    return result;
}
