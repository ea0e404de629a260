// The two scans a search spends its time in: looking for a plain pattern's bytes and counting the lines
// between matches.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Finds one pattern in any number of texts: a vector compare of two of its rarest bytes at their places,
// each candidate checked whole.
class TByteFinder {
public:
    explicit TByteFinder(std::string_view pattern = {});
    // The first occurrence at or after from, or npos; an empty pattern is found nowhere.
    size_t Find(std::string_view text, size_t from) const;
    const std::string& Pattern() const { return pattern_; }

private:
    size_t FindAvx2(const char* hay, size_t at, size_t last, size_t n) const;
    std::string pattern_;
    size_t first_ = 0, second_ = 0; // the offsets of the two bytes compared, first_ < second_
};

// The LFs in [p, end).
int64_t CountLineFeeds(const char* p, const char* end);
