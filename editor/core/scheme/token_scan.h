// One call of the tokenizer: the steps that read one token and the state they share.
//
// NextToken makes a TTokenScan and runs it. The steps, in their order: a container that another editor
// is rescanning answers nothing; the editor is noted; keywords (the scheme's table, then the settings'
// extra table); the handler of the token value continues the token; without a keyword, the token record
// of the first character; the token is checked against the current states; its state record changes the
// states and the stack; containers open and close. On leaving, also by an error, the scan sets the
// pending container and trigger flags.
#pragma once
#include "editor/core/scheme/scheme_tables.h"
#include <cstdint>

class TEdStream;
class TQuillopaneParser;
class TQuillopaneView;

class TTokenScan {
public:
    // length receives the token's length when the scan ends (kept in the scan meanwhile, so that the hot
    // loops count in a register).
    TTokenScan(TQuillopaneParser& scheme, TEdStream& stream, int32_t& length);
    ~TTokenScan();
    TTokenScan(const TTokenScan&) = delete;
    TTokenScan& operator=(const TTokenScan&) = delete;

    // The token's value (0..255); the stream stands behind it.
    int32_t Run(TQuillopaneView* editor);

private:
    bool WaitsForAnotherContainer() const;
    void NoteEditor(TQuillopaneView* editor);
    void MatchKeywords();
    void ContinueWithHandler();
    void RunHandlerSteps(const THandlerRecord& h);
    void MatchTokenRecord();
    void RunTokenRecordSteps(const TTokenRecord& rec);
    // The common body: characters of a group up to an end that starts with a group, one character at a
    // time. The end's match may set endValue. False when a character outside the body ends it.
    bool RunGroupLoop(const TSchemeFirstPart& body, const TSchemeEndPart& end, bool endFirst, int32_t& endValue);
    // False when the token is not valid here: it becomes one character of value 0.
    bool Validate();
    void ChangeStates();
    void TrackContainer();
    // One character of value 0 from the token's start.
    void FallBack();

    TQuillopaneParser& p_;
    TEdStream& s_;
    int32_t& lengthOut_;
    int32_t length_ = 0;
    int32_t value_ = 0;
    const TStateRecord* record_ = nullptr;
    int32_t start_ = 0;
    uint8_t first_ = 0;
    bool keyword_ = false;
    bool fromExtra_ = false;
    bool started_ = false; // the flags are set on leaving once the scan got past the container check
};
