// The keyword lookup of the editor family: a character trie whose keywords carry state sets, end groups and values.
#pragma once
#include "editor/core/base/qp_base.h"
#include "editor/core/base/state_set.h"
#include "editor/core/lang/char_group.h"
#include "platform/strutil.h"
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TCustomEdStream;
class TEdStream;
class TRowCursor;

struct TKeywordRecord {
    TStateSet States;
    uint16_t GroupId = 0;  // id in the table's group manager
    intptr_t Value = 0;
    TKeywordRecord* Next = nullptr; // the next keyword ending at the same node
};

struct TKeywordNode {
    uint8_t Ch = 0;
    TKeywordNode* Sibling = nullptr; // siblings in ascending character order
    TKeywordNode* Child = nullptr;
    TKeywordRecord* Keywords = nullptr;
    TStateSet States;               // union of the states of every keyword through this node
    // The children once more as a compact sorted table, so that a walk does not chase the sibling list.
    std::string ChildChars;
    std::vector<TKeywordNode*> ChildNodes;

    const TKeywordNode* ChildFor(uint8_t c) const
    {
        // Mostly a few children: a plain loop beats a library search.
        const char* chars = ChildChars.data();
        for (size_t i = 0, n = ChildChars.size(); i < n; ++i)
            if (chars[i] == char(c))
                return ChildNodes[i];
        return nullptr;
    }
};

class TKeywords : public TQP_Base {
public:
    // Caps that bound a table's memory to a few hundred megabytes whatever a script or a stored table
    // holds: characters of the trie (one node each) and keywords.
    static constexpr size_t kMaxKeywordCharacters = size_t(1) << 19;
    static constexpr size_t kMaxKeywords = size_t(1) << 19;

    TKeywords();
    ~TKeywords() override;
    TKeywords(const TKeywords&) = delete;
    TKeywords& operator=(const TKeywords&) = delete;

    const char* ClassName() const override { return "TKeywords"; }
    std::unique_ptr<TQP_Base> NewInstance() const override { return std::make_unique<TKeywords>(); }

    // Adds word (lower-cased when caseSensitive is 0) for states, the next character to belong to group.
    // EKeywords "Duplicate keyword - '%s'" when a keyword ending at the same place has states that meet
    // states, EKeywordTableFull "Keyword table too large" beyond the caps; the table is then unchanged.
    // An empty word adds nothing.
    virtual void AddKeyword(std::string_view word, int caseSensitive, intptr_t value, const TStateSet& states,
                            const TQP_CharGroup& group);
    // The longest keyword at the stream's position valid in the current states whose following character
    // fits its group. On a match the stream stands after the word (forward) or on its first character
    // (backward); without one it stands one character after the start, length is 1 and nil is returned.
    virtual const TKeywordRecord* Match(TCustomEdStream& stream, int caseSensitive, int32_t& length,
                                        int32_t& startPosition, int32_t& startOffset, bool forward);
    // The same on the editor's own stream, whose steps the walk then calls directly: the tokenizer's way;
    // and on a cursor over the stream's row (Left says when the walk needed more).
    const TKeywordRecord* Match(TEdStream& stream, int caseSensitive, int32_t& length, int32_t& startPosition,
                                int32_t& startOffset, bool forward);
    const TKeywordRecord* Match(TRowCursor& stream, int caseSensitive, int32_t& length, int32_t& startPosition,
                                int32_t& startOffset, bool forward);
    // Whether a keyword valid in the current states may start with c (already folded): false spares the
    // tokenizer a walk.
    bool MayStartIn(uint8_t c) const { return MayStartIn(c, CurrentStates); }
    bool MayStartIn(uint8_t c, const TStateSet& states) const { return index_[c] && index_[c]->States.Intersects(states); }
    // The node of the word's last character when the whole word lies in the trie, else nil.
    const TKeywordNode* Find(std::string_view word, int caseSensitive) const;
    int AddGroup(const TQP_CharGroup& group)
    {
        stamp_ = NextStamp();
        return groups_.Add(group);
    }
    // Frees every node and keyword and empties the index and the groups, except that the empty group stays
    // as id 0, which the compiled tables rely on.
    virtual void Clear();

    const TQP_CharGroupManager& Groups() const { return groups_; }
    uint8_t CaseFlag() const { return caseFlag_; }
    void SetCaseFlag(uint8_t flag)
    {
        caseFlag_ = flag;
        stamp_ = NextStamp();
    }
    bool IsEmpty() const { return nodes_.empty(); }
    // Changes with every change of the words, the groups or the case flag, and no two tables share one:
    // what is built from a table (the tokenizer's plans) holds while the stamp stays.
    uint64_t Stamp() const { return stamp_; }

    // The forward walk of Match for the tokenizer, inlined into its loops: the character after a word is
    // read only for a keyword whose group asks for it, and a node without children ends the walk without
    // reading on, so that a word at a row's end needs nothing of the next row.
    // states stand for CurrentStates.
    template <class Stream>
    const TKeywordRecord* MatchForward(Stream& stream, int caseSensitive, int32_t& length, const TStateSet& states);

    // Called with each keyword's value when the trie is cleared, deepest first.
    std::function<void(intptr_t value)> OnFreeKeyword;
    // The states Match tests against; the tokenizer sets them.
    TStateSet CurrentStates{0};

protected:
    // Exchanges the trie, the groups and the case flag (not the callback or the current states).
    void SwapTrie(TKeywords& other) noexcept;

private:
    static uint64_t NextStamp();
    TKeywordNode* NewNode(uint8_t ch);
    // How many leading characters of word (already folded) the trie holds.
    size_t SharedPrefix(std::string_view word) const;
    void FreeKeywords(TKeywordNode* node);
    template <class Stream>
    const TKeywordRecord* MatchOn(Stream& stream, int caseSensitive, int32_t& length, int32_t& startPosition,
                                  int32_t& startOffset, bool forward);

    uint8_t caseFlag_ = 0;
    TQP_CharGroupManager groups_;
    std::deque<TKeywordNode> nodes_;
    std::deque<TKeywordRecord> records_;
    TKeywordNode* first_ = nullptr;   // first-level nodes in character order
    TKeywordNode* index_[256] = {};
    uint64_t stamp_ = NextStamp();
};

template <class Stream>
inline const TKeywordRecord* TKeywords::MatchForward(Stream& stream, int caseSensitive, int32_t& length,
                                                     const TStateSet& states)
{
    const int32_t start = stream.GetPosition();
    auto fold = [caseSensitive](char c) { return uint8_t(caseSensitive ? c : LowCaseChar(c)); };
    const TKeywordRecord* best = nullptr;
    int32_t bestLength = 0;
    int32_t walked = 0;
    if (!stream.Eof()) {
        const TKeywordNode* node = index_[fold(stream.CurChar())];
        while (node && node->States.Intersects(states)) {
            stream.Next();
            ++walked;
            bool read = false;
            uint8_t after = 0;
            for (const TKeywordRecord* r = node->Keywords; r; r = r->Next) {
                if (!r->States.Intersects(states))
                    continue;
                const TQP_CharGroup* g = groups_.Find(r->GroupId);
                if (!g)
                    g = &groups_.Get(r->GroupId);
                if (!g->IsEmpty()) {
                    if (!read) {
                        after = stream.Eof() ? 0 : uint8_t(stream.CurChar());
                        read = true;
                    }
                    if (!g->Contains(after))
                        continue;
                }
                best = r;
                bestLength = walked;
                break;
            }
            if (node->ChildChars.empty() || stream.Eof())
                break;
            node = node->ChildFor(fold(stream.CurChar()));
        }
    }
    // Where the walk stopped is mostly where the answer leaves the stream.
    if (best) {
        if (walked != bestLength)
            stream.SetPosition(start + bestLength);
        length = bestLength;
        return best;
    }
    if (walked != 1) {
        stream.SetPosition(start);
        stream.Next();
    }
    length = 1;
    return nullptr;
}
