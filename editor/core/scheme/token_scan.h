// One call of the tokenizer: the steps that read one token and the state they share.
//
// NextToken (after noting the editor; a container that another editor is rescanning answers nothing)
// makes a TTokenScan, reads and applies. The steps, in their order: keywords (the scheme's table, then
// the settings' extra table); the handler of the token value continues the token; without a keyword, the
// token record of the first character; the token is checked against the current states; its state record
// changes the states and the stack; containers open and close. On leaving, an armed scan sets the pending
// container and trigger flags.
//
// The scan reads through the editor's stream, or through a cursor over the stream's row (TRowCursor),
// for ScanRow, which leaves a token to NextToken when the cursor had to leave the row. Reading changes
// nothing of the scheme's state; Apply does, once the token is known.
#pragma once
#include "editor/core/scheme/scheme_tables.h"
#include <cstdint>

class TQuillopaneParser;

template <class Stream>
class TTokenScan {
public:
    // length receives the token's length once the scan is armed (kept in the scan meanwhile, so that the
    // hot loops count in a register).
    TTokenScan(TQuillopaneParser& scheme, Stream& stream, int32_t& length);
    // An armed scan sets the length and the scheme's flags on leaving, also by an error.
    ~TTokenScan();
    TTokenScan(const TTokenScan&) = delete;
    TTokenScan& operator=(const TTokenScan&) = delete;

    void Arm() { armed_ = true; }
    // Reads the token at the stream's position (not at the end of the text).
    void Read();
    // Checks the token against the current states and makes its changes of states, stack and container.
    // Returns the token's value (0..255); the stream stands behind the token.
    int32_t Apply();
    // What Read found: the token's value and whether it is a word of the settings' extra table.
    int32_t Value() const { return value_; }
    bool FromExtra() const { return fromExtra_; }

private:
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
    Stream& s_;
    int32_t& lengthOut_;
    int32_t length_ = 0;
    int32_t value_ = 0;
    const TStateRecord* record_ = nullptr;
    int32_t start_ = 0;
    uint8_t first_ = 0;
    bool keyword_ = false;
    bool fromExtra_ = false;
    bool armed_ = false;
};
