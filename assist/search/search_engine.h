// Finding a text or an expression in one LF text, recording its matches, and the replacements of a group.
#pragma once
#include "assist/search/byte_scan.h"
#include "assist/search/match_groups.h"
#include "platform/codepage.h"
#include "platform/line_breaks.h"
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TRegExpr;

// One run's settings, read from the dialog at its start.
struct TSearchSettings {
    std::string Pattern;
    std::string ReplaceText;
    std::vector<std::string> Masks; // the file filter split at ";"
    bool CaseSensitive = false;
    bool WholeWords = false;
    bool RegEx = false;
    bool RegExReplace = false;
    bool Ungreedy = false;
    bool SingleLine = false;
    bool MultiLine = false;
    bool UnixLineBreaks = false; // LF, else CR LF, for a rewritten file that had no line break
    bool Replacing = false;
    bool Confirm = false;
    // 1-based; 0 searches from the beginning. The stop offset, while active, is the last position a match
    // may begin at.
    int64_t StartOffset = 0;
    int64_t StopOffset = 0;
    bool StopActive = false;
};

struct TSearchCounters {
    int64_t FilesSearched = 0;
    int64_t MatchesFound = 0;
    int64_t MatchesReplaced = 0; // handed to replacement
    int64_t FoldersLeftOut = 0;  // version-control folders a folder run did not enter
};

// Why the search of a text ended.
enum class TTextEnd { Done, Cancelled, MatchCap, LimitHit };

// A run keeps at most this many matches: an expression that matches the empty text finds one per byte.
constexpr int64_t kMaxRunMatches = 1'000'000;
// Characters of the line a match's row shows on either side of its start.
constexpr size_t kLineContext = 200;

// The pattern compiled once for a run; searches any number of texts, one at a time.
class TTextSearcher {
public:
    // Raises ERegExpr for an expression that does not compile.
    explicit TTextSearcher(const TSearchSettings& settings);
    ~TTextSearcher();
    TTextSearcher(const TTextSearcher&) = delete;
    TTextSearcher& operator=(const TTextSearcher&) = delete;

    // Adds the matches of text (LF line breaks) to group, counting them in counters; with offsets the
    // settings' start and stop offsets apply. Looks at cancel between matches. At MatchCap() counted
    // matches it ends with MatchCap. The text's bytes are in page: the pattern matches what it shows.
    TTextEnd Search(std::string_view text, TMatchGroupCollectionItem& group, TSearchCounters& counters,
                    bool offsets = true, const std::atomic<bool>* cancel = nullptr, TCodePage page = TCodePage::Utf8);

    const TSearchSettings& Settings() const { return settings_; }
    // False when every code page finds the same matches (an ASCII text searched with case), so that a
    // text's page need not be worked out.
    bool PageMatters() const;
    // The start and stop offsets of the texts searched from now on.
    void SetRange(int64_t start, int64_t stop, bool stopActive);
    // The number of matches a run may hold (kMaxRunMatches unless a test wants fewer).
    void SetMatchCap(int64_t cap) { matchCap_ = cap; }
    int64_t MatchCap() const { return matchCap_; }

private:
    class TRecorder;
    // The pattern as one code page's bytes, compiled when a text in that page is first searched.
    struct TCompiled {
        bool Ready = false;
        bool Impossible = false; // the page lacks a character of a plain pattern: nothing matches
        std::string Pattern;
        std::unique_ptr<TRegExpr> Regex; // the expression, or the case-folding plain search
        TByteFinder Finder;              // the plain search with case
    };
    TCompiled& CompiledFor(TCodePage page);
    TTextEnd Run(const TCompiled& compiled, std::string_view text, size_t from, size_t stop, TRecorder& recorder,
                 const std::atomic<bool>* cancel);
    TTextEnd PlainSearch(const TCompiled& compiled, std::string_view text, size_t from, size_t stop,
                         TRecorder& recorder, const std::atomic<bool>* cancel);
    TTextEnd RegexSearch(TRegExpr& re, std::string_view text, size_t from, size_t stop, TRecorder& recorder,
                         const std::atomic<bool>* cancel);
    bool WholeWordAt(std::string_view text, size_t at, size_t length) const;

    TSearchSettings settings_;
    int64_t matchCap_ = kMaxRunMatches;
    TCompiled compiled_[kCodePageCount]; // by TCodePage
};

// What a group's matches are in a text that may have changed since they were found there.
enum class TRecheck {
    Same,    // each match stands where it was found, and is still a match of the search there
    Moved,   // the text changed, but its matches are the same texts in the same order, elsewhere
    Changed, // they are not what the group holds: nothing may be replaced from it
};
// Searches text again with the group's search (searcher, its offsets left aside) so that a replacement
// never writes where the group's offsets alone say: a word grown around a whole-word match, a look-behind
// context changed, a line inserted above, a text cut short. fresh gets the matches to replace, found now
// (Same: those of the group; Moved: the new places), with their sub-matches as they are now.
TRecheck RecheckGroup(TTextSearcher& searcher, const TMatchGroupCollectionItem& group, std::string_view text,
                      TCodePage page, TMatchGroupCollectionItem& fresh);

// The replace text with its pieces expanded for one match ("\n", "\t", "\\", "\$", "\N" and "$N" for
// sub-match N or the whole match for 0; "\R", "\N", "\T" give the letter).
std::string ExpandReplacePattern(std::string_view replace, const TMatchCollectionItem& match);
// The replacement of a match: expanded when both expression boxes were on for the run, else as typed.
std::string GetReplaceText(const TSearchSettings& settings, const TMatchCollectionItem& match);
// How a text's bytes are written: its code page, and whether a character the page lacks may be its
// character reference (HTML and PHP files).
struct TTextPage {
    TCodePage Page = TCodePage::Utf8;
    bool References = false;
};
// The replacement of a match in the bytes of page: the replace text is written in the page before it is
// expanded, so that sub-matches go in as the bytes they are; nullopt when the page cannot hold it.
std::optional<std::string> GetReplaceBytes(const TSearchSettings& settings, const TMatchCollectionItem& match,
                                           const TTextPage& page);
// The page of a file's bytes, as an editor loading them decides it; HTML and PHP files by their names.
TTextPage FilePageOf(const std::string& fileName, std::string_view bytes);
// The group's matches replaced in text, the text the group was found in: a match whose text is no longer
// at its place stays. Counts each match handed to replacement. True when one was replaced; out is then
// the new text, and counters count the matches replaced. The replacements are written in the text's page;
// a replacement the page cannot hold leaves the text as it was (false, with missing set when given). splices,
// when given, gets each stretch replaced with what took its place.
bool ApplyReplacements(const TSearchSettings& settings, const TMatchGroupCollectionItem& group, std::string_view text,
                       std::string& out, TSearchCounters& counters, const TTextPage& page = {},
                       bool* missing = nullptr, std::vector<TTextSplice>* splices = nullptr);
