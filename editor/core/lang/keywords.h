// The keyword lookup of the editor family: a character trie whose keywords carry state sets, end groups and values.
#pragma once
#include "editor/core/base/qp_base.h"
#include "editor/core/base/state_set.h"
#include "editor/core/lang/char_group.h"
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TCustomEdStream;
class TEdStream;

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
    // The same on the editor's own stream, whose steps the walk then calls directly: the tokenizer's way.
    const TKeywordRecord* Match(TEdStream& stream, int caseSensitive, int32_t& length, int32_t& startPosition,
                                int32_t& startOffset, bool forward);
    // Whether a keyword valid in the current states may start with c (already folded): false spares the
    // tokenizer a walk.
    bool MayStartIn(uint8_t c) const { return index_[c] && index_[c]->States.Intersects(CurrentStates); }
    // The node of the word's last character when the whole word lies in the trie, else nil.
    const TKeywordNode* Find(std::string_view word, int caseSensitive) const;
    int AddGroup(const TQP_CharGroup& group) { return groups_.Add(group); }
    // Frees every node and keyword and empties the index and the groups, except that the empty group stays
    // as id 0, which the compiled tables rely on.
    virtual void Clear();

    TQP_CharGroupManager& Groups() { return groups_; }
    const TQP_CharGroupManager& Groups() const { return groups_; }
    uint8_t CaseFlag() const { return caseFlag_; }
    void SetCaseFlag(uint8_t flag) { caseFlag_ = flag; }
    bool IsEmpty() const { return nodes_.empty(); }

    // Called with each keyword's value when the trie is cleared, deepest first.
    std::function<void(intptr_t value)> OnFreeKeyword;
    // The states Match tests against; the tokenizer sets them.
    TStateSet CurrentStates{0};

protected:
    // Exchanges the trie, the groups and the case flag (not the callback or the current states).
    void SwapTrie(TKeywords& other) noexcept;

private:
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
};
