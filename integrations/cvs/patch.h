// The hunks of a normal-format diff, and the first file rebuilt from the second file and those hunks.
#pragma once
#include "platform/exceptions.h"
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class EPatchError : public Exception { using Exception::Exception; };

enum TPatchCommand { pmAdd, pmChange, pmDelete };

class TPatchItem {
public:
    TPatchCommand Command = pmAdd;
    std::vector<std::string> LinesFromFile; // the "<" lines: the first (repository) file's
    std::vector<std::string> LinesToFile;   // the ">" lines: the second (working) file's
    // Line ranges, counted from 1; an end of 0 stands for a range of one line.
    int32_t FromStart = 0;
    int32_t FromEnd = 0;
    int32_t ToStart = 0;
    int32_t ToEnd = 0;
};

class TPatch {
public:
    // Replaces the hunks by those of diff's output as it printed it: lines end in LF, a CR before the LF
    // belongs to the line end, text after the last LF is not read. EPatchError for a header with more
    // than four numbers, a number above 2^31 - 1, ranges that run backwards, hunks that go backwards or
    // overlap, or "<" and ">" lines that disagree with their ranges; no hunks are left then.
    void Parse(std::string_view text);

    // The first file rebuilt from the second file's text, with LF line ends and a final LF. The text is
    // read in lines at LF, as diff counts them. EPatchError when a hunk does not fit the text.
    std::string Apply(std::string_view text) const;

    int Count() const { return int(items_.size()); }
    const TPatchItem& Items(int index) const { return items_.at(size_t(index)); }

private:
    TPatchItem* ParseHunkHeader(std::string_view line, int lineNumber);
    void CheckHunk(const TPatchItem& hunk, int lineNumber) const;

    std::vector<TPatchItem> items_;
};
