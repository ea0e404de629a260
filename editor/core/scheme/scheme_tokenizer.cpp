// The run-time half of the scheme component: NextToken, ScanRow and the scanning state.
#include "editor/core/lang/qp_settings.h"
#include "editor/core/lang/syntax_keywords.h"
#include "editor/core/scheme/fill_bytes.h"
#include "editor/core/scheme/quillopane_parser.h"
#include "editor/core/scheme/token_scan.h"
#include "editor/core/text/ed_stream.h"
#include "editor/core/text/row_cursor.h"
#include "platform/exceptions.h"
#include "platform/strutil.h"
#include <algorithm>
#include <cstring>

namespace {

// Whether two state sets share a state: this runs for nearly every character.
inline bool Meets(const TStateSet& a, const TStateSet& b) { return a.Intersects(b); }

// A character of a group's set, inlined into the scan's loops whatever their size.
__attribute__((always_inline)) inline bool InSet(const TStateSet& set, uint8_t c)
{
    return (set.Bits[size_t(c >> 3)] >> (c & 7)) & 1;
}

// A group body and an end of groups: the loops of the handlers and token records take a short way.
inline bool GroupLoop(const TSchemeFirstPart& body, const TSchemeEndPart& end)
{
    return !body.NotGroup && !end.NotGroup && end.GroupCount > 0;
}

// The number tail's recogniser as the body and one known group as the end.
inline bool NumberTailLoop(const TSchemeFirstPart& body, const TSchemeEndPart& end, size_t groups)
{
    return body.NotGroup && !body.Custom && body.Value == rnNumberTail && !end.NotGroup && end.GroupCount == 1 &&
           end.Groups[0] < groups;
}

} // namespace

const TStateSet& TQuillopaneParser::CurrentStates() const
{
    return keywords_->CurrentStates;
}

void TQuillopaneParser::SetCurrentStates(const TStateSet& states)
{
    keywords_->CurrentStates = states;
    SelectTokenTable();
    CopyStatesToExtraTables();
}

void TQuillopaneParser::SelectTokenTable()
{
    tokenTableState_ = TableStateOf(keywords_->CurrentStates);
}

int TQuillopaneParser::TableStateOf(const TStateSet& states) const
{
    if (tables_.NoStateTables)
        return -1;
    // A word at a time: this runs at every change of states. Member n is bit n of the little-endian words.
    for (size_t i = 0; i < 4; ++i)
        if (const uint64_t both = states.Word(i) & tables_.StatesWithTables.Word(i))
            return int(i * 64) + __builtin_ctzll(both);
    return -1;
}

const TTokenTable& TQuillopaneParser::TokenTable() const
{
    // Looked up each time, so that tables replaced under a selection are never reached through a stale pointer.
    if (tokenTableState_ >= 0)
        if (const TTokenTable* t = tables_.StateTokens[size_t(tokenTableState_)].get())
            return *t;
    return tables_.DefaultTokens;
}

void TQuillopaneParser::CopyStatesToExtraTables()
{
    if (TKeywords* extra = settings_->KeywordLookup())
        extra->CurrentStates = keywords_->CurrentStates;
}

inline void TQuillopaneParser::PrepareRunTime()
{
    if (preparedGeneration_ != generation_ || preparedKeywords_ != keywords_.get() ||
        preparedStamp_ != keywords_->Stamp())
        BuildRunTime();
}

void TQuillopaneParser::BuildRunTime()
{
    const TQP_CharGroupManager& groups = keywords_->Groups();
    groupSets_.assign(size_t(groups.Count()), TStateSet());
    for (int id = 0; id < groups.Count(); ++id) {
        const TQP_CharGroup& g = groups.Get(id);
        TStateSet& set = groupSets_[size_t(id)];
        for (int c = 0; c < 256; ++c)
            if (g.Contains(uint8_t(c)))
                set.Include(c);
    }
    for (int c = 0; c < 256; ++c) {
        const char ch = char(c);
        const TKeywordNode* node = keywords_->Find(std::string_view(&ch, 1), keywords_->CaseFlag());
        keywordStarts_[size_t(c)] = node ? node->States : TStateSet();
    }
    preparedKeywords_ = keywords_.get();
    preparedGeneration_ = generation_;
    preparedStamp_ = keywords_->Stamp();
}

bool TQuillopaneParser::InBoundState() const
{
    return Meets(keywords_->CurrentStates, tables_.BoundSet);
}

void TQuillopaneParser::ResetState(uint8_t token)
{
    const TStateSet& context = tables_.ContextStates[token];
    keywords_->CurrentStates = context.IsEmpty() ? tables_.StartSet : context;
    inContainer_ = false;
    pendingContainer_ = false;
    containerEnd_ = 0;
    stack_.Clear();
    label_.clear();
    SelectTokenTable();
    CopyStatesToExtraTables();
}

TQuillopaneParser::TScanState TQuillopaneParser::SaveScanState() const
{
    return TScanState{keywords_->CurrentStates, stack_.States(), triggerPending_, label_};
}

void TQuillopaneParser::RestoreScanState(const TScanState& state)
{
    keywords_->CurrentStates = state.States;
    stack_.Assign(state.Stack);
    triggerPending_ = state.TriggerPending;
    label_ = state.Label;
    ResetScan();
}

void TQuillopaneParser::ResetScan()
{
    inContainer_ = false;
    pendingContainer_ = false;
    containerEnd_ = 0;
    SelectTokenTable();
    CopyStatesToExtraTables();
}

TTriggerRecord TQuillopaneParser::GetTriggerContext(uint8_t token) const
{
    if (!tables_.Triggers[token])
        throw Exception("Invalid trigger token");
    return *tables_.Triggers[token];
}

void TQuillopaneParser::ApplyTriggerState(uint8_t token, uint8_t value)
{
    const TTriggerRecord* t = tables_.Triggers[token].get();
    if (t && !t->States[value].IsEmpty())
        SetCurrentStates(t->States[value]);
}

bool TQuillopaneParser::CallRecogniser(int32_t number, TEdStream& s, int32_t& length)
{
    // Numbers come from scripts and loaded tables; one that names no recogniser recognises nothing.
    if (number >= 0 && number < kRecogniserCount)
        return Recognisers[number] && Recognisers[number](s, length);
    switch (number) {
    case rnHeredocLabel: return RecogniseHeredocLabel(s, length, label_);
    case rnNowdocLabel: return RecogniseNowdocLabel(s, length, label_);
    case rnClosingLabel: return RecogniseClosingLabel(s, length, label_);
    case rnNumberTail: return RecogniseNumberTail(s, length);
    case rnAfterLineStart: return RecogniseAfterLineStart(s, length);
    default: return false;
    }
}

bool TQuillopaneParser::CallRecogniser(int32_t number, TRowCursor& s, int32_t& length)
{
    // The fourteen may be the host's, the label ones keep a label: those read through the stream.
    if (number == rnNumberTail)
        return RecogniseNumberTailOn(s, length);
    s.Leave();
    return false;
}

bool TQuillopaneParser::CallCustomParse(int32_t id, TEdStream& s, int32_t& length, int32_t& value)
{
    if (!OnCustomParse || (ComponentState & csDesigning))
        return false;
    return OnCustomParse(*this, id, s, length, value);
}

bool TQuillopaneParser::CallCustomParse(int32_t, TRowCursor& s, int32_t&, int32_t&)
{
    s.Leave();
    return false;
}

template <class Stream>
bool TQuillopaneParser::BodyStep(const TSchemeFirstPart& body, Stream& s, int32_t& length, int32_t& value,
                                 bool& custom)
{
    custom = body.Custom;
    if (body.Custom)
        return CallCustomParse(body.Value, s, length, value);
    if (body.NotGroup)
        return CallRecogniser(body.Value, s, length);
    if (s.Eof() || !GroupSet(body.Group).Contains(uint8_t(s.CurChar())))
        return false;
    s.Next();
    ++length;
    return true;
}

template <class Stream>
bool TQuillopaneParser::MatchEnd(const TSchemeEndPart& end, Stream& s, int32_t& length, int32_t& value)
{
    if (end.NotGroup) {
        if (end.Custom)
            return CallCustomParse(end.Value, s, length, value);
        return CallRecogniser(end.Value, s, length);
    }
    const int32_t from = s.GetPosition();
    const int32_t fromLength = length;
    const uint8_t count = std::min<uint8_t>(end.GroupCount, 4);
    for (uint8_t i = 0; i < count; ++i) {
        if (s.Eof() || !GroupSet(end.Groups[i]).Contains(uint8_t(s.CurChar()))) {
            if (i > 0) {
                s.SetPosition(from);
                length = fromLength;
            }
            return false;
        }
        s.Next();
        ++length;
    }
    if (!end.Include) {
        s.SetPosition(from);
        length = fromLength;
    }
    return true;
}

void TQuillopaneParser::PopStates()
{
    if (stack_.IsEmpty() && tolerantPop_)
        return;
    keywords_->CurrentStates = stack_.PopStates();
    SelectTokenTable();
}

// The scan and its steps run once per token: they are inlined into NextToken, so that the scan's fields
// stay in registers.
#define BM_SCAN_STEP __attribute__((always_inline)) inline

template <class Stream>
BM_SCAN_STEP TTokenScan<Stream>::TTokenScan(TQuillopaneParser& scheme, Stream& stream, int32_t& length)
    : p_(scheme), s_(stream), lengthOut_(length)
{
}

template <class Stream>
BM_SCAN_STEP TTokenScan<Stream>::~TTokenScan()
{
    if (!armed_)
        return;
    lengthOut_ = length_;
    p_.pendingContainer_ = p_.inContainer_;
    p_.triggerPending_ =
        p_.tables_.Triggers[uint8_t(value_)] && record_ && (record_->Flags & (sfPushBefore | sfPushAfter));
}

template <class Stream>
BM_SCAN_STEP void TTokenScan<Stream>::Read()
{
    start_ = s_.GetPosition();
    first_ = uint8_t(s_.CurChar());
    MatchKeywords();
    ContinueWithHandler();
    if (!keyword_)
        MatchTokenRecord();
}

template <class Stream>
BM_SCAN_STEP int32_t TTokenScan<Stream>::Apply()
{
    // The states before this token, restored when the container it may open ends.
    if (!p_.inContainer_)
        p_.containerSaved_ = p_.keywords_->CurrentStates;
    if (Validate())
        ChangeStates();
    TrackContainer();
    return value_ & 0xFF;
}

template <class Stream>
BM_SCAN_STEP void TTokenScan<Stream>::FallBack()
{
    s_.SetPosition(start_);
    s_.Next();
    length_ = 1;
    value_ = 0;
}

template <class Stream>
BM_SCAN_STEP void TTokenScan<Stream>::MatchKeywords()
{
    int32_t startPosition = 0;
    int32_t startOffset = 0;
    TSyntaxKeywords& words = *p_.keywords_;
    const TKeywordRecord* kw = nullptr;
    if (Meets(p_.keywordStarts_[first_], words.CurrentStates)) {
        kw = words.Match(s_, words.CaseFlag(), length_, startPosition, startOffset, true);
    } else {
        // No keyword starts here: what a failed match leaves, without the walk.
        s_.Next();
        length_ = 1;
    }
    // Without a match the stream stands one character behind the start, as a failed walk of the extra
    // tables leaves it: they are walked only where one of their words may start in the current states.
    if (!kw)
        if (TKeywords* extra = p_.settings_->KeywordLookup()) {
            const int caseSensitive = p_.tables_.CaseSensitive ? 1 : 0;
            if (extra->MayStartIn(uint8_t(caseSensitive ? char(first_) : LowCaseChar(char(first_))))) {
                s_.SetPosition(start_);
                kw = extra->Match(s_, caseSensitive, length_, startPosition, startOffset, true);
                fromExtra_ = kw != nullptr;
            }
        }
    keyword_ = kw != nullptr;
    value_ = kw ? int32_t(uint8_t(kw->Value)) : 0;
}

template <class Stream>
BM_SCAN_STEP bool TTokenScan<Stream>::RunGroupLoop(const TSchemeFirstPart& body, const TSchemeEndPart& end,
                                                   bool endFirst, int32_t& endValue)
{
    const TStateSet& bodySet = p_.GroupSet(body.Group);
    const TStateSet& endStart = p_.GroupSet(end.Groups[0]);
    // An end of one group that stays out of the token is met wherever its group holds the character.
    const bool oneGroupEnd = end.GroupCount == 1 && !end.Include;
    while (!s_.Eof()) {
        // Up to the row's last character a step is a plain count: those characters are read as text.
        if (const int32_t run = s_.PlainRun(); run > 0) {
            const auto* text = reinterpret_cast<const uint8_t*>(s_.Here());
            int32_t i = 0;
            bool ended = false;
            for (; i < run; ++i) {
                const uint8_t c = text[i];
                if (endFirst && InSet(endStart, c)) {
                    ended = oneGroupEnd;
                    break;
                }
                if (!InSet(bodySet, c))
                    break;
                endFirst = true;
            }
            if (i > 0) {
                s_.Skip(i);
                length_ += i;
            }
            if (ended)
                return true;
        }
        // The character that ended the run, or the row's last one: one step as it comes.
        const uint8_t c = uint8_t(s_.CurChar());
        if (endFirst && InSet(endStart, c) && p_.MatchEnd(end, s_, length_, endValue))
            return true;
        endFirst = true;
        if (!InSet(bodySet, c))
            return false;
        s_.Next();
        ++length_;
    }
    return true;
}

template <class Stream>
BM_SCAN_STEP void TTokenScan<Stream>::ContinueWithHandler()
{
    const THandlerRecord* h = p_.tables_.Handlers[uint8_t(value_)].get();
    if (!h)
        return;
    if (GroupLoop(h->Body, h->End)) {
        if (!RunGroupLoop(h->Body, h->End, h->Body.First, value_)) {
            FallBack();
            keyword_ = false;
        }
        return;
    }
    RunHandlerSteps(*h);
}

template <class Stream>
void TTokenScan<Stream>::RunHandlerSteps(const THandlerRecord& h)
{
    const bool hasEnd = h.End.HasEnd();
    bool endFirst = h.Body.First && hasEnd;
    while (!s_.Eof()) {
        if (endFirst && p_.MatchEnd(h.End, s_, length_, value_))
            return;
        endFirst = hasEnd;
        const int32_t before = s_.GetPosition();
        if (!h.Body.Custom && h.Body.NotGroup && IsRecogniserClass(h.Body.Value)) {
            // A recogniser class body reads the rest of the token in one go.
            if (!p_.CallRecogniser(RecogniserOfClass(h.Body.Value), s_, length_)) {
                FallBack();
                keyword_ = false;
            }
            return;
        }
        bool custom = false;
        if (!p_.BodyStep(h.Body, s_, length_, value_, custom)) {
            FallBack();
            keyword_ = false;
            return;
        }
        // A step that takes nothing would repeat for ever.
        if (!hasEnd || s_.GetPosition() == before)
            return;
    }
}

template <class Stream>
BM_SCAN_STEP void TTokenScan<Stream>::MatchTokenRecord()
{
    const TTokenRecord* rec = p_.TokenTable()[first_].get();
    if (!rec || !Meets(rec->ValidStates, p_.keywords_->CurrentStates))
        return;
    if (rec->Start.NotGroup) {
        s_.SetPosition(start_);
        length_ = 0;
        if (p_.CallRecogniser(RecogniserOfClass(rec->Start.Value), s_, length_))
            value_ = rec->Token;
        else
            FallBack();
        return;
    }
    if (s_.GetPosition() != start_ + 1) {
        s_.SetPosition(start_);
        s_.Next();
    }
    length_ = 1;
    value_ = rec->Token;
    if (GroupLoop(rec->Body, rec->End)) {
        // The end of a token record leaves the record's value.
        int32_t endValue = value_;
        if (!RunGroupLoop(rec->Body, rec->End, rec->Body.First, endValue))
            FallBack();
        return;
    }
    RunTokenRecordSteps(*rec);
}

template <class Stream>
void TTokenScan<Stream>::RunTokenRecordSteps(const TTokenRecord& rec)
{
    bool endFirst = rec.Body.First;
    while (!s_.Eof()) {
        int32_t endValue = value_;
        if (endFirst && p_.MatchEnd(rec.End, s_, length_, endValue))
            return;
        endFirst = true;
        const int32_t before = s_.GetPosition();
        int32_t bodyValue = 0;
        bool custom = false;
        if (!p_.BodyStep(rec.Body, s_, length_, bodyValue, custom)) {
            FallBack();
            return;
        }
        // A custom body gives the token its value and ends it.
        if (custom) {
            value_ = bodyValue;
            return;
        }
        if (s_.GetPosition() == before)
            return;
    }
}

template <class Stream>
BM_SCAN_STEP bool TTokenScan<Stream>::Validate()
{
    record_ = p_.tables_.StateRecords[uint8_t(value_)].get();
    const bool valid = fromExtra_ || !record_ || Meets(record_->Valid, p_.keywords_->CurrentStates);
    if (valid && s_.GetPosition() != start_)
        return true;
    FallBack();
    record_ = p_.tables_.StateRecords[0].get();
    return false;
}

template <class Stream>
BM_SCAN_STEP void TTokenScan<Stream>::ChangeStates()
{
    if (!record_)
        return;
    TStateSet& states = p_.keywords_->CurrentStates;
    if (record_->Flags & sfPopBefore)
        p_.PopStates();
    else if (record_->Flags & sfPushBefore)
        p_.stack_.PushStates(states);
    if (!record_->NoChange) {
        states = (states - record_->Remove) | record_->Add;
        p_.SelectTokenTable();
    }
    if (record_->Flags & sfPopAfter)
        p_.PopStates();
    else if (record_->Flags & sfPushAfter)
        p_.stack_.PushStates(states);
    p_.CopyStatesToExtraTables();
}

template <class Stream>
BM_SCAN_STEP void TTokenScan<Stream>::TrackContainer()
{
    const int32_t position = s_.GetPosition();
    const bool wasIn = p_.inContainer_;
    if (wasIn && (position >= p_.containerEnd_ || s_.Eof())) {
        p_.keywords_->CurrentStates = p_.containerSaved_;
        p_.SelectTokenTable();
        p_.CopyStatesToExtraTables();
    }
    const bool opens = !wasIn && record_ && record_->Container;
    if (opens) {
        p_.containerEnd_ = position;
        p_.containerToken_ = uint8_t(value_);
    }
    p_.inContainer_ = (wasIn && position < p_.containerEnd_) || opens;
}

int32_t TQuillopaneParser::NextToken(TQuillopaneView* editor, TEdStream& s, int32_t& length)
{
    // A container that another editor's pass is rescanning: nothing, not even the flags, changes.
    if (pendingContainer_ && !inContainer_)
        return 0;
    if (editor && editor != currentEditor_) {
        currentEditor_ = editor;
        if (std::find(editors_.begin(), editors_.end(), editor) == editors_.end())
            AttachKnown(editor);
    }
    if (s.Eof()) {
        length = 0;
        pendingContainer_ = inContainer_;
        triggerPending_ = false;
        return 0;
    }
    PrepareRunTime();
    TTokenScan<TEdStream> scan(*this, s, length);
    scan.Arm();
    scan.Read();
    return scan.Apply();
}

// The plans of ScanRow.

namespace {

// Many more than the state sets a scheme meets in practice, and a bound on the memory of one that makes
// ever new sets: some seven kilobytes each.
constexpr size_t kMaxPlans = 512;

// How a group loop reads on from offset j of a row (limit: its characters of the text; more: the text
// goes on after the row) by the classes of its characters (bit 1 body, bit 2 end): the offset where the
// token ends, kRunFails when a character of neither group ends it, kRunLeavesRow when it reaches the
// row's end with more to come. The end is tested from the first character on when endFirst, and from the
// second on anyway.
constexpr int32_t kRunFails = -1;
constexpr int32_t kRunLeavesRow = -2;
__attribute__((always_inline)) inline int32_t RunOn(const char* text, int32_t j, int32_t limit, bool more,
                                                    const uint8_t* classes, bool endFirst)
{
    if (j < limit) {
        const uint8_t c = classes[uint8_t(text[j])];
        if (endFirst && (c & 2))
            return j;
        if (!(c & 1))
            return kRunFails;
        ++j;
    }
    while (j < limit && classes[uint8_t(text[j])] == 1)
        ++j;
    if (j < limit)
        return (classes[uint8_t(text[j])] & 2) ? j : kRunFails;
    return more ? kRunLeavesRow : j;
}

// The steps of a ckNumber record from offset j of a row (limit and more as for RunOn): the end where the
// end's character stands there (taken when the record includes it), then the number's tail, again while
// the tail takes characters. The offset where the token ends, or kRunLeavesRow.
inline int32_t NumberOn(const char* text, int32_t j, int32_t limit, bool more, int32_t rowStart, int32_t lastValid,
                        const TCharPlan& plan)
{
    bool endFirst = plan.EndFirst;
    for (;;) {
        if (j >= limit)
            return more ? kRunLeavesRow : j;
        if (endFirst && (plan.Classes[uint8_t(text[j])] & 2))
            return plan.Include ? j + 1 : j;
        endFirst = true;
        TRowCursor tail(text, limit, j, rowStart, lastValid);
        int32_t taken = 0;
        RecogniseNumberTailOn(tail, taken);
        if (tail.Left())
            return kRunLeavesRow;
        if (taken == 0)
            return j;
        j += taken;
    }
}

// The keyword walk of TKeywords::MatchForward on the characters of a row from offset i, where node is the
// trie's node of the character there and lets the states through: the keyword, its length, or nil; left
// when the walk needed a character of the next row.
__attribute__((always_inline)) inline const TKeywordRecord* WalkInRow(const TKeywords& words, const TKeywordNode* node,
                                                                      const char* text, int32_t i, int32_t limit,
                                                                      bool more, int caseSensitive,
                                                                      const TStateSet& states, int32_t& length,
                                                                      bool& left)
{
    const TKeywordRecord* best = nullptr;
    int32_t j = i;
    for (;;) {
        ++j;
        for (const TKeywordRecord* r = node->Keywords; r; r = r->Next) {
            if (!r->States.Intersects(states))
                continue;
            const TQP_CharGroup* g = words.Groups().Find(r->GroupId);
            if (!g)
                g = &words.Groups().Get(r->GroupId);
            if (!g->IsEmpty()) {
                if (j >= limit && more) {
                    left = true;
                    return nullptr;
                }
                if (!g->Contains(j < limit ? uint8_t(text[j]) : uint8_t(0)))
                    continue;
            }
            best = r;
            length = j - i;
            break;
        }
        if (node->ChildChars.empty())
            break;
        if (j >= limit) {
            left = more;
            break;
        }
        const char c = text[j];
        node = node->ChildFor(uint8_t(caseSensitive ? c : LowCaseChar(c)));
        if (!node || !node->States.Intersects(states))
            break;
    }
    return best;
}

} // namespace

void TQuillopaneParser::PreparePlans()
{
    const TKeywords* extra = settings_->KeywordLookup();
    const uint64_t extraStamp = extra ? extra->Stamp() : 0;
    if (planGeneration_ == generation_ && planKeywords_ == keywords_.get() && planStamp_ == keywords_->Stamp() &&
        planExtra_ == extra && planExtraStamp_ == extraStamp)
        return;
    plans_.clear();
    planIndex_.clear();
    recentPlans_.fill(-1);
    runClasses_.clear();
    lastPlan_ = -1;
    planGeneration_ = generation_;
    planKeywords_ = keywords_.get();
    planStamp_ = keywords_->Stamp();
    planExtra_ = extra;
    planExtraStamp_ = extraStamp;
    for (size_t v = 0; v < 256; ++v) {
        TCharPlan& hp = handlerPlans_[v];
        hp = TCharPlan();
        const THandlerRecord* h = tables_.Handlers[v].get();
        if (!h) {
            hp.Kind = ckSingle;
            continue;
        }
        hp.Kind = ckRead;
        if (GroupLoop(h->Body, h->End) && h->End.GroupCount == 1 && h->Body.Group < groupSets_.size() &&
            h->End.Groups[0] < groupSets_.size()) {
            hp.Kind = ckRun;
            hp.EndFirst = h->Body.First;
            hp.Include = h->End.Include;
            hp.Classes = RunClasses(h->Body.Group, h->End.Groups[0]);
        } else if (NumberTailLoop(h->Body, h->End, groupSets_.size())) {
            hp.Kind = ckNumber;
            hp.EndFirst = h->Body.First;
            hp.Include = h->End.Include;
            hp.Classes = RunClasses(0, h->End.Groups[0]);
        }
    }
}

int TQuillopaneParser::PlanFor(const TStateSet& states)
{
    for (const int id : recentPlans_)
        if (id >= 0 && plans_[size_t(id)]->States == states)
            return id;
    int id = -1;
    if (auto it = planIndex_.find(states); it != planIndex_.end())
        id = it->second;
    else
        id = NewPlan(states);
    if (id >= 0) {
        std::copy_backward(recentPlans_.begin(), recentPlans_.end() - 1, recentPlans_.end());
        recentPlans_[0] = id;
    }
    return id;
}

int TQuillopaneParser::NewPlan(const TStateSet& states)
{
    if (plans_.size() >= kMaxPlans)
        return -1;
    auto plan = std::make_unique<TStatePlan>();
    plan->States = states;
    plan->TableState = TableStateOf(states);
    const int id = int(plans_.size());
    plans_.push_back(std::move(plan));
    planIndex_.emplace(states, uint16_t(id));
    return id;
}

const TCharPlan& TQuillopaneParser::BuildCharPlan(TStatePlan& plan, uint8_t c)
{
    TCharPlan& cp = plan.Chars[c];
    const TStateSet& states = plan.States;
    cp = TCharPlan();
    cp.Kind = ckRead;
    // The steps of NextToken, for these states: a word of the extra table may start here, or value 0 has
    // a handler: those the tokenizer reads its own way.
    const TKeywords* extra = settings_->KeywordLookup();
    const uint8_t folded = uint8_t(tables_.CaseSensitive ? char(c) : LowCaseChar(char(c)));
    if ((extra && extra->MayStartIn(folded, states)) || tables_.Handlers[0])
        return cp;
    cp.Keyword = Meets(keywordStarts_[c], states);
    if (cp.Keyword) {
        // A keyword of one character that no longer one continues: the walk's answer is known unless it
        // asks for the character after the word.
        const char ch = char(c);
        const TKeywordNode* node = keywords_->Find(std::string_view(&ch, 1), keywords_->CaseFlag());
        cp.Node = node;
        cp.Keyword = node != nullptr;
        if (node && node->ChildChars.empty()) {
            bool known = true;
            const TKeywordRecord* word = nullptr;
            for (const TKeywordRecord* r = node->Keywords; r && known; r = r->Next) {
                if (!r->States.Intersects(states))
                    continue;
                const TQP_CharGroup* g = keywords_->Groups().Find(r->GroupId);
                if (!g || !g->IsEmpty())
                    known = false;
                else
                    word = r;
                if (word)
                    break;
            }
            if (known) {
                cp.Keyword = false;
                cp.Word = word != nullptr;
                cp.WordValue = word ? uint8_t(word->Value) : 0;
            }
        }
    }
    const TTokenTable* table = &tables_.DefaultTokens;
    if (plan.TableState >= 0 && tables_.StateTokens[size_t(plan.TableState)])
        table = tables_.StateTokens[size_t(plan.TableState)].get();
    const TTokenRecord* rec = (*table)[c].get();
    if (!rec || !Meets(rec->ValidStates, states)) {
        cp.Kind = ckSingle;
        return cp;
    }
    if (rec->Start.NotGroup)
        return cp;
    if (GroupLoop(rec->Body, rec->End)) {
        const TSchemeEndPart& end = rec->End;
        if (end.GroupCount == 1 && rec->Body.Group < groupSets_.size() && end.Groups[0] < groupSets_.size()) {
            cp.Kind = ckRun;
            cp.Value = rec->Token;
            cp.EndFirst = rec->Body.First;
            cp.Include = end.Include;
            cp.Classes = RunClasses(rec->Body.Group, end.Groups[0]);
        }
        return cp;
    }
    const TSchemeEndPart& end = rec->End;
    if (NumberTailLoop(rec->Body, end, groupSets_.size())) {
        cp.Kind = ckNumber;
        cp.Value = rec->Token;
        cp.EndFirst = rec->Body.First;
        cp.Include = end.Include;
        cp.Classes = RunClasses(0, end.Groups[0]);
        return cp;
    }
    // An end that always matches, tested before the first body step: the first character alone.
    if (rec->Body.First && !end.HasEnd()) {
        cp.Kind = ckSingle;
        cp.Value = rec->Token;
    }
    return cp;
}

const uint8_t* TQuillopaneParser::RunClasses(uint16_t body, uint16_t end)
{
    std::unique_ptr<std::array<uint8_t, 256>>& classes = runClasses_[uint32_t(body) << 16 | end];
    if (!classes) {
        classes = std::make_unique<std::array<uint8_t, 256>>();
        for (int c = 0; c < 256; ++c)
            (*classes)[size_t(c)] = uint8_t((InSet(GroupSet(body), uint8_t(c)) ? 1 : 0) |
                                            (InSet(GroupSet(end), uint8_t(c)) ? 2 : 0));
    }
    return classes->data();
}

const TValuePlan& TQuillopaneParser::BuildValuePlan(int planId, uint8_t value)
{
    TValuePlan vp;
    vp.Kind = vkGeneric;
    const TStateSet states = plans_[size_t(planId)]->States;
    const TStateRecord* rec = tables_.StateRecords[value].get();
    if (rec && !Meets(rec->Valid, states)) {
        // The token falls back to its first character, of value 0, with the state record of 0, which
        // then only opens a container or sets a trigger.
        const TStateRecord* zero = tables_.StateRecords[0].get();
        if (!zero || (!zero->Container && !zero->Flags))
            vp.Kind = vkInvalid;
    } else if (!rec || (rec->NoChange && !rec->Container && !rec->Flags)) {
        vp.Kind = vkNext;
        vp.Next = uint16_t(planId);
    } else if (!rec->Container && !(rec->Flags && tables_.Triggers[value])) {
        const int next = rec->NoChange ? planId : PlanFor((states - rec->Remove) | rec->Add);
        if (next >= 0) {
            vp.Kind = rec->Flags ? vkStack : vkNext;
            vp.Next = uint16_t(next);
        }
    }
    TValuePlan& stored = plans_[size_t(planId)]->Values[value];
    stored = vp;
    return stored;
}

bool TQuillopaneParser::StackAllows(uint8_t flags) const
{
    int32_t depth = stack_.Count();
    // Near the cap a push is dropped: the tokenizer's own way.
    if (depth > TRTStack::kMaxDepth - 2)
        return false;
    if (flags & sfPopBefore) {
        if (depth == 0)
            return false;
        --depth;
    } else if (flags & sfPushBefore) {
        ++depth;
    }
    return !(flags & sfPopAfter) || depth > 0;
}

int32_t TQuillopaneParser::ScanRow(TQuillopaneView* editor, TEdStream& s, uint8_t* out)
{
    const TLineNode* row = s.Row();
    if (!row || !editor || editor != currentEditor_ || inContainer_ || pendingContainer_ || s.Eof())
        return 0;
    PrepareRunTime();
    PreparePlans();
    TSyntaxKeywords& words = *keywords_;
    int planId = lastPlan_;
    if (planId < 0 || plans_[size_t(planId)]->States != words.CurrentStates)
        planId = PlanFor(words.CurrentStates);
    if (planId < 0)
        return 0;
    const TStatePlan* plan = plans_[size_t(planId)].get();
    // The scheme's states are those of this plan: the steps of NextToken read them there.
    const TStatePlan* told = plan;
    const auto tell = [&](const TStateSet& states, int tableState) {
        words.CurrentStates = states;
        tokenTableState_ = tableState;
        CopyStatesToExtraTables();
    };

    const char* text = row->Text;
    const int32_t from = s.Offset();
    const int32_t rowStart = s.GetPosition() - from;
    const int32_t lastValid = s.Length() - 1;
    // The row's characters that belong to the text, and whether the text goes on after the row: a token
    // that reaches the row's end then may go on too, and is left to NextToken.
    const int32_t limit = std::min(row->Length, lastValid + 1 - rowStart);
    const bool more = rowStart + row->Length <= lastValid;
    const int caseFlag = words.CaseFlag();
    int32_t i = from;
    while (i < limit) {
        const uint8_t c = uint8_t(text[i]);
        const TCharPlan* cp = &plan->Chars[c];
        if (cp->Kind == ckUnknown)
            cp = &BuildCharPlan(*plans_[size_t(planId)], c);
        int32_t value = 0;
        int32_t end = i + 1;
        bool read = cp->Kind == ckRead;
        bool word = false;
        if (!read && (cp->Keyword || cp->Word)) {
            bool found = cp->Word;
            if (found) {
                value = cp->WordValue;
            } else {
                int32_t length = 0;
                bool left = false;
                const TKeywordRecord* kw =
                    WalkInRow(words, cp->Node, text, i, limit, more, caseFlag, plan->States, length, left);
                if (left)
                    break;
                found = kw != nullptr;
                if (found) {
                    value = uint8_t(kw->Value);
                    end = i + length;
                }
            }
            if (found) {
                const TCharPlan& hp = handlerPlans_[size_t(value)];
                read = hp.Kind == ckRead;
                word = hp.Kind != ckRead;
                if (hp.Kind == ckRun) {
                    end = RunOn(text, end, limit, more, hp.Classes, hp.EndFirst);
                    if (end == kRunLeavesRow)
                        break;
                    end += hp.Include && end >= 0 && end < limit ? 1 : 0;
                    // A failing handler leaves the character to its token record.
                    word = end != kRunFails;
                } else if (hp.Kind == ckNumber) {
                    end = NumberOn(text, end, limit, more, rowStart, lastValid, hp);
                    if (end == kRunLeavesRow)
                        break;
                }
            }
        }
        if (read) {
            if (told != plan) {
                tell(plan->States, plan->TableState);
                told = plan;
            }
            TRowCursor cursor(text, row->Length, i, rowStart, lastValid);
            int32_t length = 0;
            TTokenScan<TRowCursor> scan(*this, cursor, length);
            scan.Read();
            if (cursor.Left() || scan.FromExtra() || cursor.RowOffset() <= i)
                break;
            value = uint8_t(scan.Value());
            end = cursor.RowOffset();
        } else if (!word) {
            value = cp->Value;
            end = i + 1;
            if (cp->Kind == ckRun) {
                end = RunOn(text, end, limit, more, cp->Classes, cp->EndFirst);
                if (end == kRunLeavesRow)
                    break;
                if (end == kRunFails) {
                    // Neither: the first character alone, of value 0.
                    value = 0;
                    end = i + 1;
                } else if (cp->Include && end < limit) {
                    ++end;
                }
            } else if (cp->Kind == ckNumber) {
                end = NumberOn(text, end, limit, more, rowStart, lastValid, *cp);
                if (end == kRunLeavesRow)
                    break;
            }
        }
        const TValuePlan* vp = &plan->Values[size_t(value)];
        if (vp->Kind == vkUnknown)
            vp = &BuildValuePlan(planId, uint8_t(value));
        int next = vp->Next;
        if (vp->Kind == vkInvalid) {
            value = 0;
            end = i + 1;
        } else if (vp->Kind == vkStack) {
            // The steps of the state record with the stack.
            const TStateRecord& rec = *tables_.StateRecords[size_t(value)];
            if (!StackAllows(rec.Flags))
                break;
            TStateSet states = plan->States;
            if (rec.Flags & sfPopBefore)
                states = stack_.PopStates();
            else if (rec.Flags & sfPushBefore)
                stack_.PushStates(states);
            if (!rec.NoChange)
                states = (states - rec.Remove) | rec.Add;
            if (rec.Flags & sfPopAfter)
                states = stack_.PopStates();
            else if (rec.Flags & sfPushAfter)
                stack_.PushStates(states);
            if (rec.Flags & (sfPopBefore | sfPopAfter)) {
                next = PlanFor(states);
                if (next < 0) {
                    // No room for the states' plan: the token stands, and NextToken goes on from them.
                    FillBytes(out + (i - from), uint8_t(value), end - i);
                    i = end;
                    tell(states, TableStateOf(states));
                    told = nullptr;
                    break;
                }
            }
        } else if (vp->Kind != vkNext) {
            break;
        }
        if (next != planId) {
            planId = next;
            plan = plans_[size_t(planId)].get();
        }
        FillBytes(out + (i - from), uint8_t(value), end - i);
        i = end;
    }
    if (told) {
        if (told != plan)
            tell(plan->States, plan->TableState);
        lastPlan_ = planId;
    } else {
        lastPlan_ = -1;
    }
    if (i == from)
        return 0;
    triggerPending_ = false;
    s.MoveInRow(i);
    return i - from;
}
