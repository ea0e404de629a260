/*
 * Finds line breaks in bytes, writes LF text out in another form, and edits bytes of mixed breaks
 * by positions in their LF text. For the edit, SpliceKeepingLineBreaks moves one TLfCursor over
 * the original bytes: it counts positions as the LF text would while passing on the bytes as they
 * stand. The new text of each splice goes through WithLineBreaks. The cursor moves forward only,
 * so the splices have to come in rising order.
 */
#include "platform/line_breaks.h"
#include <algorithm>
#include <cstring>

TLineBreak FirstLineBreak(std::string_view bytes)
{
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    // A break in the last byte is given '\0' as its follower, so a closing CR counts as a lone CR.
    for (; p < end; ++p)
        if (*p == '\r' || *p == '\n')
            return LineBreakAt(*p, p + 1 < end ? p[1] : '\0');
    return TLineBreak::None;
}

std::string_view LineBreakBytes(TLineBreak form)
{
    switch (form) {
    case TLineBreak::CRLF:
        return "\r\n";
    case TLineBreak::CR:
        return "\r";
    case TLineBreak::LFCR:
        return "\n\r";
    default:
        return "\n";
    }
}

std::string WithLineBreaks(std::string_view lfText, TLineBreak form)
{
    const std::string_view bytes = LineBreakBytes(form);
    if (bytes == "\n")
        return std::string(lfText);
    if (bytes == "\r") {
        std::string out(lfText);
        for (char& c : out)
            if (c == '\n')
                c = '\r';
        return out;
    }
    std::string out;
    out.reserve(lfText.size() + lfText.size() / 32);
    // The tail behind the last LF is copied too, and from = to + 1 then ends the loop: "a\nb" as
    // CR LF appends "a", the break, "b", and leaves from at 4, past the size of 3.
    for (size_t from = 0; from < lfText.size();) {
        const void* at = std::memchr(lfText.data() + from, '\n', lfText.size() - from);
        const size_t to = at ? size_t(static_cast<const char*>(at) - lfText.data()) : lfText.size();
        out.append(lfText.data() + from, to - from);
        if (at)
            out.append(bytes);
        from = to + 1;
    }
    return out;
}

namespace {

// Walks bytes by the characters of their LF text: a plain byte is one, a line break of one or two bytes too.
class TLfCursor {
public:
    explicit TLfCursor(std::string_view bytes) : bytes_(bytes) {}
    // Moves on until the LF text's position is target (or the bytes end), handing each stretch passed to put.
    template <class Put>
    void MoveTo(size_t target, Put put)
    {
        while (lf_ < target && at_ < bytes_.size()) {
            size_t run = 0;
            // Bounded by the target as well as by the bytes left, so that a plain stretch never
            // runs past the position asked for.
            const size_t limit = std::min(target - lf_, bytes_.size() - at_);
            while (run < limit && bytes_[at_ + run] != '\r' && bytes_[at_ + run] != '\n')
                ++run;
            if (run == 0) {
                const char c = bytes_[at_];
                // Two different break bytes pair up, two equal ones do not: "\r\n" adds one to lf_
                // and two to at_, while "\n\n" is passed as two breaks.
                run = at_ + 1 < bytes_.size() && (bytes_[at_ + 1] == '\r' || bytes_[at_ + 1] == '\n') &&
                              bytes_[at_ + 1] != c
                          ? 2
                          : 1;
                lf_ += 1;
            } else {
                lf_ += run;
            }
            put(bytes_.substr(at_, run));
            at_ += run;
        }
    }
    size_t Position() const { return lf_; }
    std::string_view Rest() const { return bytes_.substr(at_); }

private:
    std::string_view bytes_;
    size_t at_ = 0;
    size_t lf_ = 0;
};

} // namespace

std::string SpliceKeepingLineBreaks(std::string_view bytes, const std::vector<TTextSplice>& splices, TLineBreak form)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 64);
    TLfCursor cursor(bytes);
    const auto keep = [&out](std::string_view piece) { out.append(piece); };
    const auto drop = [](std::string_view) {};
    for (const TTextSplice& s : splices) {
        cursor.MoveTo(s.At, keep);
        // The bytes ended before this splice, and later ones lie further on still. A splice
        // exactly at the end passes the test and is appended.
        if (cursor.Position() < s.At)
            break;
        cursor.MoveTo(s.At + s.Length, drop);
        out += WithLineBreaks(s.Text, form);
    }
    out.append(cursor.Rest());
    return out;
}
