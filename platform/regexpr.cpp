// Compiles a pattern with PCRE2 and searches a subject with it, match after match. The constructor
// sets up the compiled code, the match data and the limits, which TPcre owns. Exec stores the
// subject and settles where to start, ExecNext goes on behind the last match, and both end in Run,
// which records the outcome and the group positions that MatchPos, MatchLen and Match read. A new
// search overwrites those positions, so they have to be taken before the next call.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "regexpr.h"
#include "codepage.h"
#include <QChar>
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>
#include <pcre2.h>

ERegExpr::ERegExpr(const std::string& message, size_t offset)
    : Exception(message + " (at offset " + std::to_string(offset) + ")"), reason_(message), offset_(offset)
{
}

struct TRegExpr::TPcre {
    pcre2_code* Code = nullptr;
    pcre2_match_data* Data = nullptr;
    pcre2_match_context* Context = nullptr;
    pcre2_jit_stack* JitStack = nullptr;
    // Runs also when the constructor of TRegExpr throws, since pcre_ is complete by then; the
    // handles not yet made are null, which PCRE2's free functions accept.
    ~TPcre()
    {
        pcre2_jit_stack_free(JitStack);
        pcre2_match_context_free(Context);
        pcre2_match_data_free(Data);
        pcre2_code_free(Code);
    }
};

namespace {

std::string ErrorMessage(int code)
{
    PCRE2_UCHAR buffer[256];
    const int n = pcre2_get_error_message(code, buffer, sizeof buffer);
    return n < 0 ? "error " + std::to_string(code) : std::string(reinterpret_cast<const char*>(buffer), size_t(n));
}

uint32_t CompileFlags(const TRegExprOptions& o)
{
    uint32_t flags = 0;
    // Without PCRE2_MATCH_INVALID_UTF a subject with a broken sequence would end the match with an
    // error instead of being searched around it.
    if (o.Utf)
        flags |= PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    if (o.Utf && o.Ucp)
        flags |= PCRE2_UCP;
    if (o.Caseless)
        flags |= PCRE2_CASELESS;
    if (o.Ungreedy)
        flags |= PCRE2_UNGREEDY;
    if (o.DotAll)
        flags |= PCRE2_DOTALL;
    if (o.Multiline)
        flags |= PCRE2_MULTILINE;
    if (o.Literal)
        flags |= PCRE2_LITERAL;
    return flags;
}

// PCRE2's character tables with the letter pairs of an 8-bit page in its lower-case and case-flip tables.
const uint8_t* PageCaseTables(TCodePage page)
{
    // Built once, at the first call, and kept until the program ends: PCRE2 stores the pointer in
    // the compiled code and does not copy the tables. Entry 0 stays empty.
    static const std::array<std::vector<uint8_t>, kCodePageCount> tables = [] {
        std::array<std::vector<uint8_t>, kCodePageCount> all;
        constexpr size_t kLength = 1088, kLower = 0, kFlip = 256;
        const uint8_t* made = pcre2_maketables(nullptr);
        for (size_t p = 1; p < kCodePageCount; ++p) {
            std::vector<uint8_t> t(made, made + kLength);
            for (unsigned b = 0x80; b < 0x100; ++b) {
                const char32_t c = PageToUnicode(TCodePage(p), static_cast<unsigned char>(b));
                const char32_t lower = QChar::toLower(c), upper = QChar::toUpper(c);
                const int lowerByte = UnicodeToPage(TCodePage(p), lower), upperByte = UnicodeToPage(TCodePage(p), upper);
                // A capital leads to its small letter in both tables, a small letter to its
                // capital in the flip table alone. With Ä at C4 and ä at E4, lower[C4] and
                // flip[C4] become E4, and flip[E4] becomes C4. A letter whose partner has no byte
                // from 80 up is left as it was.
                if (lower != c && lowerByte >= 0x80) {
                    t[kLower + b] = uint8_t(lowerByte);
                    t[kFlip + b] = uint8_t(lowerByte);
                } else if (upper != c && upperByte >= 0x80) {
                    t[kFlip + b] = uint8_t(upperByte);
                }
            }
            all[p] = std::move(t);
        }
        pcre2_maketables_free(nullptr, made);
        return all;
    }();
    return tables[size_t(page)].data();
}

} // namespace

TRegExpr::TRegExpr(std::string_view pattern, const TRegExprOptions& options)
    : pcre_(std::make_unique<TPcre>()), utf_(options.Utf)
{
    pcre2_compile_context* compile = pcre2_compile_context_create(nullptr);
    // Set here so that ^, $ and the dot do not depend on the newline PCRE2 was built with.
    pcre2_set_newline(compile, PCRE2_NEWLINE_LF);
    if (!options.Utf && IsEightBit(options.CasePage))
        pcre2_set_character_tables(compile, PageCaseTables(options.CasePage));
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre_->Code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), CompileFlags(options),
                                &error, &offset, compile);
    pcre2_compile_context_free(compile);
    if (!pcre_->Code)
        throw ERegExpr(ErrorMessage(error), size_t(offset));
    // Without JIT (a platform without it, or out of executable memory) the interpreter does the same work.
    pcre2_jit_compile(pcre_->Code, PCRE2_JIT_COMPLETE);
    uint32_t captures = 0;
    pcre2_pattern_info(pcre_->Code, PCRE2_INFO_CAPTURECOUNT, &captures);
    groupCount_ = int(captures);
    pcre_->Data = pcre2_match_data_create_from_pattern(pcre_->Code, nullptr);
    pcre_->Context = pcre2_match_context_create(nullptr);
    if (!pcre_->Data || !pcre_->Context)
        throw ERegExpr(ErrorMessage(PCRE2_ERROR_NOMEMORY), 0);
    // These bound the work of a pattern that backtracks heavily; passing a limit makes pcre2_match
    // return an error, which Run shows as limitHit_.
    pcre2_set_match_limit(pcre_->Context, options.MatchLimit);
    pcre2_set_depth_limit(pcre_->Context, options.DepthLimit);
    // The interpreter's frames come from the heap: a bound of its own, in KiB.
    pcre2_set_heap_limit(pcre_->Context, 256 * 1024);
    // The maximum must not lie below the starting size, so a JitStackSize of 1000 still gives
    // 32768. If no stack can be made, JIT code runs on its small default one.
    pcre_->JitStack = pcre2_jit_stack_create(32 * 1024, std::max<size_t>(options.JitStackSize, 32 * 1024), nullptr);
    if (pcre_->JitStack)
        pcre2_jit_stack_assign(pcre_->Context, nullptr, pcre_->JitStack);
}

TRegExpr::~TRegExpr() = default;

bool TRegExpr::Exec(std::string_view subject, size_t from)
{
    subject_ = subject;
    // Inside a sequence: at its end, so that not even an empty match splits it.
    if (utf_ && from > 0 && from < subject.size() && IsUtf8Continuation(static_cast<unsigned char>(subject[from]))) {
        const auto* p = reinterpret_cast<const unsigned char*>(subject.data());
        // Looks back three bytes at most, as far as a lead byte can lie before a continuation
        // byte. With a two-byte character at 0 and from at 1, lead 0 and length 2 move from to 2.
        // A stray continuation byte, which no sequence reaches, leaves from alone.
        for (size_t lead = from; lead-- > 0 && from - lead < 4;) {
            if (IsUtf8Continuation(p[lead]))
                continue;
            const size_t length = size_t(Utf8SequenceLength(p + lead, subject.size() - lead));
            if (lead + length > from)
                from = lead + length;
            break;
        }
    }
    return Run(from);
}

bool TRegExpr::ExecNext()
{
    if (!matched_)
        return false;
    size_t from = size_t(starts_[0]) + lengths_[0];
    // After an empty match the search moves on by one character, or it would find the same match
    // forever: x* over "ab" matches at 0, 1 and 2, and then the end of the subject stops it.
    if (lengths_[0] == 0) {
        if (from >= subject_.size()) {
            matched_ = false;
            limitHit_ = false;
            return false;
        }
        from += utf_ ? size_t(Utf8SequenceLength(reinterpret_cast<const unsigned char*>(subject_.data()) + from,
                                                 subject_.size() - from))
                     : 1;
    }
    return Run(from);
}

bool TRegExpr::Run(size_t from)
{
    matched_ = false;
    limitHit_ = false;
    lastGroup_ = 0;
    // A start equal to the size is allowed, since an empty match may lie at the end. One beyond is
    // simply no match; PCRE2 would call it an error, and limitHit_ would be set.
    if (from > subject_.size())
        return false;
    // An empty subject has no address of its own; PCRE2 wants one.
    const char* data = subject_.data() ? subject_.data() : "";
    const int rc = pcre2_match(pcre_->Code, reinterpret_cast<PCRE2_SPTR>(data), subject_.size(), from, 0,
                               pcre_->Data, pcre_->Context);
    if (rc < 0) {
        // Set for every error other than a plain miss, not for the limits alone.
        limitHit_ = rc != PCRE2_ERROR_NOMATCH;
        return false;
    }
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(pcre_->Data);
    const uint32_t pairs = pcre2_get_ovector_count(pcre_->Data);
    // rc is the highest group set plus one, or 0 when the match data had too few pairs, in which
    // case all of them are filled. For (a)|(b) over "a" rc is 2, so lastGroup_ is 1.
    const int set = rc == 0 ? int(pairs) : rc;
    lastGroup_ = std::min(set - 1, kMaxGroups);
    for (int n = 0; n <= kMaxGroups; ++n) {
        starts_[n] = -1;
        lengths_[n] = 0;
        // The test against lastGroup_ comes first and keeps the read inside the pairs that were
        // filled. Lower groups can be unset too: (a)|(b) over "b" leaves group 1 at -1.
        if (n > lastGroup_ || ovector[2 * n] == PCRE2_UNSET)
            continue;
        // \K can leave a start behind its end; the match is then the empty one at its end.
        const size_t end = ovector[2 * n + 1];
        const size_t start = std::min(size_t(ovector[2 * n]), end);
        starts_[n] = ptrdiff_t(start);
        lengths_[n] = end - start;
    }
    matched_ = true;
    return true;
}

ptrdiff_t TRegExpr::MatchPos(int n) const
{
    // Gives -1 alike for no match, a number out of range and a group that took no part; MatchLen
    // and Match rely on this before they use lengths_.
    return matched_ && n >= 0 && n <= lastGroup_ ? starts_[n] : -1;
}

size_t TRegExpr::MatchLen(int n) const { return MatchPos(n) < 0 ? 0 : lengths_[n]; }

std::string_view TRegExpr::Match(int n) const
{
    const ptrdiff_t at = MatchPos(n);
    // A group that matched nothing and one that took no part both come out empty; MatchPos tells
    // them apart.
    return at < 0 ? std::string_view() : subject_.substr(size_t(at), lengths_[n]);
}
