/*
 * Keeps words in a tree with one node per lower-cased character, so words with a common beginning
 * share nodes. Insert builds the path that AddText and AddValue then label; Find walks it for the
 * whole-word lookups, while MatchAt walks it along running text. Nodes refer to each other by
 * index into one vector, so links survive its reallocation, and -1 ends each chain.
 */
#include "editor/core/scheme/compiler/word_store.h"
#include "platform/strutil.h"

TWordStore::TWordStore()
{
    for (int32_t& i : index_)
        i = -1;
}

int32_t TWordStore::Insert(std::string_view word)
{
    if (word.empty())
        return -1;
    int32_t node = -1;
    for (size_t i = 0; i < word.size(); ++i) {
        const char c = LowCaseChar(word[i]);
        int32_t at;
        int32_t last = -1; // last sibling seen, where a new node is linked
        if (i == 0) {
            // The cast keeps characters above 127 from becoming negative indexes where char is
            // signed.
            at = index_[uint8_t(c)];
            if (at < 0)
                for (int32_t s = firstTop_; s >= 0; s = nodes_[size_t(s)].Sibling)
                    last = s;
        } else {
            at = nodes_[size_t(node)].Child;
            while (at >= 0 && nodes_[size_t(at)].Ch != c) {
                last = at;
                at = nodes_[size_t(at)].Sibling;
            }
        }
        if (at < 0) {
            Node n;
            n.Ch = c;
            nodes_.push_back(std::move(n));
            at = int32_t(nodes_.size() - 1);
            if (last >= 0)
                nodes_[size_t(last)].Sibling = at;
            else if (i == 0)
                firstTop_ = at;
            else
                nodes_[size_t(node)].Child = at;
            if (i == 0)
                index_[uint8_t(c)] = at;
        }
        node = at;
    }
    // Marks a whole word: after "int" alone is stored, "in" has a node but Find still rejects it.
    nodes_[size_t(node)].Terminal = true;
    return node;
}

int32_t TWordStore::Find(std::string_view word) const
{
    if (word.empty())
        return -1;
    int32_t node = index_[uint8_t(LowCaseChar(word[0]))];
    for (size_t i = 1; i < word.size() && node >= 0; ++i) {
        const char c = LowCaseChar(word[i]);
        node = nodes_[size_t(node)].Child;
        while (node >= 0 && nodes_[size_t(node)].Ch != c)
            node = nodes_[size_t(node)].Sibling;
    }
    return node >= 0 && nodes_[size_t(node)].Terminal ? node : -1;
}

void TWordStore::AddText(std::string_view word, std::string_view text)
{
    const int32_t node = Insert(word);
    if (node >= 0)
        nodes_[size_t(node)].Text = std::make_shared<const std::string>(text);
}

void TWordStore::AddValue(std::string_view word, int32_t number)
{
    const int32_t node = Insert(word);
    if (node >= 0)
        nodes_[size_t(node)].Number = number;
}

// Also null for a word stored only with a number, although Contains finds it.
std::shared_ptr<const std::string> TWordStore::FindText(std::string_view word) const
{
    const int32_t node = Find(word);
    return node >= 0 ? nodes_[size_t(node)].Text : nullptr;
}

bool TWordStore::Contains(std::string_view word) const
{
    return Find(word) >= 0;
}

int32_t TWordStore::ValueOf(std::string_view word) const
{
    const int32_t node = Find(word);
    return node >= 0 ? nodes_[size_t(node)].Number : -1;
}

int32_t TWordStore::MatchAt(const char* text, size_t& pos) const
{
    size_t p = pos;
    int32_t node = text[p] ? index_[uint8_t(LowCaseChar(text[p]))] : -1;
    int32_t best = -1;
    size_t bestEnd = pos;
    while (node >= 0) {
        const Node& n = nodes_[size_t(node)];
        ++p;
        // A word without a number, such as a macro, is passed over. With "in" and "int" stored,
        // "int x" skips "in" because "t" follows, then takes "int" and moves pos by 3; "into"
        // matches neither.
        if (n.Terminal && n.Number >= 0 && !(IsIdentChar(text[p - 1]) && IsIdentChar(text[p]))) {
            best = n.Number;
            bestEnd = p;
        }
        // Stops on the NUL, so p never runs past the text's end.
        if (!text[p])
            break;
        const char c = LowCaseChar(text[p]);
        node = n.Child;
        while (node >= 0 && nodes_[size_t(node)].Ch != c)
            node = nodes_[size_t(node)].Sibling;
    }
    if (best < 0)
        return -1;
    pos = bestEnd;
    return best;
}
