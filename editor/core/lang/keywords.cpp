/*
 * Keeps keywords in a tree with one node per character and looks them up at a stream position.
 * AddKeyword walks or extends the tree and hangs a record on the last node, carrying the states
 * the word holds in and the group allowed to follow it. The Match overloads share MatchOn, which
 * hands forward searches to MatchForward and walks backwards itself, honouring CurrentStates.
 * index_ duplicates the first level for direct access, and stamp_ gets a new value whenever the
 * table may have changed.
 */
#include "editor/core/lang/keywords.h"
#include "editor/core/base/quillopane_errors.h"
#include "editor/core/text/ed_stream.h"
#include "editor/core/text/row_cursor.h"
#include "platform/strutil.h"
#include <algorithm>
#include <atomic>
#include <string>
#include <utility>
#include <vector>

// One counter serves all tables, so no two stamps are alike, even between tables; being atomic, it
// can be used from several threads. The first stamp is 1.
uint64_t TKeywords::NextStamp()
{
    static std::atomic<uint64_t> last{0};
    return ++last;
}

TKeywords::TKeywords()
{
    // The empty group takes id 0; MatchOn reads an empty group as no condition on what follows.
    groups_.Add(TQP_CharGroup());
}

TKeywords::~TKeywords()
{
    Clear();
}

TKeywordNode* TKeywords::NewNode(uint8_t ch)
{
    TKeywordNode& n = nodes_.emplace_back();
    n.Ch = ch;
    return &n;
}

void TKeywords::AddKeyword(std::string_view word, int caseSensitive, intptr_t value, const TStateSet& states,
                           const TQP_CharGroup& group)
{
    // Flag and stamp are set before the checks, so they change even for an empty or refused word.
    caseFlag_ = uint8_t(caseSensitive);
    stamp_ = NextStamp();
    if (word.empty())
        return;
    const std::string w = caseSensitive ? std::string(word) : LowerCaseAscii(word);
    // w is folded already if need be, so Find compares exactly. The same word may be stored again
    // as long as the states do not overlap.
    if (const TKeywordNode* end = Find(w, 1))
        for (const TKeywordRecord* r = end->Keywords; r; r = r->Next)
            if (r->States.Intersects(states))
                throw EKeywords(Format("Duplicate keyword - '%s'", std::string(word).c_str()));
    // New nodes are needed just past the shared prefix: "form" beside "for" costs 4 - 3 = 1.
    // Testing this before the tree changes keeps a refused word from leaving nodes behind.
    if (records_.size() >= kMaxKeywords || nodes_.size() + (w.size() - SharedPrefix(w)) > kMaxKeywordCharacters)
        throw EKeywordTableFull("Keyword table too large");

    const int groupId = groups_.Add(group);
    TKeywordNode** level = &first_;
    TKeywordNode* node = nullptr;
    bool firstLevel = true;
    for (char ch : w) {
        const uint8_t c = uint8_t(ch);
        TKeywordNode** link = level;
        // Siblings are kept in ascending byte order, which lets Find and SharedPrefix stop early.
        while (*link && (*link)->Ch < c)
            link = &(*link)->Sibling;
        if (*link && (*link)->Ch == c) {
            node = *link;
        } else {
            TKeywordNode* parent = node;
            node = NewNode(c);
            node->Sibling = *link;
            *link = node;
            if (firstLevel) {
                index_[c] = node;
            } else {
                // ChildChars and ChildNodes run in parallel, sorted by unsigned value; plain char
                // may be signed and would put bytes above 127 first.
                const size_t at = size_t(std::lower_bound(parent->ChildChars.begin(), parent->ChildChars.end(), char(c),
                                                          [](char a, char b) { return uint8_t(a) < uint8_t(b); }) -
                                         parent->ChildChars.begin());
                parent->ChildChars.insert(at, 1, char(c));
                parent->ChildNodes.insert(parent->ChildNodes.begin() + std::ptrdiff_t(at), node);
            }
        }
        // Each node on the path gathers the states of the words through it, so a search can give
        // up where none of them applies.
        node->States |= states;
        level = &node->Child;
        firstLevel = false;
    }
    TKeywordRecord& rec = records_.emplace_back();
    rec.States = states;
    rec.GroupId = uint16_t(groupId);
    rec.Value = value;
    // Appended last, so among the records of one node that fit, MatchOn takes the one added first.
    TKeywordRecord** tail = &node->Keywords;
    while (*tail)
        tail = &(*tail)->Next;
    *tail = &rec;
}

const TKeywordRecord* TKeywords::Match(TCustomEdStream& stream, int caseSensitive, int32_t& length,
                                       int32_t& startPosition, int32_t& startOffset, bool forward)
{
    return MatchOn(stream, caseSensitive, length, startPosition, startOffset, forward);
}

const TKeywordRecord* TKeywords::Match(TEdStream& stream, int caseSensitive, int32_t& length,
                                       int32_t& startPosition, int32_t& startOffset, bool forward)
{
    return MatchOn(stream, caseSensitive, length, startPosition, startOffset, forward);
}

const TKeywordRecord* TKeywords::Match(TRowCursor& stream, int caseSensitive, int32_t& length,
                                       int32_t& startPosition, int32_t& startOffset, bool forward)
{
    return MatchOn(stream, caseSensitive, length, startPosition, startOffset, forward);
}

template <class Stream>
const TKeywordRecord* TKeywords::MatchOn(Stream& stream, int caseSensitive, int32_t& length,
                                         int32_t& startPosition, int32_t& startOffset, bool forward)
{
    startPosition = stream.GetPosition();
    startOffset = stream.RowOffset();
    if (forward)
        return MatchForward(stream, caseSensitive, length, CurrentStates);
    length = 0;
    auto fold = [caseSensitive](char c) { return uint8_t(caseSensitive ? c : LowCaseChar(c)); };

    const TKeywordRecord* best = nullptr;
    int32_t bestPosition = 0;
    int32_t bestLength = 0;
    if (!stream.Eof()) {
        uint8_t c = fold(stream.CurChar());
        const TKeywordNode* node = index_[c];
        // The walk goes on after a hit, so a longer word replaces a shorter one in best.
        while (node && node->Ch == c && node->States.Intersects(CurrentStates)) {
            // Going backwards, the text start ends the walk: the node is tested where it stands.
            const bool atTextStart = !forward && stream.GetPosition() == 0;
            if (!atTextStart) {
                if (forward)
                    stream.Next();
                else
                    stream.Back();
            }
            ++length;
            // The character after the word; 0 at either end of the text.
            const uint8_t after = (atTextStart || stream.Eof()) ? 0 : uint8_t(stream.CurChar());
            for (const TKeywordRecord* r = node->Keywords; r; r = r->Next) {
                if (!r->States.Intersects(CurrentStates))
                    continue;
                const TQP_CharGroup& g = groups_.Get(r->GroupId);
                if (g.IsEmpty() || g.Contains(after)) {
                    best = r;
                    // -1 stands for the place before the text, so that adding 1 below gives 0.
                    // Three characters matched from position 5 end at 2, and the stream is then
                    // set to 3, the last one matched.
                    bestPosition = atTextStart ? -1 : stream.GetPosition();
                    bestLength = length;
                    break;
                }
            }
            if (atTextStart || stream.Eof())
                break;
            c = fold(stream.CurChar());
            node = node->ChildFor(c);
        }
    }
    if (best) {
        stream.SetPosition(forward ? bestPosition : bestPosition + 1);
        length = bestLength;
        return best;
    }
    stream.SetPosition(startPosition);
    stream.Next();
    length = 1;
    return nullptr;
}

size_t TKeywords::SharedPrefix(std::string_view word) const
{
    size_t n = 0;
    for (const TKeywordNode* level = first_; n < word.size(); ++n) {
        const TKeywordNode* node = level;
        while (node && node->Ch < uint8_t(word[n]))
            node = node->Sibling;
        if (!node || node->Ch != uint8_t(word[n]))
            break;
        level = node->Child;
    }
    return n;
}

// The node returned may be just a prefix: with only "for" stored, "fo" gives a node whose Keywords
// is nil, so callers have to check.
const TKeywordNode* TKeywords::Find(std::string_view word, int caseSensitive) const
{
    if (word.empty())
        return nullptr;
    const TKeywordNode* node = nullptr;
    const TKeywordNode* level = first_;
    for (char ch : word) {
        const uint8_t c = uint8_t(caseSensitive ? ch : LowCaseChar(ch));
        node = level;
        while (node && node->Ch < c)
            node = node->Sibling;
        if (!node || node->Ch != c)
            return nullptr;
        level = node->Child;
    }
    return node;
}

void TKeywords::FreeKeywords(TKeywordNode* root)
{
    // Post-order without recursion: keywords may be long.
    struct Frame {
        TKeywordNode* Node;
        bool ChildrenDone;
    };
    std::vector<Frame> stack;
    for (TKeywordNode* n = root; n; n = n->Sibling)
        stack.push_back({n, false});
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (!f.ChildrenDone) {
            // f is not used after the pushes below, since they can move the vector's elements and
            // leave it dangling.
            f.ChildrenDone = true;
            TKeywordNode* child = f.Node->Child;
            for (TKeywordNode* n = child; n; n = n->Sibling)
                stack.push_back({n, false});
            continue;
        }
        TKeywordNode* n = f.Node;
        stack.pop_back();
        for (const TKeywordRecord* r = n->Keywords; r; r = r->Next)
            OnFreeKeyword(r->Value);
    }
}

void TKeywords::Clear()
{
    // The callback runs first because it needs the nodes and records cleared next.
    if (OnFreeKeyword)
        FreeKeywords(first_);
    nodes_.clear();
    records_.clear();
    first_ = nullptr;
    for (auto& p : index_)
        p = nullptr;
    groups_.Clear();
    groups_.Add(TQP_CharGroup());
    stamp_ = NextStamp();
}

void TKeywords::SwapTrie(TKeywords& other) noexcept
{
    std::swap(caseFlag_, other.caseFlag_);
    std::swap(groups_, other.groups_);
    nodes_.swap(other.nodes_);
    records_.swap(other.records_);
    std::swap(first_, other.first_);
    std::swap(index_, other.index_);
    // Both tables changed, so both get fresh stamps instead of trading them. OnFreeKeyword is not
    // swapped: each table later frees the values it received through its own callback.
    stamp_ = NextStamp();
    other.stamp_ = NextStamp();
}
