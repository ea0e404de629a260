// The plain-text edit control of the compare panes: a gutter, one background colour, a modified mark and a
// number of the owner's per line, editing, selection, scrolling, the clipboard, a drag that moves the
// selected text, and dropped files handed to the owner.
#pragma once
#include "integrations/compare/code_lines.h"
#include "platform/codepage.h"
#include <QAbstractScrollArea>
#include <QPoint>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QPainter;

class TCodeEdit : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kTextMargin = 4; // left of the text and above the first row
    static constexpr int kAutoGutterEmpty = 20;

    using TNotifyEvent = std::function<void(TCodeEdit& sender)>;
    // The first dropped file; accepted says whether the drop is taken.
    using TDropFilesEvent = std::function<void(TCodeEdit& sender, const std::string& fileName, bool& accepted)>;
    // The gutter of one row without automatic numbers: row is its index, tag its number field.
    using TPaintMargin = std::function<void(TCodeEdit& sender, QPainter& canvas, const QRect& margin, int32_t row,
                                            int32_t tag)>;
    using TMouseEvent = std::function<void(TCodeEdit& sender, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                                           int x, int y)>;

    explicit TCodeEdit(QWidget* parent = nullptr);
    ~TCodeEdit() override;

    TLines& Lines() { return lines_; }
    const TLines& Lines() const { return lines_; }

    // The control's background; lines in the old colour take the new one.
    uint32_t Color() const { return color_; }
    void SetColor(uint32_t color);
    uint32_t ModifiedLineColor = 14737632;
    bool AutoLineNum() const { return autoLineNum_; }
    void SetAutoLineNum(bool on);
    int GutterWidth() const { return gutterWidth_; }
    void SetGutterWidth(int width);
    // A gutter wide enough for the numbers up to count, and a character more.
    int GutterWidthFor(int32_t count) const;
    bool ReadOnly = false;
    bool WantTabs = false;
    int TabSize() const { return tabSize_; }
    void SetTabSize(int size);
    // The code page the lines' bytes are in: what a byte shows, how far the caret steps, what the clipboard
    // gives and takes. Text typed or pasted is written in it; a character it lacks is refused.
    TCodePage CodePage() const { return page_; }
    void SetCodePage(TCodePage page);
    // Text in the program's form as the lines' bytes; none (told to the user) when the page lacks a character.
    std::optional<std::string> PageBytes(const std::string& text) const;

    // The caret: x the byte column in its line, y the row.
    QPoint CaretPos() const { return {caretCol_, caretRow_}; }
    void SetCaretPos(int32_t column, int32_t row);
    // Offsets count two characters between lines; start <= end.
    int64_t SelStart() const { return std::min(anchorOffset(), caretOffset()); }
    int64_t SelEnd() const { return std::max(anchorOffset(), caretOffset()); }
    // The anchor stays at anchor, the caret goes to caret.
    void SetSelection(int64_t anchor, int64_t caret);
    std::string SelText() const;
    bool HasSelection() const { return SelStart() != SelEnd(); }

    int32_t TopRow() const { return topRow_; }
    void SetTopRow(int32_t row);
    int32_t LeftCol() const { return leftCol_; }
    void SetLeftCol(int32_t column);
    int32_t VisibleRows() const { return visibleRows_; }
    int32_t VisibleCols() const { return visibleCols_; }
    int32_t LongestLine() const { return longest_; }
    qreal CharWidth() const { return charWidth_; }
    int LineHeight() const { return lineHeight_; }
    // Where row's text starts on the viewport, and the first pixel right of the gutter.
    int RowTop(int32_t row) const { return kTextMargin + (row - topRow_) * lineHeight_; }
    int TextLeft() const { return gutterWidth_ + kTextMargin; }

    // The display columns a line takes up to its byte column, tabs expanded.
    int32_t ColumnOf(int32_t row, int32_t byteColumn) const;
    // The byte column at or nearest before a display column.
    int32_t ByteColumnAt(int32_t row, int32_t column) const;
    int64_t OffsetOf(int32_t column, int32_t row) const;
    QPoint PosOfOffset(int64_t offset) const;

    void CutToClipboard();
    void CopyToClipboard();
    void PasteFromClipboard();
    void SelectAll();

    TDropFilesEvent OnDropFiles;
    TPaintMargin OnPaintLeftMargin;
    TNotifyEvent OnScroll;
    TNotifyEvent OnSelectionChange;
    TNotifyEvent OnCaretPtChange;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;

protected:
    // Replaces the selection by text as typed.
    virtual void TypeText(const std::string& text);
    virtual void SelectionChanged();
    virtual void CaretPtChanged();

    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int64_t caretOffset() const { return OffsetOf(caretCol_, caretRow_); }
    int64_t anchorOffset() const { return OffsetOf(anchorCol_, anchorRow_); }
    // Fires the selection and caret events for what changed since it was made.
    class TChangeReport;
    void LinesChanged(int32_t index, int32_t removed, int32_t inserted);
    void UpdateMetrics();
    void UpdateAutoGutter();
    void UpdateScrollBars();
    void MeasureLines(int32_t index, int32_t count);
    // Moves the caret, extending the selection or collapsing it; keeps it in view.
    void MoveCaret(int32_t column, int32_t row, bool extend, bool keepColumn = false);
    void MoveCaretToOffset(int64_t offset, bool extend);
    void ScrollCaretIntoView();
    void ReplaceRange(int64_t start, int64_t end, const std::string& text);
    bool HandleMoveKey(QKeyEvent* event);
    bool HandleEditKey(QKeyEvent* event);
    void DeleteForward();
    void DeleteBackward();
    int32_t NextCharColumn(int32_t row, int32_t column) const;
    int32_t PrevCharColumn(int32_t row, int32_t column) const;
    int64_t WordRight(int64_t offset) const;
    int64_t WordLeft(int64_t offset) const;
    // The text position under a viewport point, rows and columns clamped to the text.
    QPoint PositionAt(QPoint point) const;
    bool InSelection(int64_t offset) const { return HasSelection() && offset >= SelStart() && offset < SelEnd(); }
    void MoveSelectionTo(int64_t offset);
    void PaintRow(QPainter& painter, int32_t row, int width, bool focused);
    void PaintText(QPainter& painter, const std::string& text, int y, int32_t fromColumn, int32_t toColumn);
    void PaintGutter(QPainter& painter, int height, bool focused);

    TLines lines_;
    TCodePage page_ = TCodePage::Utf8;
    uint32_t color_;
    bool autoLineNum_ = true;
    int gutterWidth_ = 0;
    int tabSize_ = 4;
    int32_t caretCol_ = 0, caretRow_ = 0;
    int32_t rememberedColumn_ = 0; // the display column vertical moves keep
    int32_t anchorCol_ = 0, anchorRow_ = 0;
    int32_t topRow_ = 0, leftCol_ = 0;
    int32_t longest_ = 60;
    qreal charWidth_ = 8;
    int lineHeight_ = 16;
    int ascent_ = 12;
    int32_t visibleRows_ = 0, visibleCols_ = 0;
    bool scrolling_ = false;
    bool editing_ = false;
    // A press inside the selection waits to move it; a press elsewhere selects while dragged.
    enum class TDrag { None, Select, Move } drag_ = TDrag::None;
    QPoint pressPoint_;
    bool dragMoved_ = false;
};
