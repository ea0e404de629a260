#include "editor/core/search/search_ed_stream.h"
#include "editor/core/text/ed_stream.h"
#include "editor/core/text/quillopane_view.h"
#include "editor/core/text/text_store.h"
#include "platform/codepage.h"
#include "platform/strutil.h"
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// Text is searched in windows copied out of the rows, so a match may span rows and the inner
// loops run over one flat buffer. The first window is small and each next one twice as large: a
// search whose match is near (one step of a replace-all) copies a few hundred bytes, not the largest.
constexpr int32_t kWindow = 64 * 1024;
constexpr int32_t kFirstWindow = 256;

// The window buffer, grown without clearing what it is about to be copied over.
class TWindow {
public:
    char* Reserve(int32_t size)
    {
        if (size > capacity_) {
            data_.reset(new char[size_t(size)]);
            capacity_ = size;
        }
        return data_.get();
    }

private:
    std::unique_ptr<char[]> data_;
    int32_t capacity_ = 0;
};

struct TUpperMap {
    uint8_t Map[256];
    TUpperMap()
    {
        for (int c = 0; c < 256; ++c)
            Map[c] = uint8_t(UpCaseChar(char(c)));
    }
};
const TUpperMap& UpperMap()
{
    static const TUpperMap map;
    return map;
}

void BuildTables(std::string_view p, uint8_t* forward, uint8_t* backward)
{
    const size_t n = p.size();
    const uint8_t fill = uint8_t(std::min<size_t>(n, 255));
    std::memset(forward, fill, 256);
    std::memset(backward, fill, 256);
    for (size_t i = 0; i < n; ++i)
        forward[uint8_t(p[i])] = uint8_t(std::min<size_t>(n - 1 - i, 255));
    for (size_t i = n; i-- > 0;)
        backward[uint8_t(p[i])] = uint8_t(std::min<size_t>(i, 255));
}

void PrepareSkipTable(TSkipTable& t, std::string_view pattern, bool caseSensitive)
{
    std::string upper = UpperCaseAscii(pattern);
    bool same = caseSensitive ? t.Pattern == pattern : t.UpperPattern == upper;
    if (same)
        return;
    t.Pattern.assign(pattern);
    t.UpperPattern = std::move(upper);
    BuildTables(t.Pattern, t.Forward, t.Backward);
    BuildTables(t.UpperPattern, t.UpperForward, t.UpperBackward);
}

// Walks the row chain from a known row; moves are short because the search goes one way.
struct TRowCursor {
    TLineNode* Row;
    int32_t Start;

    void MoveTo(int32_t p)
    {
        while (p >= Start + Row->Length && Row->Next) {
            Start += Row->Length;
            Row = Row->Next;
        }
        while (p < Start && Row->Prev) {
            Row = Row->Prev;
            Start -= Row->Length;
        }
    }
    char At(int32_t p)
    {
        MoveTo(p);
        return Row->Text[p - Start];
    }
    // Copies count characters from p on, through map when one is given.
    void Copy(char* out, int32_t p, int32_t count, const uint8_t* map)
    {
        MoveTo(p);
        int32_t offset = p - Start;
        while (count > 0 && Row) {
            int32_t n = std::min(Row->Length - offset, count);
            const char* src = Row->Text + offset;
            if (map) {
                for (int32_t i = 0; i < n; ++i)
                    out[i] = char(map[uint8_t(src[i])]);
            } else {
                std::memcpy(out, src, size_t(n));
            }
            out += n;
            count -= n;
            if (count > 0) {
                if (!Row->Next)
                    break;
                Start += Row->Length;
                Row = Row->Next;
                offset = 0;
            }
        }
    }
};

bool IsWordChar(TQuillopaneView* editor, char c)
{
    return editor->CharIsInWord(c) || editor->CharStartsWord(c);
}

// The shift after the last pattern character matched and an earlier one did not: the distance to
// its occurrence before the end (Horspool's rule), or n when it has none.
int32_t RepeatShift(const uint8_t* pat, int32_t n, int32_t last)
{
    for (int32_t i = n - 2; i >= 0; --i)
        if (pat[i] == pat[last])
            return last - i;
    return n;
}

// Forward scan of buf[0, w) for the first candidate at or after q; -1 when none.
int32_t ScanForward(const uint8_t* b, int32_t w, int32_t q, const uint8_t* pat, int32_t n, const uint8_t* skip,
                    int32_t repeat)
{
    const uint8_t last = pat[n - 1];
    const int32_t qmax = w - n;
    const uint8_t* end = b + n - 1;
    while (q <= qmax) {
        uint8_t c = end[q];
        if (c != last) {
            q += skip[c];
            continue;
        }
        int32_t j = n - 2;
        while (j >= 0 && b[q + j] == pat[j])
            --j;
        if (j < 0)
            return q;
        q += std::max(repeat, int32_t(skip[b[q + j]]) - (n - 1 - j));
    }
    return -1;
}

// Backward scan of candidates q, q - 1, ..., 0 whose text lies in buf; -1 when none.
int32_t ScanBackward(const uint8_t* b, int32_t q, const uint8_t* pat, int32_t n, const uint8_t* skip, int32_t repeat)
{
    const uint8_t first = pat[0];
    while (q >= 0) {
        uint8_t c = b[q];
        if (c != first) {
            q -= skip[c];
            continue;
        }
        int32_t j = 1;
        while (j < n && b[q + j] == pat[j])
            ++j;
        if (j == n)
            return q;
        q -= std::max(repeat, int32_t(skip[b[q + j]]) - j);
    }
    return -1;
}

bool HasNonAscii(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// The search of a UTF-8 text for a pattern beyond ASCII: a byte that is no part of a valid sequence matches
// the character the window shows for it, so windows of the text are searched as TShownUtf8 gives them and a
// match is mapped back to the bytes it covers, which may be fewer than the pattern's.
class TShownSearch {
public:
    using TAccept = std::function<bool(int32_t, int32_t)>;
    TShownSearch(TRowCursor& cursor, int32_t length, int32_t end, const uint8_t* map, std::string pattern)
        : cursor_(cursor), length_(length), end_(end), map_(map), pattern_(std::move(pattern)),
          n_(int32_t(std::min<size_t>(pattern_.size(), INT32_MAX)))
    {
    }

    // The first match starting at or after start; -1 when none. matchEnd receives its end.
    int32_t Forward(int32_t start, const TAccept& accept, int32_t& matchEnd)
    {
        for (int32_t p = start, want = FirstWant(); p < end_; want = Grow(want)) {
            const int32_t w = std::min(end_ - p, want);
            const int32_t size = int32_t(std::min<int64_t>(length_ - p, int64_t(w) + kContext));
            Load(p, size);
            // Bytes near the copy's end may belong to a sequence it cut: only matches within w are sure.
            const int32_t sure = p + size == length_ ? end_ : std::min(end_, p + w);
            for (size_t q = text_.find(pattern_); q != std::string_view::npos; q = text_.find(pattern_, q + 1)) {
                const int32_t ds = p + Bytes(q), de = p + Bytes(q + size_t(n_));
                if (de > end_)
                    continue;
                if (de > sure)
                    break;
                if (accept(ds, de)) {
                    matchEnd = de;
                    return ds;
                }
            }
            if (p + w >= end_)
                break;
            // A match covers at most n bytes; the next window begins at a character.
            const int32_t next = w - n_ + 1;
            p += int32_t(PageCharStart(TCodePage::Utf8, Raw(), size_t(std::max(0, next - kContext)), size_t(next),
                                       size_t(size)));
        }
        return -1;
    }

    // The nearest match ending at or before hi; -1 when none.
    int32_t Backward(int32_t hi, const TAccept& accept, int32_t& matchEnd)
    {
        for (int32_t want = FirstWant(); hi > 0; want = Grow(want)) {
            const int32_t low = std::max(0, hi - want);
            const int32_t from = std::max(0, low - kContext);
            Load(from, int32_t(std::min<int64_t>(length_, int64_t(hi) + kContext)) - from);
            const size_t top = Shown(size_t(hi - from));
            if (top >= size_t(n_)) {
                for (size_t q = text_.rfind(pattern_, top - size_t(n_)); q != std::string_view::npos;
                     q = q == 0 ? std::string_view::npos : text_.rfind(pattern_, q - 1)) {
                    const int32_t ds = from + Bytes(q), de = from + Bytes(q + size_t(n_));
                    if (ds < low)
                        break;
                    if (de <= hi && accept(ds, de)) {
                        matchEnd = de;
                        return ds;
                    }
                }
            }
            if (low == 0)
                break;
            hi = std::min(hi, low + n_ - 1);
        }
        return -1;
    }

private:
    // Bytes either side of a window that tell whether its edge bytes are part of a sequence.
    static constexpr int32_t kContext = 3;

    int32_t FirstWant() const { return int32_t(std::min<int64_t>(kWindow, std::max<int64_t>(kFirstWindow, 2 * int64_t(n_)))); }
    int32_t Grow(int32_t want) const { return int32_t(std::min<int64_t>(int64_t(kWindow) + n_, 2 * int64_t(want))); }
    void Load(int32_t p, int32_t size)
    {
        raw_.resize(size_t(size));
        cursor_.Copy(raw_.data(), p, size, map_);
        shown_.emplace(raw_);
        text_ = shown_->Changed() ? std::string_view(shown_->Text()) : std::string_view(raw_);
    }
    const unsigned char* Raw() const { return reinterpret_cast<const unsigned char*>(raw_.data()); }
    int32_t Bytes(size_t at) const { return int32_t(shown_->ToBytes(at)); }
    size_t Shown(size_t at) const { return shown_->ToShown(at); }

    TRowCursor& cursor_;
    int32_t length_, end_;
    const uint8_t* map_;
    std::string pattern_;
    int32_t n_;
    std::string raw_;
    std::optional<TShownUtf8> shown_;
    std::string_view text_;
};

} // namespace

int32_t SearchEdStream(TQuillopaneView* editor, TEdStream& stream, int32_t limit, TSkipTable& skipTable,
                       bool wholeWord, bool caseSensitive, bool backward, int32_t start,
                       std::string_view pattern, int32_t* matchEnd)
{
    const int32_t none = int32_t(int64_t(limit) + 1);
    TTextStore& store = editor->Store();
    const int32_t length = store.TextLength();
    const int32_t n = int32_t(std::min<size_t>(pattern.size(), INT32_MAX));
    if (n == 0 || length == 0 || limit < 0)
        return none;
    PrepareSkipTable(skipTable, pattern, caseSensitive);

    start = std::clamp(start, 0, length);
    TRowPosition at = store.RowAt(start);
    stream.SetNodePosition(at.Row, start - at.RowStart, at.RowStart);

    // Matches must end (exclusive) at or before end.
    const int32_t end = int32_t(std::min<int64_t>(int64_t(limit) + 1, length));
    const auto* pat = reinterpret_cast<const uint8_t*>(caseSensitive ? skipTable.Pattern.data()
                                                                     : skipTable.UpperPattern.data());
    const uint8_t* skip = caseSensitive ? (backward ? skipTable.Backward : skipTable.Forward)
                                        : (backward ? skipTable.UpperBackward : skipTable.UpperForward);
    const uint8_t* map = caseSensitive ? nullptr : UpperMap().Map;
    int32_t repeat = 1;
    if (!backward) {
        repeat = RepeatShift(pat, n, n - 1);
    } else {
        // Mirrored: the next occurrence of the first character after the start.
        repeat = n;
        for (int32_t i = 1; i < n; ++i)
            if (pat[i] == pat[0]) {
                repeat = i;
                break;
            }
    }

    TRowCursor cursor{at.Row, at.RowStart};
    TRowCursor words = cursor;
    auto acceptRange = [&](int32_t p, int32_t e) {
        if (!wholeWord)
            return true;
        if (p > 0 && IsWordChar(editor, words.At(p - 1)))
            return false;
        if (e - 1 >= limit || e >= length)
            return true;
        return !IsWordChar(editor, words.At(e));
    };
    auto accept = [&](int32_t p) { return acceptRange(p, p + n); };
    int32_t ignoredEnd = 0;
    int32_t& foundEnd = matchEnd ? *matchEnd : ignoredEnd;
    if (store.CodePage() == TCodePage::Utf8 && HasNonAscii(pattern)) {
        const TShownUtf8 shownPattern(pattern);
        std::string shown(shownPattern.Changed() ? shownPattern.Text() : std::string(pattern));
        TShownSearch search(cursor, length, end, map, caseSensitive ? std::move(shown) : UpperCaseAscii(shown));
        const int32_t found = backward ? search.Backward(std::min(start + 1, end), acceptRange, foundEnd)
                                       : search.Forward(start, acceptRange, foundEnd);
        return found < 0 ? none : found;
    }

    const int32_t span = int32_t(std::min<int64_t>(int64_t(kWindow) + n - 1, INT32_MAX));
    int32_t want = int32_t(std::min<int64_t>(span, std::max<int64_t>(kFirstWindow, 2 * int64_t(n))));
    auto grow = [&] { want = int32_t(std::min<int64_t>(span, 2 * int64_t(want))); };
    TWindow window;

    if (!backward) {
        int32_t p = start; // first candidate of the window
        while (int64_t(p) + n <= end) {
            const int32_t w = int32_t(std::min<int64_t>(end - p, want));
            char* data = window.Reserve(w);
            const auto* buf = reinterpret_cast<const uint8_t*>(data);
            cursor.Copy(data, p, w, map);
            for (int32_t q = 0; (q = ScanForward(buf, w, q, pat, n, skip, repeat)) >= 0; ++q) {
                if (accept(p + q)) {
                    foundEnd = p + q + n;
                    return p + q;
                }
            }
            p += w - n + 1;
            grow();
        }
    } else {
        int32_t top = int32_t(std::min<int64_t>(int64_t(start) - n + 1, int64_t(end) - n));
        while (top >= 0) {
            const int32_t low = std::max(0, top - (want - n));
            const int32_t w = top - low + n;
            char* data = window.Reserve(w);
            const auto* buf = reinterpret_cast<const uint8_t*>(data);
            cursor.Copy(data, low, w, map);
            for (int32_t q = top - low; (q = ScanBackward(buf, q, pat, n, skip, repeat)) >= 0; --q) {
                if (accept(low + q)) {
                    foundEnd = low + q + n;
                    return low + q;
                }
            }
            top = low - 1;
            grow();
        }
    }
    return none;
}
