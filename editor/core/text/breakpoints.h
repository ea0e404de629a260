// Breakpoints on lines of a text store and the execution-line marker; both follow every edit.
#pragma once
#include "editor/core/base/qp_base.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TQP_Breakpoints;
class TTextStore;
class TQuillopaneView;

class TQP_BreakpointData {
public:
    TQP_BreakpointData(int32_t line, int32_t data, const std::string& text, bool active);
    ~TQP_BreakpointData();
    TQP_BreakpointData(const TQP_BreakpointData&) = delete;
    TQP_BreakpointData& operator=(const TQP_BreakpointData&) = delete;

    void SetActive(bool flag);
    bool Active() const { return active_; }
    bool Valid() const { return valid_; }

    int32_t Offset = 0; // character offset of the line start
    int32_t Data = 0;
    int32_t Line = 0;   // 0-based line given at creation; not updated by edits
    std::string Text;

    std::function<void(TQP_BreakpointData&)> OnFree;
    std::function<void(TQP_BreakpointData&)> OnStateChange;

private:
    friend class TQP_Breakpoints;
    bool valid_ = true;
    bool active_ = false;
    TQP_Breakpoints* owner_ = nullptr;
};

class TQP_Breakpoints : public TQP_Base {
public:
    explicit TQP_Breakpoints(TTextStore* store = nullptr);
    ~TQP_Breakpoints() override;

    const char* ClassName() const override { return "TQP_Breakpoints"; }
    std::unique_ptr<TQP_Base> NewInstance() const override { return std::make_unique<TQP_Breakpoints>(); }

    // Takes ownership; a breakpoint on the same line (same offset) is freed first.
    TQP_BreakpointData* Add(std::unique_ptr<TQP_BreakpointData> breakpoint);
    // Frees a breakpoint of this list (it reports its free event).
    void Remove(TQP_BreakpointData* breakpoint);
    TQP_BreakpointData* FindAt(int32_t offset);
    bool FindByLine(int32_t line, TQP_BreakpointData*& breakpoint);
    virtual void StateChanged(TQP_BreakpointData& breakpoint);
    virtual bool GetLineStyle(int32_t offset, int& glyph, int32_t& foreColor, int32_t& backColor);
    // An insertion (delta > 0) or deletion (delta < 0) at position; for a deletion the store's rows
    // must still hold the deleted text.
    virtual void TextChanged(int32_t position, int32_t delta);

    void SetForeColor(int32_t c);
    void SetBackColor(int32_t c);
    void SetActiveForeColor(int32_t c);
    void SetActiveBackColor(int32_t c);
    void SetEditor(TQuillopaneView* editor) { editor_ = editor; }
    TQuillopaneView* Editor() const { return editor_; }
    void SetStore(TTextStore* store) { store_ = store; }

    int Count() const { return int(items_.size()); }
    TQP_BreakpointData* Item(int i) const { return items_[size_t(i)].get(); }

    int GlyphIndex = 12;
    int ActiveGlyphIndex = 11;
    int32_t ForeColor = 0xFFFF;
    int32_t BackColor = 0x8000;
    int32_t ActiveForeColor = 0xFFFFFF;
    int32_t ActiveBackColor = 255;
    int ChangeKind = 0; // 2 while an addition is reported, 1 while a state change is, else 0

    // Pointed by the attaching editor at its events.
    std::function<void(TQP_BreakpointData&)> OnStateChange;
    std::function<void(TQP_BreakpointData&)> OnFree;

protected:
    friend class TQP_BreakpointData;
    void Repaint();
    void Detach(TQP_BreakpointData* breakpoint); // called by a dying breakpoint
    void Sort();
    int32_t LineOffset(int32_t line);
    // Where the offset of a marker goes after a deletion; -1 = its line went with the deletion.
    int32_t OffsetAfterDelete(int32_t offset, int32_t position, int32_t n, bool* joined);

    TTextStore* store_ = nullptr;
    TQuillopaneView* editor_ = nullptr;
    std::vector<std::unique_ptr<TQP_BreakpointData>> items_;
    bool sorted_ = true;
    bool destroying_ = false;
};

class TQP_CodeBreak : public TQP_Breakpoints {
public:
    explicit TQP_CodeBreak(TTextStore* store = nullptr);
    const char* ClassName() const override { return "TQP_CodeBreak"; }
    std::unique_ptr<TQP_Base> NewInstance() const override { return std::make_unique<TQP_CodeBreak>(); }

    void ShowAtLine(int32_t line);
    void Hide();
    bool Shown() const { return marker_.Active(); }
    int32_t MarkerOffset() const { return marker_.Offset; }
    bool GetLineStyle(int32_t offset, int& glyph, int32_t& foreColor, int32_t& backColor) override;
    void TextChanged(int32_t position, int32_t delta) override;

private:
    TQP_BreakpointData marker_{0, 0, std::string(), false};
};
