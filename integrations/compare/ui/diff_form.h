// The compare window: two texts side by side, aligned with filler rows and coloured by kind of difference,
// the change bar beside them, a character view of the caret row, navigation from change to change and the
// merge of a block from the left pane into the right one, whose text the window hands back on OK.
#pragma once
#include "integrations/compare/diff.h"
#include "integrations/compare/ui/compare_host.h"
#include <QDialog>
#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QScrollArea;
class QSplitter;
class QStatusBar;
class QToolBar;
class TCodeEdit;
struct TWindowPlacementRec;

// A widget its owner paints and answers mouse releases for.
class TPaintBox : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    std::function<void(QPainter& painter)> OnPaint;
    std::function<void(QMouseEvent* event)> OnMouseUp;
    std::function<void()> OnResize;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

// The character view of one row pair: a strip of cells, the left character above the right one.
class TCharView : public QWidget {
    Q_OBJECT
public:
    enum TCellKind : uint8_t { ckEqual, ckAdd, ckChange, ckDelete };
    struct TCell {
        int32_t Upper = -1, Lower = -1; // indexes into the characters of each side; -1 for a blank
        TCellKind Kind = ckEqual;
    };

    explicit TCharView(QWidget* parent = nullptr);
    // Stops and waits for the worker's comparison.
    ~TCharView() override;
    // colors: the window, add, change and delete colours. A pair the window's thread cannot compare within
    // its budget is compared on the worker; a later Build or Clear drops that comparison.
    void Build(std::string upper, std::string lower, const QFont& font, const std::vector<uint32_t>& colors);
    void Clear();
    const std::vector<TCell>& Cells() const { return cells_; }
    // The pair was too long to compare by characters within the worker's budget: its cells are one change.
    bool Declined() const { return declined_; }
    // The worker is still comparing the pair: meanwhile its cells are one change.
    bool Pending() const { return pending_; }
    // Ends the worker's comparison and its thread; the cells stay as they are.
    void StopWorker();
    // The worker has a pair in hand or waiting; once not, what it found has been posted to the view.
    bool WorkerBusy() const;
    // The character of a cell's side as text ("" for a blank).
    std::string CellText(const TCell& cell, bool upper) const;
    int CellWidth() const { return cellWidth_; }
    int TextHeight() const { return textHeight_; }
    QSize sizeHint() const override;

signals:
    // The worker's comparison of the pair shown has come in: its cells, or its decline.
    void Settled();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class TWorker;
    void SetCells(const std::vector<TDiffChange>& changes);
    // The worker's result for the pair shown now: an older pair's never arrives.
    void TakeResult(const std::vector<TDiffChange>& changes, bool declined);

    std::string upper_, lower_;
    std::vector<std::string_view> upperChars_, lowerChars_;
    std::vector<TCell> cells_;
    std::vector<uint32_t> colors_;
    int cellWidth_ = 8, textHeight_ = 16;
    bool declined_ = false;
    bool pending_ = false;
    std::unique_ptr<TWorker> worker_;
};

class TDiffForm : public QDialog {
    Q_OBJECT
public:
    // host: the main window's documents and open dialog (none: no load menus, and OK counts as Cancel);
    // placement: the remembered placement of the window, restored when it is first shown and kept on close.
    explicit TDiffForm(TCompareHost* host, TWindowPlacementRec* placement, QWidget* parent = nullptr);
    ~TDiffForm() override;

    // Fills one side with the text's lines (an empty text empties it), bytes in page; once both sides have
    // lines they are compared and the caret goes to the first change.
    void LoadSide(const std::string& text, const std::string& name, bool right, TCodePage page = TCodePage::Utf8);
    // The file's lines, captioned with its name and time; a file that cannot be read leaves the side empty.
    // Its bytes are in page, or without one in the page an editor would read them in.
    void LoadSideFromFile(const std::string& fileName, bool right, std::optional<TCodePage> page = std::nullopt);
    void SetTabSize(int size);

    // After OK: the right pane's text with LF line ends, in the right side's page.
    const std::string& ResultText() const { return result_; }
    bool Compared() const { return compared_; }
    int ChangeCount() const { return diff_.ChangeCount(); }

    // The change bar's picture, as high and wide as the bar.
    const QImage& ChangeBarPicture() const { return changeBar_; }
    // The percentage of the space beside the splitter that the left panel takes.
    double LeftShare() const { return leftShare_; }

    // Sounded when the navigation finds no further change.
    std::function<void()> OnBeep;

    // The navigation and merge commands; sender stands for the pane the command came from.
    void Act_ChangeDownExecute(QObject* sender = nullptr);
    void Act_ChangeUpExecute();
    void Act_mergeExecute();
    void Act_OpenFileExecute();
    void BtnOkClick();
    void BtnCancelClick();

    static constexpr int kDiffBarWidth = 12;

    QStatusBar* StatusBar;
    TPaintBox* PaintBoxDiffAdd;
    TPaintBox* PaintBoxDiffRemove;
    TPaintBox* PaintBoxDiffChange;
    QLabel* StatusText;
    QWidget* PanelClient;
    QWidget* PanelLeft;
    QWidget* PanelRight;
    QLabel* Label_Caption_Left;
    QLabel* Label_Info_Left;
    QLabel* Label_Caption_Right;
    QLabel* Label_Info_Right;
    TCodeEdit* CodeEditLeft;
    TCodeEdit* CodeEditRight;
    QWidget* PanelDiffBar;
    TPaintBox* PaintBoxDiffs;
    QSplitter* Splitter;
    QWidget* PanelLineDiff;
    QScrollArea* ScrollBoxLineDiff;
    TCharView* ImageLineDiff;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;
    QMenuBar* MenuBar;
    QToolBar* ToolBar;
    QAction* Act_OpenFile;
    QAction* Act_merge;
    QAction* Act_ChangeDown;
    QAction* Act_ChangeUp;
    QAction* Act_LoadFromDisk;
    QMenu* menu_load_document;
    QMenu* menu_load_file;
    QAction* menu_file_loaddocument;
    QAction* menu_file_loadfile;

    uint32_t AddColor, DeleteColor, ChangeColor;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    struct TSide {
        std::string Text;
        std::vector<std::string_view> Lines; // of Text
        bool EndsWithBreak = false;
    };
    void BuildActions();
    void BuildLayout();
    void BuildLoadMenus();
    void ApplySplitterShare();
    void LoadSideText(TSide& side, std::string text, bool right, TCodePage page);
    // The left pane's rows first to last as the right side's bytes; none (told) when its page lacks a letter.
    std::optional<std::vector<std::string>> MergedRows(int32_t first, int32_t last) const;
    void ClearSides();
    void Compare();
    void BuildPanes();
    void CoupleScroll(TCodeEdit& from);
    void RebuildChangeBar();
    void PaintChangeBar(QPainter& painter);
    void ChangeBarMouseUp(QMouseEvent* event);
    void PaintLegend(QPainter& painter, TPaintBox& box, uint32_t color, const char* sign);
    void PaintLeftMargin(TCodeEdit& sender, QPainter& canvas, const QRect& margin, int32_t tag);
    void CaretPtChange(TCodeEdit& pane);
    // The count of changes, and what the character view of the caret row had to leave out.
    void ShowStatus();
    void Beep();
    bool PaneFocused(const TCodeEdit* pane) const;
    TCodeEdit* FocusedPane() const;
    void LoadDocument(const TCompareDocument& document, const std::string& caption, bool fromDisk);

    TCompareHost* host_;
    TWindowPlacementRec* placement_;
    TDiff diff_;
    TSide left_, right_;
    bool compared_ = false;
    bool coupled_ = false;
    bool coupling_ = false;
    bool placed_ = false;
    double leftShare_ = 50;
    std::string result_;
    QImage changeBar_;
};
