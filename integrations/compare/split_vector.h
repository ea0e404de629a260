// A vector with a gap at the last place of change, so that runs of inserts and deletes near one place
// move only the elements between two places of change, never the whole list.
#pragma once
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

template <typename T>
class TSplitVector {
public:
    size_t Length() const { return body_.size() - gap_; }
    bool Empty() const { return Length() == 0; }

    T& operator[](size_t index) { return body_[index < part1_ ? index : index + gap_]; }
    const T& operator[](size_t index) const { return body_[index < part1_ ? index : index + gap_]; }

    void Insert(size_t position, T value)
    {
        RoomFor(1);
        GapTo(position);
        body_[part1_] = std::move(value);
        ++part1_;
        --gap_;
    }
    // count copies of value at position.
    void InsertValue(size_t position, size_t count, const T& value)
    {
        RoomFor(count);
        GapTo(position);
        std::fill_n(body_.begin() + std::ptrdiff_t(part1_), count, value);
        part1_ += count;
        gap_ -= count;
    }
    void Delete(size_t position) { DeleteRange(position, 1); }
    void DeleteRange(size_t position, size_t count)
    {
        if (count == 0)
            return;
        if (position == 0 && count == Length()) {
            Clear();
            return;
        }
        GapTo(position);
        // The deleted elements join the gap; they let go of what they hold at once.
        for (size_t i = 0; i < count; ++i)
            body_[part1_ + gap_ + i] = T();
        gap_ += count;
    }
    // The values in place of the elements.
    void Assign(std::vector<T> values)
    {
        body_ = std::move(values);
        part1_ = body_.size();
        gap_ = 0;
    }
    void Clear()
    {
        body_.clear();
        part1_ = 0;
        gap_ = 0;
    }

private:
    void GapTo(size_t position)
    {
        if (position == part1_)
            return;
        if (gap_ == 0) {
            part1_ = position;
            return;
        }
        if (position < part1_) {
            std::move_backward(body_.begin() + std::ptrdiff_t(position), body_.begin() + std::ptrdiff_t(part1_),
                               body_.begin() + std::ptrdiff_t(part1_ + gap_));
        } else {
            std::move(body_.begin() + std::ptrdiff_t(part1_ + gap_), body_.begin() + std::ptrdiff_t(position + gap_),
                      body_.begin() + std::ptrdiff_t(part1_));
        }
        part1_ = position;
    }
    void RoomFor(size_t count)
    {
        if (gap_ >= count)
            return;
        // The gap moves to the end before the body grows, so that growing moves no element twice.
        GapTo(Length());
        const size_t grow = std::max(count - gap_, std::max<size_t>(body_.size() / 2, 8));
        body_.resize(body_.size() + grow);
        gap_ += grow;
    }

    std::vector<T> body_;
    size_t part1_ = 0; // elements before the gap
    size_t gap_ = 0;
};
