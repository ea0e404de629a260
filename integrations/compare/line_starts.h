// The start offsets of a list of lines with a pending shift: a change of one line's length moves the starts
// behind it only when a later look-up or change needs them, so that typing on one line never walks them all.
#pragma once
#include "integrations/compare/split_vector.h"
#include <cstdint>

class TLineStarts {
public:
    TLineStarts() { starts_.Insert(0, 0); }

    // Lines there are; Start(Count()) is the end behind the last one.
    int32_t Count() const { return int32_t(starts_.Length()) - 1; }

    int64_t Start(int32_t line) const
    {
        int64_t start = starts_[size_t(line)];
        if (line > stepLine_)
            start += stepLength_;
        return start;
    }

    // A new line of size units at line (0..Count()); the lines from there on move behind it.
    void InsertLine(int32_t line, int64_t size) { InsertLines(line, 1, &size); }
    // count lines of sizes[0..count) units at line.
    void InsertLines(int32_t line, int32_t count, const int64_t* sizes)
    {
        if (count <= 0)
            return;
        if (stepLine_ < line)
            ApplyStep(line);
        int64_t at = Start(line);
        const int64_t first = at;
        starts_.InsertValue(size_t(line), size_t(count), first);
        for (int32_t i = 0; i < count; ++i) {
            starts_[size_t(line + i)] = at;
            at += sizes[i];
        }
        stepLine_ += count;
        Resize(line + count - 1, at - first);
    }
    // The lines behind line move by delta.
    void Resize(int32_t line, int64_t delta)
    {
        if (delta == 0)
            return;
        if (stepLength_ != 0) {
            if (line >= stepLine_) {
                ApplyStep(line);
            } else if (line >= stepLine_ - Count() / 10) {
                BackStep(line);
            } else {
                ApplyStep(Count());
                stepLine_ = line;
                stepLength_ = 0;
            }
            stepLength_ += delta;
        } else {
            stepLine_ = line;
            stepLength_ = delta;
        }
    }
    // Drops count lines from line on; the lines behind them move up by what they held.
    void DeleteLines(int32_t line, int32_t count)
    {
        if (count <= 0)
            return;
        Resize(line, Start(line) - Start(line + count));
        if (stepLine_ < line + count)
            ApplyStep(line + count);
        starts_.DeleteRange(size_t(line + 1), size_t(count));
        stepLine_ -= count;
    }
    void Clear()
    {
        starts_.Clear();
        starts_.Insert(0, 0);
        stepLine_ = 0;
        stepLength_ = 0;
    }

    // The line holding offset, by a binary search; the last line for an offset at or past the end.
    int32_t LineOf(int64_t offset) const
    {
        if (Count() < 1)
            return 0;
        if (offset >= Start(Count() - 1))
            return Count() - 1;
        int32_t lower = 0, upper = Count() - 1;
        while (lower < upper) {
            const int32_t middle = (lower + upper + 1) / 2;
            if (offset < Start(middle))
                upper = middle - 1;
            else
                lower = middle;
        }
        return lower;
    }

private:
    void ApplyStep(int32_t upTo)
    {
        if (stepLength_ != 0)
            for (int32_t i = stepLine_ + 1; i <= upTo; ++i)
                starts_[size_t(i)] += stepLength_;
        stepLine_ = upTo;
        if (stepLine_ >= Count()) {
            stepLine_ = Count();
            stepLength_ = 0;
        }
    }
    void BackStep(int32_t downTo)
    {
        if (stepLength_ != 0)
            for (int32_t i = downTo + 1; i <= stepLine_; ++i)
                starts_[size_t(i)] -= stepLength_;
        stepLine_ = downTo;
    }

    TSplitVector<int64_t> starts_;
    // The starts behind stepLine_ still lack stepLength_.
    int32_t stepLine_ = 0;
    int64_t stepLength_ = 0;
};
