// The highlighting scheme component: compiled tables, settings, attached editors and the run-time tokenizer.
//
// The editor's highlighting pass drives the tokenizer through this interface (THighlightScan in
// highlight_scan.h is the shared driver):
//   GetAnchorStates     token values at which tokenizing may restart
//   ResetState(T)       the scanning state for a restart at a character of token value T
//   NextToken           one token: its value, its length, the stream left behind it
//   ScanRow             the tokens of the rest of a row that NextToken would read the same way, at once
//   GetContainerPending a container token was read; the pass rescans its text in container mode
//   TriggerPending      the last token carries a trigger context (HasTriggerContexts tells whether any do)
//   GetTriggerContext   the trigger record of a token; ResetScan + ApplyTriggerState restart after a look-back
//   InBoundState        re-highlighting must go on past unchanged rows
//   CaseSensitive, UsesCustomParse, Settings().GetStyleIndex / GetCapitalisation
#pragma once
#include "editor/core/base/state_set.h"
#include "editor/core/scheme/rt_stack.h"
#include "editor/core/scheme/scheme_plans.h"
#include "editor/core/scheme/scheme_recognisers.h"
#include "editor/core/scheme/scheme_tables.h"
#include "editor/core/text/quillopane_view.h"
#include "platform/streams.h"
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TEdStream;
class TRowCursor;
class TQP_Settings;
class TSyntaxKeywords;
class TKeywords;

// Component states that change what the component does.
enum : unsigned { csLoading = 1, csDesigning = 2, csDestroying = 4 };

class TCustomQuillopaneParser;

// The host's recogniser: parse id, the stream at the token so far, its length and value (both may change).
using TCustomParseEvent = std::function<bool(TCustomQuillopaneParser& sender, int32_t parseId, TEdStream& stream,
                                             int32_t& kLength, int32_t& kValue)>;
using TVersionErrorEvent =
    std::function<void(TCustomQuillopaneParser& sender, uint16_t versionEncountered, uint16_t versionExpected)>;

class TCustomQuillopaneParser : public TEditorUser {
public:
    TCustomQuillopaneParser() = default;
    virtual ~TCustomQuillopaneParser() = default;
    TCustomQuillopaneParser(const TCustomQuillopaneParser&) = delete;
    TCustomQuillopaneParser& operator=(const TCustomQuillopaneParser&) = delete;

    virtual const char* ClassName() const { return "TCustomQuillopaneParser"; }

    std::function<void(TCustomQuillopaneParser& sender)> OnModifyProperties;

    virtual int32_t NextToken(TQuillopaneView* editor, TEdStream& stream, int32_t& length) = 0;
    virtual void ResetState(uint8_t token) = 0;
    virtual bool ModifyProperties() = 0;

    // The removal notice of an editor that goes away (sent by the editor's destructor).
    void Notification(TQuillopaneView* editor) override = 0;

    std::string Name;
    unsigned ComponentState = 0;
};

class TQuillopaneParser : public TCustomQuillopaneParser {
public:
    TQuillopaneParser();
    ~TQuillopaneParser() override;

    const char* ClassName() const override { return "TQuillopaneParser"; }

    // Published properties.
    bool AutoScriptUpdate = false;
    std::string Compile;      // stored text; nothing reads it
    std::string RegistryKey;
    bool UseRegistry = false;
    const std::string& Script() const { return script_; }
    // Stores the file name; compiles it only in design mode and not while loading.
    void SetScript(const std::string& name);
    TCustomParseEvent OnCustomParse;
    TVersionErrorEvent OnParserVersionError;

    // Frees every table, resets the settings and makes a new keyword table and state stack.
    void Clear();
    // SetScript, CompileScript, CompileFromStream and Loaded compile, so they come with the compiler's
    // library (editor/core/scheme/compiler); the rest of the component does without it.
    // Compiles the file Script names (nothing when it is empty or missing) and refreshes the editors.
    void CompileScript();
    // The compile routine: clears, then compiles the script text; "<...>" includes and the script's own
    // quoted ones come from includeFolder. Errors propagate; the tables filled so far stay.
    void CompileFromStream(TStream& script, const std::string& includeFolder);
    // Copies tables and settings of another scheme (not Script, the name or the events).
    // EQuillopane "Cannot assign a %s to %s" for a source of another class.
    void Assign(const TCustomQuillopaneParser& source);
    // After being loaded from a stored form.
    void Loaded();

    // The compiled tables as one stream (format version 54 written, 50 and later read). A failed load
    // leaves the scheme as it was; errors are raised as Exception "<Name>: <reason>". Tables of a version
    // below 50 go to OnParserVersionError, or an information box, or while loading EQuillopaneParserError.
    void SaveToStream(TStream& stream);
    void LoadFromStream(TStream& stream);
    // The style string of the settings; applying one refreshes the editors. A damaged string leaves the
    // settings as they were and raises.
    std::string GetStyleString() const;
    void SetStyleString(const std::string& text);
    // The style string and the key bindings under RegistryKey, named after the language.
    void SaveToRegistry();

    void AttachEditor(TQuillopaneView* editor);
    void DetachEditor(TQuillopaneView* editor);
    void Notification(TQuillopaneView* editor) override;
    // Every attached editor applies the scheme again; a failing editor (Exception) is skipped.
    void RefreshEditors();
    void RelayoutEditors();
    bool ModifyProperties() override;
    const std::vector<TQuillopaneView*>& Editors() const { return editors_; }

    // The compiled tables, the settings and the keyword table of the %%words section.
    TSchemeTables& Tables() { return tables_; }
    const TSchemeTables& Tables() const { return tables_; }
    TQP_Settings& Settings() { return *settings_; }
    const TQP_Settings& Settings() const { return *settings_; }
    TSyntaxKeywords& Keywords() { return *keywords_; }
    const TSyntaxKeywords& Keywords() const { return *keywords_; }

    bool CaseSensitive() const { return tables_.CaseSensitive; }
    bool UsesCustomParse() const { return tables_.UsesCustomParse; }
    bool HasTriggerContexts() const { return tables_.HasTriggers(); }

    // Run-time tokenizer.
    int32_t NextToken(TQuillopaneView* editor, TEdStream& stream, int32_t& length) override;
    // The tokens that lie whole in the row the stream stands on, from its position on, read as NextToken
    // would read them one by one (for the editor it last read for, outside a container): their values go
    // to out, a byte per character from the stream's offset on. It stops at the row's end or before a
    // token it leaves to NextToken: one that reads past the row, uses the state stack, opens a container,
    // sets a trigger or uses a recogniser of the host's. Returns the characters read; the stream stands
    // behind them.
    int32_t ScanRow(TQuillopaneView* editor, TEdStream& stream, uint8_t* out);
    void ResetState(uint8_t token) override;
    void ResetScan();
    // The scanning state between two tokens outside a container, kept by a pass that pauses at a row's end.
    struct TScanState {
        TStateSet States;
        std::vector<TStateSet> Stack;
        bool TriggerPending = false;
        std::string Label;
    };
    TScanState SaveScanState() const;
    void RestoreScanState(const TScanState& state);
    TStateSet GetAnchorStates() const { return tables_.AnchorSet; }
    bool InBoundState() const;
    bool GetContainerPending() const { return pendingContainer_; }
    // Exception "Invalid trigger token" for a token without a trigger record.
    TTriggerRecord GetTriggerContext(uint8_t token) const;
    void ApplyTriggerState(uint8_t token, uint8_t value);
    bool TriggerPending() const { return triggerPending_; }
    // Off by default: a pop on an empty state stack raises "Stack underflow" out of NextToken. On: such a
    // pop does nothing (the highlighting pass uses this).
    void SetTolerantPop(bool on) { tolerantPop_ = on; }
    bool TolerantPop() const { return tolerantPop_; }

    // Run-time look-ups are prepared once from the tables and the keyword table. Whoever fills those
    // directly (a loader of stored tables, after Clear) calls this at the end: it also puts the scanning
    // state on the start set.
    void TablesChanged();

    const TStateSet& CurrentStates() const;
    void SetCurrentStates(const TStateSet& states);
    const TRTStack& StateStack() const { return stack_; }
    // The name the label recognisers remembered (a here-document's), empty after ResetState.
    const std::string& Label() const { return label_; }
    bool InContainer() const { return inContainer_; }
    TQuillopaneView* CurrentEditor() const { return currentEditor_; }

    // The fourteen recognisers, in their fixed order.
    TRecogniser Recognisers[kRecogniserCount] = {};

private:
    template <class Stream>
    friend class TTokenScan; // the steps of NextToken
    void AttachKnown(TQuillopaneView* editor);
    void AddSettingsUser(TQuillopaneView* editor);
    void RemoveSettingsUser(TQuillopaneView* editor);
    void SelectTokenTable();
    const TTokenTable& TokenTable() const;
    void CopyStatesToExtraTables();
    // The characters of a group id (negation applied); empty for an unknown id. Valid after PrepareRunTime.
    const TStateSet& GroupSet(uint16_t id) const { return id < groupSets_.size() ? groupSets_[id] : noGroup_; }
    void PrepareRunTime();
    void BuildRunTime();
    int TableStateOf(const TStateSet& states) const;
    // The plans of ScanRow: dropped when what they were made from changed; made as needed, up to a cap
    // (PlanFor answers -1 beyond it).
    void PreparePlans();
    int PlanFor(const TStateSet& states);
    int NewPlan(const TStateSet& states);
    const TCharPlan& BuildCharPlan(TStatePlan& plan, uint8_t c);
    const TValuePlan& BuildValuePlan(int plan, uint8_t value);
    const uint8_t* RunClasses(uint16_t body, uint16_t end);
    // Whether the state record's pushes and pops can be made on the stack as it is (none on an empty one).
    bool StackAllows(uint8_t flags) const;
    // Through the stream, or a cursor over its row (which leaves it for what only the stream may do: the
    // host's recognisers, the fourteen, which the host may replace, and the label ones).
    bool CallRecogniser(int32_t number, TEdStream& s, int32_t& length);
    bool CallRecogniser(int32_t number, TRowCursor& s, int32_t& length);
    bool CallCustomParse(int32_t id, TEdStream& s, int32_t& length, int32_t& value);
    bool CallCustomParse(int32_t id, TRowCursor& s, int32_t& length, int32_t& value);
    template <class Stream>
    bool BodyStep(const TSchemeFirstPart& body, Stream& s, int32_t& length, int32_t& value, bool& custom);
    template <class Stream>
    bool MatchEnd(const TSchemeEndPart& end, Stream& s, int32_t& length, int32_t& value);
    void PopStates();

    std::string script_;
    TSchemeTables tables_;
    std::unique_ptr<TQP_Settings> settings_;
    std::unique_ptr<TSyntaxKeywords> keywords_;
    std::vector<TQuillopaneView*> editors_;

    // Scanning state; the current states live in the keyword table.
    TRTStack stack_;
    int tokenTableState_ = -1; // the state whose token table is selected; -1 = the default table
    TQuillopaneView* currentEditor_ = nullptr;
    bool inContainer_ = false;
    int32_t containerEnd_ = 0;
    uint8_t containerToken_ = 0;
    TStateSet containerSaved_;
    bool pendingContainer_ = false;
    bool triggerPending_ = false;
    bool tolerantPop_ = false;
    std::string label_;

    // Built from the tables when they change: group id -> characters, and per first character the states
    // in which a keyword of the scheme's table can start with it.
    std::vector<TStateSet> groupSets_;
    TStateSet noGroup_;
    std::array<TStateSet, 256> keywordStarts_;
    const TSyntaxKeywords* preparedKeywords_ = nullptr;
    uint64_t generation_ = 1;
    uint64_t preparedGeneration_ = 0;
    uint64_t preparedStamp_ = 0;

    std::vector<std::unique_ptr<TStatePlan>> plans_;
    std::array<TCharPlan, 256> handlerPlans_;
    // The character classes of the group loops, per pair of body and end group.
    std::unordered_map<uint32_t, std::unique_ptr<std::array<uint8_t, 256>>> runClasses_;
    std::unordered_map<TStateSet, uint16_t, TStateSetHash> planIndex_;
    // The plans PlanFor found last, tried before the index: a pop mostly goes back to one of a few.
    std::array<int, 4> recentPlans_{-1, -1, -1, -1};
    int lastPlan_ = -1;
    uint64_t planGeneration_ = 0;
    const TSyntaxKeywords* planKeywords_ = nullptr;
    uint64_t planStamp_ = 0;
    const TKeywords* planExtra_ = nullptr;
    uint64_t planExtraStamp_ = 0;
};
