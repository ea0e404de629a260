/*
 * Replaces many patterns in one scan of a text. Add threads each pattern, its ASCII letters
 * folded, through a byte trie; Apply walks the text by characters, asks MatchAt for the winner at
 * a position and copies the text between matches in blocks. The trie narrows the candidates by
 * folded bytes only, so MatchAt still checks case and character boundaries. A pattern's index is
 * also its priority, the lowest winning.
 */
#include "one_pass_replacer.h"
#include "platform/codepage.h"
#include "platform/strutil.h"
#include <algorithm>
#include <cstring>

namespace {

inline unsigned char Fold(char c) { return static_cast<unsigned char>(LowCaseChar(c)); }

inline size_t CharLength(std::string_view text, size_t pos)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + pos;
    return *p < 0x80 ? 1 : size_t(Utf8SequenceLength(p, text.size() - pos));
}

// Whether end is where a character of the text begins, counting characters from pos.
bool EndsOnBoundary(std::string_view text, size_t pos, size_t end)
{
    // A character that straddles end carries pos past it: with a two-byte character at 0 and end
    // 1, pos becomes 2 and the answer is false.
    while (pos < end)
        pos += CharLength(text, pos);
    return pos == end;
}

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Fold(x) == Fold(y); });
}

} // namespace

// Node 0 is the root. No edge leads back to it, so Child can return 0 for "no child".
TOnePassReplacer::TOnePassReplacer() : nodes_(1) {}

int TOnePassReplacer::Child(int node, unsigned char c) const
{
    if (node == 0)
        return rootNext_[c];
    for (const auto& [byte, next] : nodes_[size_t(node)].Next)
        if (byte == c)
            return next;
    return 0;
}

void TOnePassReplacer::Add(std::string_view pattern, std::string_view replacement, bool ignoreCase)
{
    if (pattern.empty())
        return;
    int node = 0;
    for (char ch : pattern) {
        const unsigned char c = Fold(ch);
        int next = Child(node, c);
        if (next == 0) {
            next = int(nodes_.size());
            nodes_.emplace_back();
            if (node == 0)
                rootNext_[c] = next;
            else
                nodes_[size_t(node)].Next.emplace_back(c, next);
        }
        node = next;
    }
    nodes_[size_t(node)].Ends.push_back(int(patterns_.size()));
    patterns_.push_back({std::string(pattern), std::string(replacement), ignoreCase});
}

int TOnePassReplacer::MatchAt(std::string_view text, size_t pos) const
{
    int best = -1;
    int node = 0;
    for (size_t i = pos; i < text.size(); ++i) {
        node = Child(node, Fold(text[i]));
        if (node == 0)
            break;
        for (int e : nodes_[size_t(node)].Ends) {
            // Ends is ascending, so nothing from e on can beat best. With "abc" added as 0 and
            // "ab" as 1, the text "abc" gives 1 first, then 0.
            if (best >= 0 && e > best)
                break;
            const TPattern& p = patterns_[size_t(e)];
            const std::string_view found = text.substr(pos, i + 1 - pos);
            // "Ab" and "ab" share a node, so a case-sensitive pattern is compared by its own bytes
            // here.
            const bool same = p.IgnoreCase ? SameIgnoringCase(found, p.Text) : found == p.Text;
            if (same && EndsOnBoundary(text, pos, i + 1)) {
                best = e;
                break;
            }
        }
    }
    return best;
}

std::string TOnePassReplacer::Apply(std::string_view text) const
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    size_t copied = 0; // text before this is in out
    size_t pos = 0;
    while (pos < text.size()) {
        if (rootNext_[Fold(text[pos])] == 0) {
            pos += CharLength(text, pos);
            continue;
        }
        const int match = MatchAt(text, pos);
        if (match < 0) {
            pos += CharLength(text, pos);
            continue;
        }
        const TPattern& p = patterns_[size_t(match)];
        out.append(text.substr(copied, pos - copied));
        out += p.Replacement;
        // A match has as many bytes as its pattern, and Add lets no empty one in, so pos moves
        // forward.
        pos += p.Text.size();
        copied = pos;
    }
    out.append(text.substr(copied));
    return out;
}
