// The run-time half of the scheme component: NextToken and the scanning state.
#include "editor/core/lang/qp_settings.h"
#include "editor/core/lang/syntax_keywords.h"
#include "editor/core/scheme/quillopane_parser.h"
#include "editor/core/scheme/token_scan.h"
#include "editor/core/text/ed_stream.h"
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
    tokenTableState_ = -1;
    if (tables_.NoStateTables)
        return;
    // A word at a time: this runs at every change of states. Member n is bit n of the little-endian words.
    const TStateSet& states = keywords_->CurrentStates;
    for (size_t i = 0; i < 4; ++i)
        if (const uint64_t both = states.Word(i) & tables_.StatesWithTables.Word(i)) {
            tokenTableState_ = int(i * 64) + __builtin_ctzll(both);
            return;
        }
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

bool TQuillopaneParser::CallCustomParse(int32_t id, TEdStream& s, int32_t& length, int32_t& value)
{
    if (!OnCustomParse || (ComponentState & csDesigning))
        return false;
    return OnCustomParse(*this, id, s, length, value);
}

bool TQuillopaneParser::BodyStep(const TSchemeFirstPart& body, TEdStream& s, int32_t& length, int32_t& value,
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

bool TQuillopaneParser::MatchEnd(const TSchemeEndPart& end, TEdStream& s, int32_t& length, int32_t& value)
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

BM_SCAN_STEP TTokenScan::TTokenScan(TQuillopaneParser& scheme, TEdStream& stream, int32_t& length)
    : p_(scheme), s_(stream), lengthOut_(length)
{
}

BM_SCAN_STEP TTokenScan::~TTokenScan()
{
    if (!started_)
        return;
    lengthOut_ = length_;
    p_.pendingContainer_ = p_.inContainer_;
    p_.triggerPending_ =
        p_.tables_.Triggers[uint8_t(value_)] && record_ && (record_->Flags & (sfPushBefore | sfPushAfter));
}

BM_SCAN_STEP int32_t TTokenScan::Run(TQuillopaneView* editor)
{
    if (WaitsForAnotherContainer())
        return 0;
    started_ = true;
    NoteEditor(editor);
    start_ = s_.GetPosition();
    if (s_.Eof())
        return 0;
    first_ = uint8_t(s_.CurChar());
    MatchKeywords();
    ContinueWithHandler();
    if (!keyword_)
        MatchTokenRecord();
    // The states before this token, restored when the container it may open ends.
    if (!p_.inContainer_)
        p_.containerSaved_ = p_.keywords_->CurrentStates;
    if (Validate())
        ChangeStates();
    TrackContainer();
    return value_ & 0xFF;
}

BM_SCAN_STEP bool TTokenScan::WaitsForAnotherContainer() const
{
    return p_.pendingContainer_ && !p_.inContainer_;
}

BM_SCAN_STEP void TTokenScan::NoteEditor(TQuillopaneView* editor)
{
    if (editor && editor != p_.currentEditor_) {
        p_.currentEditor_ = editor;
        if (std::find(p_.editors_.begin(), p_.editors_.end(), editor) == p_.editors_.end())
            p_.AttachKnown(editor);
    }
}

BM_SCAN_STEP void TTokenScan::FallBack()
{
    s_.SetPosition(start_);
    s_.Next();
    length_ = 1;
    value_ = 0;
}

BM_SCAN_STEP void TTokenScan::MatchKeywords()
{
    int32_t startPosition = 0;
    int32_t startOffset = 0;
    p_.PrepareRunTime();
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

BM_SCAN_STEP bool TTokenScan::RunGroupLoop(const TSchemeFirstPart& body, const TSchemeEndPart& end, bool endFirst,
                                           int32_t& endValue)
{
    const TStateSet& bodySet = p_.GroupSet(body.Group);
    const TStateSet& endStart = p_.GroupSet(end.Groups[0]);
    // An end of one group that stays out of the token is met wherever its group holds the character.
    const bool oneGroupEnd = end.GroupCount == 1 && !end.Include;
    while (!s_.Eof()) {
        // Up to the row's last character a step is a plain count: those characters are read as text.
        if (const TLineNode* row = s_.Row()) {
            const int32_t offset = s_.Offset();
            const int32_t run = std::min(row->Length - 1 - offset, s_.Length() - 1 - s_.GetPosition());
            if (run > 0) {
                const auto* text = reinterpret_cast<const uint8_t*>(static_cast<const char*>(row->Text)) + offset;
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
                    s_.SetPosition(s_.GetPosition() + i);
                    length_ += i;
                }
                if (ended)
                    return true;
            }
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

BM_SCAN_STEP void TTokenScan::ContinueWithHandler()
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

void TTokenScan::RunHandlerSteps(const THandlerRecord& h)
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

BM_SCAN_STEP void TTokenScan::MatchTokenRecord()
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

void TTokenScan::RunTokenRecordSteps(const TTokenRecord& rec)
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

BM_SCAN_STEP bool TTokenScan::Validate()
{
    record_ = p_.tables_.StateRecords[uint8_t(value_)].get();
    const bool valid = fromExtra_ || !record_ || Meets(record_->Valid, p_.keywords_->CurrentStates);
    if (valid && s_.GetPosition() != start_)
        return true;
    FallBack();
    record_ = p_.tables_.StateRecords[0].get();
    return false;
}

BM_SCAN_STEP void TTokenScan::ChangeStates()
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

BM_SCAN_STEP void TTokenScan::TrackContainer()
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
    TTokenScan scan(*this, s, length);
    return scan.Run(editor);
}
