// The editor's own regular expressions: a compiler to a node program and a backtracking matcher over a TEdStream.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TEdStream;

// Message ids of the engine's errors; reNoError when the last operation went well.
enum TREErrorId : int {
    reNoError = 4246,
    reInvalidParameter,
    reTooManySubExpressions,
    reUnmatchedParenthesis,
    reInvalidRepeat,
    reNestedRepeat,
    reInvalidRange,
    reUnmatchedBracket,
    reHexDigitExpected,
    reUnexpectedEnd,
    reQuoteExpected,
    reInternalError,
    reIndexRangeError,
    reExpressionTooBig,
    reBacktrackLimit,
};

// The fixed English text of an error id ("" for reNoError).
const char* REErrorMessage(int id);

class TREParser {
public:
    static constexpr int kMatchSlots = 256;
    static constexpr int kMaxSubExpressions = 9;
    // Program offsets are 16 bits wide.
    static constexpr int32_t kMaxProgramSize = 65535;
    // Backtracking entries the matcher may hold at once.
    static constexpr size_t kMaxBacktrackEntries = size_t(1) << 22;

    TREParser();
    TREParser(const TREParser&) = delete;
    TREParser& operator=(const TREParser&) = delete;

    // True when the pattern compiled (at once when it equals the last one compiled). An invalid
    // pattern gives false, forgets the last program and leaves the error readable.
    bool Compile(std::string_view pattern);

    // Tries the program at the stream's position and then one character on (forward, up to the
    // text end) or back (to the text start) until it matches. On a match the record holds its
    // positions and the stream stands after it. False for no match, and also for an error
    // (LastError() then tells which: no program or stream, or the backtracking bound).
    bool MatchStream(TEdStream* stream, bool forward);

    // Slot i of the match record: slot 0 the match start, slot MatchEndIndex() its end;
    // -1 for unused slots. A CR that a leading "^" passed over is not part of the match.
    // EQuillopane "Index range error" for i outside 0..255.
    int32_t GetMatchPos(int i) const;
    int MatchEndIndex() const { return endIndex_; }
    int32_t MatchStart() const { return record_[0]; }
    int32_t MatchEnd() const { return record_[size_t(endIndex_)]; }

    // Sub-expressions 1..SubExprCount() of the last match; -1 for one that took no part.
    int SubExprCount() const { return groupCount_; }
    int32_t SubExprStart(int n) const;
    int32_t SubExprEnd(int n) const;
    // The text of sub-expression n (0 = the whole match), read through the editor of the stream
    // last searched, which must still exist; "" when it took no part.
    std::string SubExprText(int n) const;

    int LastError() const { return errorId_; }
    std::string LastErrorMessage() const { return REErrorMessage(errorId_); }
    // 1-based pattern position of a compile error (the length + 1 when the pattern ran out).
    int LastErrorPos() const { return errorPos_; }
    const std::string& Pattern() const { return pattern_; }

    // Steps (nodes run, characters tried by repeats) a whole search may take: base plus a
    // share per character of text. A search that needs more ends with reBacktrackLimit.
    void SetStepLimit(int64_t base, int64_t perCharacter);

private:
    // One entry of the backtracking stack: a choice to resume, or a value to restore on the way back.
    struct TFrame {
        int32_t Kind;
        int32_t Node;
        int32_t Pos;
        int32_t Value;
    };

    bool Run(int32_t candidate);
    bool Backtrack(int32_t& scan, int32_t& pos);
    bool StarTry(int32_t node, int32_t start, int32_t count, int32_t& scan, int32_t& pos);
    int32_t CountRun(int32_t atom, int32_t pos);
    void ClearRecord();
    int32_t NextNode(int32_t p) const;
    char CharAt(int32_t p);
    void Record(int32_t p);
    void Push(int32_t kind, int32_t node, int32_t pos, int32_t value);
    void PushUndo(int32_t kind, int32_t node, int32_t value);
    int32_t FindForward(int32_t from, char c);
    int32_t FindBackward(int32_t from, char c);

    std::string pattern_;      // as last compiled successfully
    std::vector<uint8_t> program_;
    int32_t programSize_ = 1;  // the signature alone: nothing compiled
    int groupCount_ = 0;
    int counterCount_ = 0;
    int firstChar_ = -1;       // every match starts with this character, when known

    std::vector<int32_t> record_;
    int endIndex_ = 0;
    int32_t groupStart_[kMaxSubExpressions + 1] = {};
    int32_t groupEnd_[kMaxSubExpressions + 1] = {};
    std::vector<int32_t> counters_;
    int32_t startPos_ = 0;

    int errorId_ = reNoError;
    int errorPos_ = 0;

    TEdStream* stream_ = nullptr;
    int32_t length_ = 0;
    std::vector<TFrame> stack_;
    size_t choices_ = 0;
    int32_t firstRecord_ = -1;
    int64_t steps_ = 0;
    int64_t stepLimit_ = 0;
    int64_t stepBase_ = 20'000'000;
    int64_t stepPerChar_ = 10;
};

// Expands a replacement for the last match: "%%" is "%", "%" and a decimal number the text of that
// sub-expression (nothing for numbers beyond the match's), "%" and another character that
// character; "\\" "\", "\" and up to three octal digits that character (256 or more ends the text),
// "\b" BS, "\f" FF, "\n" CR, "\r" LF, "\s" blank, "\t" TAB, "\x" and one or two hexadecimal digits
// that character ("\x" alone ends the text), "\" and another character that character; a lone "%"
// or "\" at the end stays.
std::string ExpandReplacement(const TREParser& parser, std::string_view replacement);
