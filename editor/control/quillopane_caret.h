// The caret accessor: reads and moves the editor's caret by 1-based display coordinates.
#pragma once
#include <cstdint>

class TCustomQuillopane;

class TQP_CaretControl {
public:
    explicit TQP_CaretControl(TCustomQuillopane& editor) : editor_(editor) {}
    TQP_CaretControl(const TQP_CaretControl&) = delete;
    TQP_CaretControl& operator=(const TQP_CaretControl&) = delete;

    // The display column (the virtual one beyond a row's end) and the row of the caret.
    int32_t GetColumn() const;
    int32_t GetLine() const;
    // Each setter leaves an empty selection and repaints. A column past a row's end stops at the row's end;
    // a row past the last row puts the caret at the text's end.
    void SetCharColumn(int32_t n);
    void SetPos(int32_t column, int32_t row);
    void SetColumn(int32_t n);
    void SetLine(int32_t n);

private:
    TCustomQuillopane& editor_;
};
