// The run-time half of the scheme component: NextToken and the scanning state.
#include "editor/core/lang/qp_settings.h"
#include "editor/core/lang/syntax_keywords.h"
#include "editor/core/scheme/quillopane_parser.h"
#include "editor/core/text/ed_stream.h"
#include "platform/exceptions.h"
#include <algorithm>
#include <cstring>

namespace {

// Whether two state sets share a state: this runs for nearly every character.
inline bool Meets(const TStateSet& a, const TStateSet& b) { return a.Intersects(b); }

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
    const TStateSet& states = keywords_->CurrentStates;
    for (size_t i = 0; i < 32; ++i)
        if (const unsigned both = states.Bits[i] & tables_.StatesWithTables.Bits[i]) {
            tokenTableState_ = int(i * 8) + __builtin_ctz(both);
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
    SelectTokenTable();
    CopyStatesToExtraTables();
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
    if (number < 0 || number >= kRecogniserCount || !Recognisers[number])
        return false;
    return Recognisers[number](s, length);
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

int32_t TQuillopaneParser::NextToken(TQuillopaneView* editor, TEdStream& s, int32_t& length)
{
    // 1. Another editor's container is still being rescanned.
    if (pendingContainer_ && !inContainer_)
        return 0;

    int32_t value = 0;
    const TStateRecord* record = nullptr;
    // 11. Also when leaving by an error.
    struct Leave {
        TQuillopaneParser& p;
        const int32_t& value;
        const TStateRecord*& record;
        ~Leave()
        {
            p.pendingContainer_ = p.inContainer_;
            p.triggerPending_ = p.tables_.Triggers[uint8_t(value)] && record &&
                                (record->Flags & (sfPushBefore | sfPushAfter));
        }
    } leave{*this, value, record};

    // 2.
    if (editor && editor != currentEditor_) {
        currentEditor_ = editor;
        if (std::find(editors_.begin(), editors_.end(), editor) == editors_.end())
            AttachKnown(editor);
    }

    // 3.
    const int32_t start = s.GetPosition();
    length = 0;
    if (s.Eof())
        return 0;
    const uint8_t first = uint8_t(s.CurChar());
    auto fallback = [&] {
        s.SetPosition(start);
        s.Next();
        length = 1;
        value = 0;
    };

    // 4. Keywords: the scheme's table, then the extra tables of the settings.
    int32_t startPosition = 0;
    int32_t startOffset = 0;
    bool fromExtra = false;
    PrepareRunTime();
    const TKeywordRecord* kw = nullptr;
    if (Meets(keywordStarts_[first], keywords_->CurrentStates)) {
        kw = keywords_->Match(s, keywords_->CaseFlag(), length, startPosition, startOffset, true);
    } else {
        // No keyword starts here: what a failed match leaves, without the walk.
        s.Next();
        length = 1;
    }
    if (!kw) {
        if (TKeywords* extra = settings_->KeywordLookup()) {
            s.SetPosition(start);
            kw = extra->Match(s, tables_.CaseSensitive ? 1 : 0, length, startPosition, startOffset, true);
            fromExtra = kw != nullptr;
        }
    }
    bool keyword = kw != nullptr;
    value = kw ? int32_t(uint8_t(kw->Value)) : 0;

    // 5. The handler of the token value continues the token.
    if (const THandlerRecord* h = tables_.Handlers[uint8_t(value)].get()) {
        const bool hasEnd = h->End.HasEnd();
        bool firstEnd = h->Body.First && hasEnd;
        if (GroupLoop(h->Body, h->End)) {
            // The common form, a group body up to a group end, one character at a time.
            const TStateSet& body = GroupSet(h->Body.Group);
            const TStateSet& endStart = GroupSet(h->End.Groups[0]);
            while (!s.Eof()) {
                const uint8_t c = uint8_t(s.CurChar());
                if (firstEnd && endStart.Contains(c) && MatchEnd(h->End, s, length, value))
                    break;
                firstEnd = true;
                if (!body.Contains(c)) {
                    fallback();
                    keyword = false;
                    break;
                }
                s.Next();
                ++length;
            }
        } else for (;;) {
            if (s.Eof())
                break;
            if (firstEnd && MatchEnd(h->End, s, length, value))
                break;
            firstEnd = hasEnd;
            const int32_t before = s.GetPosition();
            bool ok;
            if (!h->Body.Custom && h->Body.NotGroup && IsRecogniserClass(h->Body.Value)) {
                if (!CallRecogniser(RecogniserOfClass(h->Body.Value), s, length)) {
                    fallback();
                    keyword = false;
                }
                break;
            }
            bool custom = false;
            ok = BodyStep(h->Body, s, length, value, custom);
            if (!ok) {
                fallback();
                keyword = false;
                break;
            }
            // A step that takes nothing would repeat for ever.
            if (!hasEnd || s.GetPosition() == before)
                break;
        }
    }

    // 7. Token records by first character, when no keyword is left.
    if (!keyword) {
        const TTokenRecord* rec = TokenTable()[first].get();
        if (rec && Meets(rec->ValidStates, keywords_->CurrentStates)) {
            if (rec->Start.NotGroup) {
                s.SetPosition(start);
                length = 0;
                if (CallRecogniser(RecogniserOfClass(rec->Start.Value), s, length))
                    value = rec->Token;
                else
                    fallback();
            } else {
                if (s.GetPosition() != start + 1) {
                    s.SetPosition(start);
                    s.Next();
                }
                length = 1;
                value = rec->Token;
                bool firstEnd = rec->Body.First;
                if (GroupLoop(rec->Body, rec->End)) {
                    const TStateSet& body = GroupSet(rec->Body.Group);
                    const TStateSet& endStart = GroupSet(rec->End.Groups[0]);
                    while (!s.Eof()) {
                        const uint8_t c = uint8_t(s.CurChar());
                        int32_t endValue = value;
                        if (firstEnd && endStart.Contains(c) && MatchEnd(rec->End, s, length, endValue))
                            break;
                        firstEnd = true;
                        if (!body.Contains(c)) {
                            fallback();
                            break;
                        }
                        s.Next();
                        ++length;
                    }
                } else for (;;) {
                    if (s.Eof())
                        break;
                    int32_t endValue = value;
                    if (firstEnd && MatchEnd(rec->End, s, length, endValue))
                        break;
                    firstEnd = true;
                    const int32_t before = s.GetPosition();
                    int32_t bodyValue = 0;
                    bool custom = false;
                    if (!BodyStep(rec->Body, s, length, bodyValue, custom)) {
                        fallback();
                        break;
                    }
                    if (custom) {
                        value = bodyValue;
                        break;
                    }
                    if (s.GetPosition() == before)
                        break;
                }
            }
        }
    }

    // The states before this token, restored when the container it may open ends.
    if (!inContainer_)
        containerSaved_ = keywords_->CurrentStates;

    // 8. Validation against the current states.
    bool skipStateChange = false;
    record = tables_.StateRecords[uint8_t(value)].get();
    if (!fromExtra && record && !Meets(record->Valid, keywords_->CurrentStates)) {
        fallback();
        skipStateChange = true;
    } else if (s.GetPosition() == start) {
        fallback();
        skipStateChange = true;
    }
    if (skipStateChange)
        record = tables_.StateRecords[0].get();

    // 9. State change.
    if (!skipStateChange) {
        if (record) {
            if (record->Flags & sfPopBefore)
                PopStates();
            else if (record->Flags & sfPushBefore)
                stack_.PushStates(keywords_->CurrentStates);
            if (!record->NoChange) {
                keywords_->CurrentStates = (keywords_->CurrentStates - record->Remove) | record->Add;
                SelectTokenTable();
            }
            if (record->Flags & sfPopAfter)
                PopStates();
            else if (record->Flags & sfPushAfter)
                stack_.PushStates(keywords_->CurrentStates);
            CopyStatesToExtraTables();
        }
    }

    // 10. Containers.
    const int32_t position = s.GetPosition();
    const bool wasIn = inContainer_;
    if (wasIn && (position >= containerEnd_ || s.Eof())) {
        keywords_->CurrentStates = containerSaved_;
        SelectTokenTable();
        CopyStatesToExtraTables();
    }
    const bool opens = !wasIn && record && record->Container;
    if (opens) {
        containerEnd_ = position;
        containerToken_ = uint8_t(value);
    }
    inContainer_ = (wasIn && position < containerEnd_) || opens;
    return value & 0xFF;
}
