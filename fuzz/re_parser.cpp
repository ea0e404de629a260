// Compiles a random pattern and runs it, and the plain search, over a small text.
// Input: the pattern, then a NUL and the text (a fixed text when there is no NUL).
#include "editor/core/text/ed_stream.h"
#include "editor/core/text/plain_store_view.h"
#include "editor/core/search/re_parser.h"
#include "editor/core/search/search_ed_stream.h"
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Aborts in every build, since it does not depend on NDEBUG as assert does.
void Check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t nul = input.find('\0');
    // Without a NUL, nul is npos and the whole input becomes the pattern.
    std::string pattern = input.substr(0, nul);
    std::string text = nul == std::string::npos ? std::string("ab\rcab aab\r\rbca x") : input.substr(nul + 1, 300);

    TPlainStoreView view;
    view.SetRawText(text);
    const int32_t len = view.Store().TextLength();

    TREParser re;
    // Bounds the backtracking, so a costly pattern ends in reBacktrackLimit, accepted below as a
    // failed match.
    re.SetStepLimit(200000, 0);
    if (re.Compile(pattern)) {
        Check(re.LastError() == reNoError && re.SubExprCount() <= TREParser::kMaxSubExpressions);
        for (int32_t from : {0, len / 2, len}) {
            for (bool forward : {true, false}) {
                // A match leaves the stream at its end, so each try needs a fresh one.
                auto stream = CreateEdStreamAt(&view, from);
                if (!re.MatchStream(stream.get(), forward)) {
                    Check(re.LastError() == reNoError || re.LastError() == reBacktrackLimit);
                    continue;
                }
                Check(re.MatchStart() >= 0 && re.MatchStart() <= re.MatchEnd() && re.MatchEnd() <= len);
                Check(stream->GetPosition() == re.MatchEnd());
                for (int g = 1; g <= re.SubExprCount(); ++g) {
                    int32_t s = re.SubExprStart(g), e = re.SubExprEnd(g);
                    // A group that took no part has both ends negative; one end alone is an error.
                    Check((s < 0 && e < 0) || (0 <= s && s <= e && e <= len));
                }
                // The doubled backslashes leave the escapes for ExpandReplacement to read.
                std::string expanded = ExpandReplacement(re, "<%0%1%2%9%10\\n\\x4\\101>");
                Check(expanded.size() < 64 + size_t(len) * 4);
            }
        }
    } else {
        // The error position counts from 1 and may be one past the end: 1 to 4 for a three-byte
        // pattern.
        Check(re.LastError() != reNoError && re.LastErrorPos() >= 1 && size_t(re.LastErrorPos()) <= pattern.size() + 1);
    }

    // This search runs even when the pattern did not compile.
    TSkipTable table;
    for (bool backward : {false, true}) {
        auto stream = CreateEdStreamAt(&view, 0);
        int32_t at = SearchEdStream(&view, *stream, len - 1, table, backward, backward, backward,
                                    backward ? len : 0, pattern);
        // A result of len means not found; otherwise the whole pattern must fit, so 3 bytes in 10
        // start at 7 at the latest.
        Check(at == len || (at >= 0 && at + int32_t(pattern.size()) <= len));
    }
    return 0;
}
