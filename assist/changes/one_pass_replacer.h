// Many patterns replaced in one left-to-right pass over a text, the way every Change-menu conversion works.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

// Matches begin and end on character boundaries (a valid UTF-8 sequence or a lone byte is one character),
// so no sequence of the text is ever split. At one position the pattern added first wins, whatever its
// length; the text behind a match is searched again, the replacement never.
class TOnePassReplacer {
public:
    TOnePassReplacer();
    // An empty pattern is passed over. ignoreCase folds the ASCII letters only.
    void Add(std::string_view pattern, std::string_view replacement, bool ignoreCase = false);
    bool Empty() const { return patterns_.empty(); }
    std::string Apply(std::string_view text) const;

private:
    struct TPattern {
        std::string Text;
        std::string Replacement;
        bool IgnoreCase = false;
    };
    // A node of the trie over the patterns with their ASCII letters folded to lower case.
    struct TNode {
        std::vector<std::pair<unsigned char, int>> Next;
        std::vector<int> Ends; // patterns that end here, in the order they were added
    };
    int Child(int node, unsigned char c) const;
    // The pattern that matches at pos, or -1.
    int MatchAt(std::string_view text, size_t pos) const;

    std::vector<TPattern> patterns_;
    std::vector<TNode> nodes_;
    std::array<int, 256> rootNext_{}; // the root's children by byte, 0 for none
};
