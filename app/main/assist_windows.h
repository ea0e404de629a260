// The assistant windows: docks holding tab widgets whose sheets the user drags from one to another or
// out into new floating windows, the bottom panel's pages, the Window menu's item per sheet, and the
// [AssistTabs] layout of "autoconf.ini".
//
// A page joins with one call: AddSheet(page, caption) puts it into the main assistant window
// (AssistWindow0), AddBottomPage(page, caption) into the bottom panel. The page's objectName is its key in
// the layout; a name beginning with "TabAssist_" (any case) also gets a Window-menu item.
#pragma once
#include <QDrag>
#include <QPoint>
#include <QPointer>
#include <QTabWidget>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QDockWidget;

class QDragMoveEvent;
class QDropEvent;
class QMainWindow;
class QMenu;
class TIniFile;
class TAssistWindows;

// The MIME type of a dragged sheet: its objectName as UTF-8.
inline constexpr const char* kAssistSheetMime = "application/x-brindlemark-assist-sheet";

// A tab widget whose sheets can be dragged away by their tabs.
class TAssistPages : public QTabWidget {
    Q_OBJECT
public:
    TAssistPages(TAssistWindows& owner, QWidget* parent);
    static constexpr int kDragDistance = 5;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    TAssistWindows& owner_;
    QPoint pressAt_;
    int pressTab_ = -1;
};

// The parts of a layout text "index~panel~visible~active".
struct TAssistLayout {
    int PageIndex = 0;
    std::string Panel = "assistwindow0";
    bool Visible = true;
    bool Active = false;
};
TAssistLayout ParseAssistLayout(std::string_view text);
// base + the first number from 1 that names no object under owner (ignoring case).
std::string UniqueComponentName(const QObject& owner, const std::string& base);

class TAssistWindows : public QObject {
    Q_OBJECT
public:
    explicit TAssistWindows(QMainWindow& window);
    ~TAssistWindows() override;

    // The main assistant window; never freed, hidden when emptied.
    QDockWidget* AssistWindow0;
    TAssistPages* PagesAssist;
    // The bottom panel's pages (not moved by the layout).
    QTabWidget* PagesBottom;

    // ---- registration ----
    void AddSheet(QWidget* sheet, const QString& caption);
    void AddBottomPage(QWidget* page, const QString& caption);
    // A bottom page that an option switches off keeps its place, its tab hidden.
    void SetBottomPageVisible(QWidget* page, bool visible);
    // An interim dock's widget becomes a sheet (or a bottom page) with the dock's title; the dock goes.
    QWidget* AdoptDock(QDockWidget* dock, bool bottom = false);
    // Window-menu items go behind this action (the menu's separator "N_AssistTabs").
    void AttachMenu(QMenu& menu, QAction* after);

    // ---- the windows ----
    TAssistPages* NewAssistWindow(QPoint globalPos, QWidget* sheet);
    TAssistPages* CreateAssistWindow(QPoint globalPos, QWidget* sheet, const std::string& name);
    void MoveTabSheet(TAssistPages* to, QWidget* sheet);
    // The assistant tab widget holding the sheet, or nullptr.
    TAssistPages* PageControlOf(const QWidget* sheet) const;
    std::vector<TAssistPages*> PageControls() const;
    QDockWidget* DockOf(const QWidget* pageControl) const;
    // Shows the docks and tabs around a page, wherever it lives now.
    static void ShowSheet(QWidget* page);
    // Shows it and puts the focus on its first control that takes the focus by Tab.
    static void FocusSheet(QWidget* sheet);

    // A floating window that a layout brought back hidden is placed anew by the toolkit on its first
    // show: it takes the place it was given once it shows.
    void KeepPlaceUntilShown(QDockWidget* dock);
    // Before the main window shows, every dock of it is kept off the screen: the layout's state, restored
    // once at the start and once more when the window shows, hides and shows a floating dock again, and a
    // window manager that gets the unmap before it has handled the map loses the window for good.
    void HoldWindowsOffScreen();
    // The windows held off the screen reach it only now, each floating one shown once.
    void ShowWindowsMadeAtStart();
    // A floating window on its way to the screen may hear of a size the window system had before it got
    // the one it was given: until it shows, the layout is saved with it back where it was put.
    void PutArrivingWindowsInPlace();

    std::string HideDockPanels();
    void ShowDockPanels(const std::string& commaText);

    // ---- the layout ----
    void SaveAssistTabs(TIniFile& ini);
    void LoadAssistTabs(const TIniFile& ini);
    // The sheets in the order of their Window-menu items.
    std::vector<QWidget*> MenuSheets() const;
    void UpdateChecked();
    QAction* MenuItemOf(const QWidget* sheet) const;

    // ---- dragging ----
    // Drags over and drops onto the main window (a new window at the drop point, docked at the bottom when
    // let go over the bottom panel); true when it was a sheet.
    bool DragOver(QDragMoveEvent* event);
    bool Drop(QDropEvent* event);
    // A sheet named by a drag's data when the drag began in this main window, else nullptr.
    QWidget* DraggedSheet(const QDropEvent* event) const;
    void StartDrag(TAssistPages& from, int index);
    void DropOnPageControl(TAssistPages& to, QDropEvent* event);
    // Runs a sheet's drag; empty: QDrag::exec. The offscreen platform has no drag loop of its own, so the
    // tests deliver the drag's events themselves.
    std::function<void(QDrag&)> DragRunner;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool OverBottomPanel(QPoint windowPos) const;
    void ReleaseEmptied(TAssistPages* from);
    // Off the screen until ShowWindowsMadeAtStart puts it there.
    void HoldOffScreen(QDockWidget* dock);
    void FreeEmptied();
    void RebuildMenuItems();
    void MenuItemClicked(QWidget* sheet);

    QMainWindow& window_;
    std::vector<QPointer<QWidget>> sheets_;
    struct TItem {
        QPointer<QWidget> Sheet;
        QAction* Action;
    };
    std::vector<TItem> items_;
    QPointer<QMenu> menu_;
    QPointer<QAction> after_;
    std::vector<QPointer<QDockWidget>> emptied_;
    std::vector<QPointer<QDockWidget>> madeAtStart_;
    // Floating windows shown by ShowWindowsMadeAtStart and not exposed yet, with the place they were put at.
    std::vector<std::pair<QPointer<QDockWidget>, QRect>> arriving_;
    // While above 0 (a drag runs, a layout loads), emptied windows wait to be freed.
    int holdDepth_ = 0;
    QPointer<QDrag> currentDrag_;
};
