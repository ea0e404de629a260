// Regular expressions of the program's tools (searches, the code browser, page readers): PCRE2, 8-bit, JIT.
#pragma once
#include "codepage.h"
#include "exceptions.h"
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// A pattern that does not compile: PCRE2's own message and the byte offset in the pattern where it stopped.
class ERegExpr : public Exception {
public:
    ERegExpr(const std::string& message, size_t offset);
    const std::string& Reason() const { return reason_; }
    size_t Offset() const { return offset_; }

private:
    std::string reason_;
    size_t offset_;
};

struct TRegExprOptions {
    // UTF-8: a character is one valid sequence; a byte outside one never matches and is stepped over alone.
    bool Utf = true;
    bool Ucp = false;       // \w, \d, [[:alpha:]] and kin by Unicode properties
    bool Caseless = false;  // modifier i
    bool Ungreedy = false;  // quantifiers lazy unless followed by "?"
    bool DotAll = false;    // modifier s
    bool Multiline = false; // modifier m: ^ and $ at every LF
    bool Literal = false;   // the pattern is plain text
    // Without Utf: a byte is a character of this 8-bit page, and Caseless folds its letters too ("\xC9" and
    // "\xE9" in Windows-1252); UTF-8 here folds ASCII letters only.
    TCodePage CasePage = TCodePage::Utf8;
    // Work one match attempt may do; a match that needs more fails and LimitHit says so.
    uint32_t MatchLimit = 10'000'000;
    uint32_t DepthLimit = 100'000;
    size_t JitStackSize = size_t(4) << 20;
};

// Compiled once; Exec and ExecNext search one subject, which the caller keeps alive while the matches are
// read. Positions are 0-based byte offsets into the subject. Not for use by two threads at once.
class TRegExpr {
public:
    static constexpr int kMaxGroups = 14;

    // Raises ERegExpr.
    explicit TRegExpr(std::string_view pattern, const TRegExprOptions& options = {});
    ~TRegExpr();
    TRegExpr(const TRegExpr&) = delete;
    TRegExpr& operator=(const TRegExpr&) = delete;

    // The first match at or after from (in UTF mode a from inside a sequence starts at the next one).
    bool Exec(std::string_view subject, size_t from = 0);
    // The next match behind the last one; after an empty match one character further.
    bool ExecNext();

    // The highest group that took part in the last match (0 when only the whole match did); never above
    // kMaxGroups.
    int SubExprMatchCount() const { return lastGroup_; }
    // Group n (0 the whole match, up to kMaxGroups): its position, or -1 when it took no part.
    ptrdiff_t MatchPos(int n = 0) const;
    size_t MatchLen(int n = 0) const;
    std::string_view Match(int n = 0) const;

    // The last Exec or ExecNext failed on a match or depth limit rather than for want of a match.
    bool LimitHit() const { return limitHit_; }
    // Capture groups the pattern has.
    int GroupCount() const { return groupCount_; }
    bool Utf() const { return utf_; }

private:
    bool Run(size_t from);

    struct TPcre;
    std::unique_ptr<TPcre> pcre_;
    std::string_view subject_;
    bool matched_ = false;
    bool limitHit_ = false;
    bool utf_ = true;
    int lastGroup_ = 0;
    int groupCount_ = 0;
    ptrdiff_t starts_[kMaxGroups + 1] = {};
    size_t lengths_[kMaxGroups + 1] = {};
};
