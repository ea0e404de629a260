/*
 * Tab sheets sit in dockable windows between which the user drags them; menu items show or hide
 * those windows, and an ini section keeps the arrangement. Drops, new windows and the loaded
 * layout all move a sheet through MoveTabSheet, which hides a window that has lost its last sheet
 * and queues it for freeing, while holdDepth_ delays that freeing during a drag or a load. A
 * sheet's place is not stored but found by walking up its parents, and its object name identifies
 * it in the drag data and the ini file. Windows made before the main window shows are held off the
 * screen until ShowWindowsMadeAtStart.
 */
#include "assist_windows.h"
#include "platform/gui/splitter_ex.h"
#include "settings/comma_text.h"
#include "settings/ini_file.h"
#include <QAction>
#include <QDockWidget>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTabBar>
#include <QVariant>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <map>
#include <utility>

namespace {

// Folds A to Z only, independent of the locale; bytes of UTF-8 sequences pass unchanged.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// Expects a name already lowered. At least one digit must follow the prefix: "assistwindow0" and
// "assistwindow12" pass, "assistwindow" and "assistwindow1a" do not.
bool IsAssistWindowName(const std::string& lowerName)
{
    constexpr std::string_view prefix = "assistwindow";
    if (lowerName.size() <= prefix.size() || lowerName.compare(0, prefix.size(), prefix) != 0)
        return false;
    return std::all_of(lowerName.begin() + prefix.size(), lowerName.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The object name decides whether a sheet gets a menu item and has its place saved, so it must be
// set before the sheet is added.
bool HasMenuItem(const QWidget* sheet) { return sheet->objectName().startsWith("tabassist_", Qt::CaseInsensitive); }

} // namespace

// ---- the layout text ----

TAssistLayout ParseAssistLayout(std::string_view text)
{
    // The text has the form index~panel~visible~active. "3~AssistWindow1~1~0" gives page index 3,
    // panel "AssistWindow1", visible and not active. Text that fails one of the first two checks
    // returns the untouched defaults.
    TAssistLayout layout;
    if (text.size() < 2 || text[1] != '~')
        return layout;
    const size_t end = text.find('~', 2);
    // With no second "~" the panel name runs to the end of the text and the two flags keep their
    // defaults.
    const std::string panel(text.substr(2, end == std::string_view::npos ? std::string_view::npos : end - 2));
    // Only "assistwindow" with a number: any other name would break the comma text of the hidden panels.
    if (!IsAssistWindowName(Lower(panel)))
        return layout;
    if (text[0] >= '0' && text[0] <= '9')
        layout.PageIndex = text[0] - '0';
    layout.Panel = panel;
    if (end == std::string_view::npos)
        return layout;
    const std::string_view rest = text.substr(end + 1);
    // Both flags are taken together or not at all: the rest needs at least three characters with
    // "~" in the middle, as in "1~0".
    if (rest.size() > 2 && rest[1] == '~') {
        layout.Visible = rest[0] == '1';
        layout.Active = rest[2] == '1';
    }
    return layout;
}

// Tries base1, base2 and so on until no descendant of the owner has that name. Case is ignored
// because the layout and the hidden panels are matched by name without regard to case. With
// "AssistWindow1" present, the base "assistwindow" gives "assistwindow2".
std::string UniqueComponentName(const QObject& owner, const std::string& base)
{
    const QList<QObject*> all = owner.findChildren<QObject*>();
    for (int n = 1;; ++n) {
        const QString name = QString::fromStdString(base + std::to_string(n));
        if (std::none_of(all.begin(), all.end(),
                         [&](const QObject* o) { return o->objectName().compare(name, Qt::CaseInsensitive) == 0; }))
            return name.toStdString();
    }
}

// ---- the tab widget ----

TAssistPages::TAssistPages(TAssistWindows& owner, QWidget* parent) : QTabWidget(parent), owner_(owner)
{
    setAcceptDrops(true);
    // The tab bar is a child widget that receives the mouse events over the tabs itself, so a
    // filter is needed to see them here.
    tabBar()->installEventFilter(this);
}

bool TAssistPages::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tabBar()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // tabAt gives -1 beside the tabs, so such a press, like one with another button, can't
            // begin a drag.
            pressTab_ = mouse->button() == Qt::LeftButton ? tabBar()->tabAt(mouse->position().toPoint()) : -1;
            pressAt_ = mouse->position().toPoint();
            break;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // A drag begins only once the pointer has moved far enough from the press, so a
            // slightly unsteady click still just selects the tab.
            if (pressTab_ >= 0 && (mouse->buttons() & Qt::LeftButton) &&
                (mouse->position().toPoint() - pressAt_).manhattanLength() >= kDragDistance) {
                const int index = pressTab_;
                // Cleared before the drag starts: StartDrag returns only when the drag is over,
                // and moves arriving meanwhile or afterwards must not start a second one.
                pressTab_ = -1;
                owner_.StartDrag(*this, index);
                // The move is consumed, so the tab bar doesn't act on it after the sheet may have
                // left.
                return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            pressTab_ = -1;
            break;
        default:
            break;
        }
    }
    return QTabWidget::eventFilter(watched, event);
}

void TAssistPages::dragEnterEvent(QDragEnterEvent* event)
{
    // Foreign data is refused here and in the move event by the same test the drop uses, so the
    // cursor shows what the drop will do.
    if (owner_.DraggedSheet(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TAssistPages::dragMoveEvent(QDragMoveEvent* event)
{
    if (owner_.DraggedSheet(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TAssistPages::dropEvent(QDropEvent* event) { owner_.DropOnPageControl(*this, event); }

// ---- the windows ----

TAssistWindows::TAssistWindows(QMainWindow& window) : QObject(&window), window_(window)
{
    // Sheets move between our own windows; Qt's tabbing of docks would make a second kind of tab.
    window_.setDockOptions(window_.dockOptions() & ~QMainWindow::AllowTabbedDocks);
    AssistWindow0 = new QDockWidget(&window_);
    AssistWindow0->setObjectName(QStringLiteral("AssistWindow0"));
    auto* panel = new QWidget(AssistWindow0);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    PagesAssist = new TAssistPages(*this, panel);
    PagesAssist->setObjectName(QStringLiteral("PagesAssist"));
    layout->addWidget(PagesAssist);
    AssistWindow0->setWidget(panel);
    window_.addDockWidget(Qt::LeftDockWidgetArea, AssistWindow0);
    // The dock can also be closed by its own button, past the menu code; this signal keeps the
    // check marks true in that case.
    connect(AssistWindow0, &QDockWidget::visibilityChanged, this, [this] { UpdateChecked(); });

    // Made without a parent: until it is placed in a window, Qt's object tree doesn't own it.
    PagesBottom = new QTabWidget;
    PagesBottom->setObjectName(QStringLiteral("PagesBottom"));
    // The user sizes the bottom panel: a page with a tall layout (the file browser) must not hold it open.
    PagesBottom->setMinimumHeight(1);
}

TAssistWindows::~TAssistWindows() = default;

void TAssistWindows::AddSheet(QWidget* sheet, const QString& caption)
{
    PagesAssist->addTab(sheet, caption);
    // Kept as a guarded pointer: a sheet deleted elsewhere turns null here, which is why the loops
    // over sheets_ test each entry.
    sheets_.emplace_back(sheet);
    if (HasMenuItem(sheet))
        RebuildMenuItems();
}

void TAssistWindows::AddBottomPage(QWidget* page, const QString& caption) { PagesBottom->addTab(page, caption); }

// Hides the tab but keeps the page and its position; a page that isn't in the bottom panel is
// ignored.
void TAssistWindows::SetBottomPageVisible(QWidget* page, bool visible)
{
    const int index = PagesBottom->indexOf(page);
    if (index >= 0)
        PagesBottom->setTabVisible(index, visible);
}

// Turns a dock's content into a sheet or a bottom page and frees the dock. A dock without content
// gives null and is left alone.
QWidget* TAssistWindows::AdoptDock(QDockWidget* dock, bool bottom)
{
    QWidget* page = dock->widget();
    if (!page)
        return nullptr;
    const QString caption = dock->windowTitle();
    dock->setWidget(nullptr);
    window_.removeDockWidget(dock);
    if (bottom)
        AddBottomPage(page, caption);
    else
        AddSheet(page, caption);
    // Last, because adding the tab has given the page a new parent by now; deleted earlier, the
    // dock would take its page with it.
    delete dock;
    return page;
}

// The menu items are placed right after the given action. Sheets may be added before this call:
// RebuildMenuItems does nothing until both pointers are set, and this call catches up.
void TAssistWindows::AttachMenu(QMenu& menu, QAction* after)
{
    menu_ = &menu;
    after_ = after;
    RebuildMenuItems();
}

// Null unless the sheet itself is a tab of the nearest TAssistPages above it; a widget deeper
// inside a sheet doesn't count. The walk is needed because QTabWidget parents its pages to an
// inner stack, not to itself.
TAssistPages* TAssistWindows::PageControlOf(const QWidget* sheet) const
{
    for (const QWidget* w = sheet ? sheet->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* pages = qobject_cast<TAssistPages*>(const_cast<QWidget*>(w)))
            return pages->indexOf(const_cast<QWidget*>(sheet)) >= 0 ? pages : nullptr;
    return nullptr;
}

std::vector<TAssistPages*> TAssistWindows::PageControls() const
{
    std::vector<TAssistPages*> all;
    // Floating docks are still children of the main window, so their tab widgets are found too.
    for (TAssistPages* pages : window_.findChildren<TAssistPages*>())
        all.push_back(pages);
    return all;
}

QDockWidget* TAssistWindows::DockOf(const QWidget* pageControl) const
{
    for (const QWidget* w = pageControl; w; w = w->parentWidget())
        if (auto* dock = qobject_cast<QDockWidget*>(const_cast<QWidget*>(w)))
            return dock;
    return nullptr;
}

// Works outwards from the page and opens whatever could cover it: the tab that holds it in each
// enclosing tab widget, a maximized splitter and the dock. Nested tab widgets are therefore all
// switched.
void TAssistWindows::ShowSheet(QWidget* page)
{
    for (QWidget* w = page->parentWidget(); w; w = w->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->widget(i) == page || tabs->widget(i)->isAncestorOf(page))
                    tabs->setCurrentIndex(i);
        if (auto* split = qobject_cast<TSplitterEx*>(w))
            split->SetMaximized(false);
        if (auto* dock = qobject_cast<QDockWidget*>(w)) {
            dock->show();
            dock->raise();
        }
    }
}

TAssistPages* TAssistWindows::NewAssistWindow(QPoint globalPos, QWidget* sheet)
{
    return CreateAssistWindow(globalPos, sheet, UniqueComponentName(window_, "assistwindow"));
}

TAssistPages* TAssistWindows::CreateAssistWindow(QPoint globalPos, QWidget* sheet, const std::string& name)
{
    // Looked up before anything is created, so a sheet outside the assistant tab widgets leaves no
    // empty window behind.
    TAssistPages* from = PageControlOf(sheet);
    if (!from)
        return nullptr;
    // The window the sheet comes from is the pattern for the new one: features, allowed areas,
    // sizes, font and dock area.
    QDockWidget* model = DockOf(from);
    auto* dock = new QDockWidget(&window_);
    dock->setObjectName(QString::fromStdString(name));
    if (model) {
        dock->setFeatures(model->features());
        dock->setAllowedAreas(model->allowedAreas());
        dock->resize(model->size());
        dock->setMinimumSize(model->minimumSize());
    }
    auto* panel = new QWidget(dock);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* pages = new TAssistPages(*this, panel);
    pages->setObjectName(QString::fromStdString(name) + QStringLiteral("_Pages"));
    pages->setFont(from->font());
    layout->addWidget(pages);
    dock->setWidget(panel);
    // Docked first, so that the main window knows the dock and has it as a child; only then is it
    // floated and moved.
    window_.addDockWidget(model ? window_.dockWidgetArea(model) : Qt::LeftDockWidgetArea, dock);
    // Kept off the screen before it floats: floating shows the window, and the attribute set on a shown
    // window unmaps it again at once, which a window manager still handling the map may lose it by.
    if (!window_.isVisible())
        HoldOffScreen(dock);
    dock->setFloating(true);
    dock->move(globalPos);
    connect(dock, &QDockWidget::visibilityChanged, this, [this] { UpdateChecked(); });
    // May hide and queue the old window if this was its last sheet, so the model's properties have
    // to be read before this point.
    MoveTabSheet(pages, sheet);
    dock->show();
    return pages;
}

// Catches docks that were made elsewhere before the main window shows. Those that already carry
// the attribute are passed over, as they would otherwise be listed twice.
void TAssistWindows::HoldWindowsOffScreen()
{
    if (window_.isVisible())
        return;
    for (QDockWidget* dock : window_.findChildren<QDockWidget*>())
        if (!dock->isVisible() && !dock->testAttribute(Qt::WA_DontShowOnScreen))
            HoldOffScreen(dock);
}

void TAssistWindows::HoldOffScreen(QDockWidget* dock)
{
    dock->setAttribute(Qt::WA_DontShowOnScreen);
    madeAtStart_.push_back(dock);
}

void TAssistWindows::ShowWindowsMadeAtStart()
{
    // The list is emptied as it is taken, so a second call does nothing.
    for (const QPointer<QDockWidget>& dock : std::exchange(madeAtStart_, {})) {
        if (!dock)
            continue;
        // Read as "not hidden" before the attribute changes; a dock that was hidden only loses the
        // attribute and stays hidden.
        const bool shown = !dock->isHidden();
        dock->setAttribute(Qt::WA_DontShowOnScreen, false);
        // Shown while kept off the screen: shown for real now. Its native window was made off the screen
        // and kept the size it was made with; given the place first, the window manager takes it over with
        // that place rather than with the old size.
        if (shown && dock->isFloating()) {
            dock->hide();
            if (QWindow* native = dock->windowHandle())
                native->setGeometry(dock->geometry());
            // The place is noted before the show, so PutArrivingWindowsInPlace can still restore
            // it if the window comes up elsewhere.
            arriving_.emplace_back(dock, dock->geometry());
            dock->show();
            if (QWindow* native = dock->windowHandle())
                native->installEventFilter(this);
        }
    }
}

// Touches only windows not yet exposed: eventFilter drops an entry at the first expose, so a
// window the user has since moved isn't pulled back.
void TAssistWindows::PutArrivingWindowsInPlace()
{
    for (const auto& [dock, place] : arriving_)
        if (dock && dock->isFloating() && dock->geometry() != place)
            dock->setGeometry(place);
}

// The common path for moving a sheet. When source and target are the same, the sheet is just
// brought to the front and keeps its position.
void TAssistWindows::MoveTabSheet(TAssistPages* to, QWidget* sheet)
{
    TAssistPages* from = PageControlOf(sheet);
    if (!to || !from)
        return;
    if (from != to) {
        // The caption belongs to the tab, not to the sheet, so it must be read before removeTab
        // drops it.
        const QString caption = from->tabText(from->indexOf(sheet));
        from->removeTab(from->indexOf(sheet));
        to->addTab(sheet, caption);
    }
    to->setCurrentWidget(sheet);
    // A window emptied a moment ago and not freed yet is in use again: it shows and stays.
    if (QDockWidget* dock = DockOf(to)) {
        const auto again = std::find(emptied_.begin(), emptied_.end(), dock);
        if (again != emptied_.end()) {
            emptied_.erase(again);
            // ReleaseEmptied hid the window when its last sheet left, so taking it off the list
            // alone wouldn't bring it back.
            dock->show();
        }
    }
    ReleaseEmptied(from);
    UpdateChecked();
}

// Does nothing while sheets remain. An emptied window is hidden at once but may be freed later:
// during a drag or a load holdDepth_ is above zero and whoever holds it calls FreeEmptied at the
// end.
void TAssistWindows::ReleaseEmptied(TAssistPages* from)
{
    if (from->count() > 0)
        return;
    QDockWidget* dock = DockOf(from);
    if (!dock)
        return;
    dock->hide();
    // The main window's own panel stays for the sheets to come back to.
    if (from == PagesAssist)
        return;
    emptied_.emplace_back(dock);
    if (holdDepth_ == 0)
        FreeEmptied();
}

void TAssistWindows::FreeEmptied()
{
    // The drag's source may sit in one of them: freed once the drag has returned. Only a window that is
    // still empty goes: a sheet inside it would go with it.
    for (const QPointer<QDockWidget>& dock : emptied_) {
        const TAssistPages* pages = dock ? dock->findChild<TAssistPages*>() : nullptr;
        if (dock && (!pages || pages->count() == 0)) {
            window_.removeDockWidget(dock);
            // Deferred, since this can run inside an event handler of the very window that goes.
            dock->deleteLater();
        }
    }
    emptied_.clear();
}

namespace {
constexpr const char* kPlaceProperty = "bmFloatingPlace";
}

void TAssistWindows::KeepPlaceUntilShown(QDockWidget* dock)
{
    // The geometry travels with the dock as a dynamic property; eventFilter applies it at the next
    // show and clears it, so it works once.
    dock->setProperty(kPlaceProperty, dock->geometry());
    dock->installEventFilter(this);
}

bool TAssistWindows::eventFilter(QObject* watched, QEvent* event)
{
    // Two kinds of objects are watched: native windows from ShowWindowsMadeAtStart until they are
    // first exposed, and docks from KeepPlaceUntilShown until they are next shown. Each filter
    // removes itself once it has served.
    if (auto* native = qobject_cast<QWindow*>(watched); native && event->type() == QEvent::Expose && native->isExposed()) {
        const auto arrived = std::find_if(arriving_.begin(), arriving_.end(), [&](const auto& entry) {
            return entry.first && entry.first->windowHandle() == native;
        });
        if (arrived != arriving_.end()) {
            native->removeEventFilter(this);
            arriving_.erase(arrived);
        }
    }
    if (event->type() == QEvent::Show)
        if (auto* dock = qobject_cast<QDockWidget*>(watched)) {
            const QVariant place = dock->property(kPlaceProperty);
            if (place.isValid()) {
                dock->setProperty(kPlaceProperty, QVariant());
                dock->removeEventFilter(this);
                // A dock that was docked in the meantime gets its size from the main window, so
                // the kept place is dropped.
                if (dock->isFloating())
                    dock->setGeometry(place.toRect());
            }
        }
    return QObject::eventFilter(watched, event);
}

// Returns the names of the panels it hid, such as "AssistWindow0,assistwindow1,", for
// ShowDockPanels. Panels already hidden aren't listed and so stay hidden when the others return.
std::string TAssistWindows::HideDockPanels()
{
    std::string text;
    for (QDockWidget* dock : window_.findChildren<QDockWidget*>())
        if (dock->parent() == &window_ && dock->isVisible()) {
            dock->hide();
            text += dock->objectName().toStdString() + ",";
        }
    return text;
}

void TAssistWindows::ShowDockPanels(const std::string& commaText)
{
    for (const std::string& name : ParseCommaText(commaText))
        for (QDockWidget* dock : window_.findChildren<QDockWidget*>())
            if (dock->parent() == &window_ &&
                dock->objectName().compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0)
                dock->show();
}

// ---- the layout ----

std::vector<QWidget*> TAssistWindows::MenuSheets() const
{
    std::vector<QWidget*> sheets;
    for (const QPointer<QWidget>& sheet : sheets_)
        if (sheet && HasMenuItem(sheet))
            sheets.push_back(sheet);
    // The sort ignores case and is stable, which puts equal names side by side for the unique step
    // below and keeps the one added first.
    std::stable_sort(sheets.begin(), sheets.end(), [](const QWidget* a, const QWidget* b) {
        return a->objectName().toLower() < b->objectName().toLower();
    });
    // Equal names count once.
    sheets.erase(std::unique(sheets.begin(), sheets.end(),
                             [](const QWidget* a, const QWidget* b) {
                                 return a->objectName().toLower() == b->objectName().toLower();
                             }),
                 sheets.end());
    return sheets;
}

void TAssistWindows::SaveAssistTabs(TIniFile& ini)
{
    UpdateChecked();
    for (QWidget* sheet : MenuSheets()) {
        TAssistPages* pages = PageControlOf(sheet);
        QDockWidget* dock = pages ? DockOf(pages) : nullptr;
        if (!dock)
            continue;
        // The second tab of a shown window, when it is the current one, is written as
        // "1~AssistWindow1~1~1", the form ParseAssistLayout reads.
        const std::string text = std::to_string(pages->indexOf(sheet)) + "~" + dock->objectName().toStdString() + "~" +
                                 (dock->isHidden() ? "0" : "1") + "~" + (pages->currentWidget() == sheet ? "1" : "0");
        ini.WriteString("AssistTabs", sheet->objectName().toStdString(), text);
    }
}

void TAssistWindows::LoadAssistTabs(const TIniFile& ini)
{
    struct TEntry {
        QString Sort;
        std::string Layout, Name;
    };
    std::vector<TEntry> entries;
    // The layout text leads the sort key, so entries come in the order of their tab index:
    // "0~AssistWindow1…" is moved before "1~AssistWindow1…", and appending the tabs one by one
    // restores their order.
    for (const auto& [name, layout] : ini.ReadSectionValues("AssistTabs"))
        entries.push_back({QString::fromStdString(layout + "=" + name), layout, name});
    std::stable_sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
        return a.Sort.compare(b.Sort, Qt::CaseInsensitive) < 0;
    });
    // Maps lowered window names to their tab widgets, so entries that name the same window share
    // one.
    std::map<std::string, TAssistPages*> known{{"assistwindow0", PagesAssist}};
    // Windows made before (a second load) take their sheets again rather than getting a twin.
    for (TAssistPages* pages : PageControls())
        if (QDockWidget* dock = DockOf(pages); dock && pages != PagesAssist)
            known.emplace(Lower(dock->objectName().toStdString()), pages);
    // Collected and applied at the end, because each move makes the moved sheet current and would
    // undo an earlier choice.
    std::vector<QWidget*> active;
    // Windows emptied by one entry may be named by the next: none is freed before the end.
    struct THold {
        TAssistWindows& Windows;
        // A count rather than a flag, so a load and a drag can overlap and only the last one to
        // finish frees the windows.
        explicit THold(TAssistWindows& windows) : Windows(windows) { ++Windows.holdDepth_; }
        ~THold()
        {
            if (--Windows.holdDepth_ == 0)
                Windows.FreeEmptied();
        }
    } hold(*this);
    for (const TEntry& entry : entries) {
        QWidget* sheet = nullptr;
        for (const QPointer<QWidget>& s : sheets_)
            if (s && s->objectName().compare(QString::fromStdString(entry.Name), Qt::CaseInsensitive) == 0) {
                sheet = s;
                break;
            }
        // Only sheets of the assistant tab widgets move; bottom pages and unknown names are passed over.
        if (!sheet || !PageControlOf(sheet))
            continue;
        const TAssistLayout layout = ParseAssistLayout(entry.Layout);
        const std::string panel = Lower(layout.Panel);
        auto it = known.find(panel);
        // The first entry naming an unknown window creates it with its sheet inside; later ones
        // join it. Entries naming the main panel move nothing.
        if (it == known.end()) {
            if (TAssistPages* pages = CreateAssistWindow(QPoint(1, 1), sheet, layout.Panel))
                known.emplace(panel, pages);
        } else if (it->second != PagesAssist) {
            MoveTabSheet(it->second, sheet);
        }
        if (layout.Active)
            active.push_back(sheet);
    }
    for (QWidget* sheet : active)
        if (TAssistPages* pages = PageControlOf(sheet))
            pages->setCurrentWidget(sheet);
}

QAction* TAssistWindows::MenuItemOf(const QWidget* sheet) const
{
    for (const TItem& item : items_)
        if (item.Sheet == sheet)
            return item.Action;
    return nullptr;
}

void TAssistWindows::RebuildMenuItems()
{
    if (!menu_ || !after_)
        return;
    // Deleting an action also takes it out of the menu, so the position below is looked up among
    // the remaining items.
    for (const TItem& item : items_)
        delete item.Action;
    items_.clear();
    const QList<QAction*> actions = menu_->actions();
    const qsizetype at = actions.indexOf(after_);
    // Null when the anchor is last or not in the menu; insertAction then appends. Inserting each
    // new item before this same action keeps them in sorted order.
    QAction* before = at >= 0 && at + 1 < actions.size() ? actions[at + 1] : nullptr;
    for (QWidget* sheet : MenuSheets()) {
        TAssistPages* pages = PageControlOf(sheet);
        auto* action = new QAction(pages ? pages->tabText(pages->indexOf(sheet)) : sheet->objectName(), menu_);
        action->setObjectName(QStringLiteral("menu_assist_") + sheet->objectName());
        action->setCheckable(true);
        // The action can outlive its sheet until the next rebuild, so the click checks a guarded
        // pointer.
        QPointer<QWidget> guard(sheet);
        connect(action, &QAction::triggered, this, [this, guard] {
            if (guard)
                MenuItemClicked(guard);
        });
        menu_->insertAction(before, action);
        items_.push_back({sheet, action});
    }
    UpdateChecked();
}

// Toggles the whole window, not the single sheet: hiding it also hides the other sheets in it, and
// their check marks follow.
void TAssistWindows::MenuItemClicked(QWidget* sheet)
{
    TAssistPages* pages = PageControlOf(sheet);
    QDockWidget* dock = pages ? DockOf(pages) : nullptr;
    if (dock) {
        if (dock->isHidden()) {
            dock->show();
            pages->setCurrentWidget(sheet);
            FocusSheet(sheet);
        } else {
            dock->hide();
        }
    }
    // Qt flips a checkable action by itself on a click; this sets the mark back to the window's
    // real state.
    UpdateChecked();
}

void TAssistWindows::FocusSheet(QWidget* sheet)
{
    ShowSheet(sheet);
    // A floating window takes the keys only once it is the active one.
    sheet->window()->activateWindow();
    // The focus chain is a ring, so the walk ends when it comes back to the sheet. The first
    // visible, enabled child that takes Tab gets the focus; without one, the sheet itself does.
    for (QWidget* w = sheet->nextInFocusChain(); w && w != sheet; w = w->nextInFocusChain())
        if (sheet->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::ShortcutFocusReason);
            return;
        }
    sheet->setFocus(Qt::ShortcutFocusReason);
}

void TAssistWindows::UpdateChecked()
{
    for (const TItem& item : items_) {
        TAssistPages* pages = item.Sheet ? PageControlOf(item.Sheet) : nullptr;
        QDockWidget* dock = pages ? DockOf(pages) : nullptr;
        // isHidden rather than isVisible: a window that is merely waiting for the main window to
        // show still counts as open.
        item.Action->setChecked(dock && !dock->isHidden());
    }
}

// ---- dragging ----

QWidget* TAssistWindows::DraggedSheet(const QDropEvent* event) const
{
    const QMimeData* data = event->mimeData();
    if (!data || !data->hasFormat(QString::fromLatin1(kAssistSheetMime)))
        return nullptr;
    // Only a drag of ours: its data is the running drag's, or it came from a widget of this window.
    const QObject* source = event->source();
    // Comparing the data object recognises the running drag even when the event names no source
    // widget.
    bool ours = currentDrag_ && currentDrag_->mimeData() == data;
    for (const QObject* o = source; o && !ours; o = o->parent())
        ours = o == &window_;
    if (!ours)
        return nullptr;
    const QString name = QString::fromUtf8(data->data(QString::fromLatin1(kAssistSheetMime)));
    // The name alone isn't enough: the sheet must still exist and sit in an assistant tab widget,
    // or the drop would have nothing to move.
    for (const QPointer<QWidget>& sheet : sheets_)
        if (sheet && sheet->objectName() == name && PageControlOf(sheet))
            return sheet;
    return nullptr;
}

void TAssistWindows::StartDrag(TAssistPages& from, int index)
{
    QWidget* sheet = from.widget(index);
    if (!sheet)
        return;
    from.setCurrentIndex(index);
    // Guarded because the drag may already be gone when it returns; it is a child of the tab
    // widget it starts from.
    QPointer<QDrag> drag = new QDrag(&from);
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kAssistSheetMime), sheet->objectName().toUtf8());
    drag->setMimeData(data);
    // The drop is handled while the drag is still running and may empty the source window. The
    // hold keeps that window, and the drag object it owns, until control is back here.
    ++holdDepth_;
    currentDrag_ = drag;
    // When set, DragRunner takes the place of Qt's blocking exec.
    if (DragRunner)
        DragRunner(*drag);
    else
        drag->exec(Qt::MoveAction);
    currentDrag_ = nullptr;
    --holdDepth_;
    if (drag)
        drag->deleteLater();
    if (holdDepth_ == 0)
        FreeEmptied();
}

void TAssistWindows::DropOnPageControl(TAssistPages& to, QDropEvent* event)
{
    QWidget* sheet = DraggedSheet(event);
    if (!sheet) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    MoveTabSheet(&to, sheet);
}

// True means the drag carries a sheet and has been answered, even if by a refusal; false leaves
// other data, such as files, to the caller.
bool TAssistWindows::DragOver(QDragMoveEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!data || !data->hasFormat(QString::fromLatin1(kAssistSheetMime)))
        return false;
    QWidget* sheet = DraggedSheet(event);
    TAssistPages* from = sheet ? PageControlOf(sheet) : nullptr;
    // A new window only takes a sheet its old one can spare.
    if (from && from->count() > 1)
        event->acceptProposedAction();
    else
        event->ignore();
    return true;
}

bool TAssistWindows::Drop(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!data || !data->hasFormat(QString::fromLatin1(kAssistSheetMime)))
        return false;
    QWidget* sheet = DraggedSheet(event);
    TAssistPages* from = sheet ? PageControlOf(sheet) : nullptr;
    // Checked again at the drop: pulling out a window's only sheet would just replace that window
    // with another.
    if (!from || from->count() < 2) {
        event->ignore();
        return true;
    }
    event->acceptProposedAction();
    const QPoint at = event->position().toPoint();
    TAssistPages* pages = NewAssistWindow(window_.mapToGlobal(at), sheet);
    // Let go over the bottom panel, the new window docks below the work area, as wide as the window: the
    // place for a list of long lines such as the search results.
    QDockWidget* dock = pages ? DockOf(pages) : nullptr;
    if (dock && OverBottomPanel(at) && (dock->allowedAreas() & Qt::BottomDockWidgetArea)) {
        dock->setFloating(false);
        window_.addDockWidget(Qt::BottomDockWidgetArea, dock);
    }
    return true;
}

// The position is in main window coordinates and is mapped into the panel's own before the test; a
// hidden panel never matches.
bool TAssistWindows::OverBottomPanel(QPoint windowPos) const
{
    return PagesBottom->isVisible() && PagesBottom->rect().contains(PagesBottom->mapFrom(&window_, windowPos));
}
