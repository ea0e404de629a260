// The main window's assistant panels and the workspace layout it keeps in "autoconf.ini".
#include "app/documents/document_creation.h"
#include "app/documents/mdi_child_form.h"
#include "app/documents/splash_form.h"
#include "app/documents/tb_taskbar.h"
#include "app/main/cvs_tab.h"
#include "app/main/data_menus.h"
#include "app/main/debugger_tab.h"
#include "app/browser/file_browser.h"
#include "app/main/file_browser_dock.h"
#include "settings/manual_options.h"
#include "app/main/assist_panels.h"
#include "app/main/assist_windows.h"
#include "app/main/document_commands.h"
#include "app/main/main_actions.h"
#include "app/main/main_form.h"
#include "app/main/main_parts.h"
#include "app/main/php_assistant.h"
#include "app/main/print_commands.h"
#include "app/main/search_commands.h"
#include "platform/gui/splitter_ex.h"
#include "app/main/text_aids_commands.h"
#include "assist/colors/frame/frame_ass_color.h"
#include "assist/taginsp/widgets/html_helper.h"
#include "assist/taginsp/widgets/html_tag_inspector.h"
#include "platform/gui/collapsible_band.h"
#include "settings/auto_options.h"
#include "settings/comma_text.h"
#include "settings/ini_file.h"
#include "settings/startup_options.h"
#include "settings/ui/form_placement.h"
#include "settings/ui/phrase_translator.h"
#include "settings/window_placement.h"
#include <QAction>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTextBrowser>
#include <algorithm>
#include <filesystem>

namespace {

// Gathers the interim docks and panels of the main window into the assistant windows, fills them
// with data files, and carries the layout to and from an ini file. The panels have to be built
// before the data is loaded or a layout is read or written, since those routines use AssistPanels
// unchecked. Loading and saving are split into guarded steps that share the same sections and
// keys, so a key changed on one side must change on the other. The short functions at the end
// answer the text windows from the same panels.
constexpr int kLayoutStateVersion = 1;
// A state beyond this is not ours (the docks and bars of a window are a few kilobytes).
constexpr size_t kMaxLayoutState = size_t(1) << 20;
// Panel sizes beyond any screen are taken for damage.
constexpr int kMaxPanelSize = 1 << 15;

// Each part of the layout is tried on its own: one damaged part must not cost the others.
template <class F> void Step(F&& f)
{
    // What f did before it threw stays done, and nothing is reported: a step that wants the user
    // to know must record the trouble itself. Exceptions not derived from std::exception still
    // pass through.
    try {
        f();
    } catch (const std::exception&) {
    }
}

// [Splitter] key: 1 when the panel is folded away; key + "Size": the size it comes back with, else its size.
void LoadSplitter(const TIniFile& ini, const std::string& key, TSplitterEx& splitter)
{
    // The splitter's present state is the default, so a missing key changes nothing but a size
    // beyond the limits. With "SplitterBottom" 1 and "SplitterBottomSize" 180 the panel is folded
    // and 180 is kept as its restore size; with 0 it is open and 180 is its panel size. A size of
    // 40000 becomes 32768 and a negative one 0.
    const bool maximized = ini.ReadBool("Splitter", key, splitter.Maximized());
    const int size = std::clamp(
        ini.ReadInteger("Splitter", key + "Size", maximized ? splitter.RestoreSize() : splitter.PanelSize()), 0,
        kMaxPanelSize);
    if (maximized) {
        splitter.SetRestoreSize(size);
        splitter.SetMaximized(true);
    } else {
        splitter.SetMaximized(false);
        splitter.SetPanelSize(size);
    }
}

void SaveSplitter(TIniFile& ini, const std::string& key, const TSplitterEx& splitter)
{
    // A folded panel is saved with its restore size, not its present one, so that LoadSplitter can
    // fold it again without losing the size it unfolds to.
    ini.WriteBool("Splitter", key, splitter.Maximized());
    ini.WriteInteger("Splitter", key + "Size", splitter.Maximized() ? splitter.RestoreSize() : splitter.PanelSize());
}

} // namespace

// Needs the command objects, Parts, AssistWindows and SplitterBottom to exist already: they are
// used here without a check.
void TMainForm::BuildAssistPanels()
{
    // The interim docks become sheets, in the order of the assistant panel.
    AssistWindows->AdoptDock(PrintCommands->DockSizer);
    // Each dock pointer is cleared as soon as the dock has been handed over, so that no code
    // reaches through the old field to a dock that AssistWindows has taken in.
    PrintCommands->DockSizer = nullptr;
    // Made between two adoptions because sheets join in the order of these calls; the loop below
    // then settles the final order by name.
    AssistPanels = new TAssistPanels(*Parts, *AssistWindows, StatusPanels[5]);
    DataMenus->AssistPanels = AssistPanels;
    AssistWindows->AdoptDock(PHPAssistant->DockPHPFunc);
    PHPAssistant->DockPHPFunc = nullptr;
    AssistWindows->AdoptDock(SearchCommands->SearchDock);
    SearchCommands->SearchDock = nullptr;
    AssistWindows->AdoptDock(PHPAssistant->DockHelper, true);
    PHPAssistant->DockHelper = nullptr;
    AssistWindows->AdoptDock(FileBrowser->BrowserDock, true);
    FileBrowser->BrowserDock = nullptr;
    AssistWindows->AdoptDock(CVSTab->DockCVS, true);
    CVSTab->DockCVS = nullptr;
    AssistWindows->AdoptDock(DebuggerTab->DockDebug, true);
    DebuggerTab->DockDebug = nullptr;
    AssistWindows->SetBottomPageVisible(CVSTab->BottomTabCVS, ManualOptions->Integration);
    AssistWindows->SetBottomPageVisible(DebuggerTab->BottomTabDebug, ManualOptions->Show);
    TAssistPages* pages = AssistWindows->PagesAssist;
    int at = 0;
    for (const char* name : {"TabAssist_Sizer", "TabAssist_TagList", "TabAssist_TagButtons", "TabAssist_PHPFunc",
                             "TabAssist_Search", "TabAssist_Colors", "TabAssist_TagInspector", "TabEntities"})
        for (int i = at; i < pages->count(); ++i)
            if (pages->widget(i)->objectName() == QLatin1String(name)) {
                // The first "at" places are already settled, so the search starts there. From
                // Colors, Sizer, TagList the Sizer moves from 1 to 0, then TagList from 2 to 1,
                // which leaves Sizer, TagList, Colors. A name that is not found does not advance
                // "at", so no gap arises, and pages not named here end up behind the others. The
                // lookup by widget relies on a page moving together with its tab.
                pages->tabBar()->moveTab(i, at++);
                break;
            }
    // The current page travels along when tabs are moved, so the first one is selected explicitly.
    pages->setCurrentIndex(0);

    AssistPanels->HelpPane = PHPAssistant->htmlLite_helper;
    AssistPanels->SnippetDataDir = ProgramDir;
    AssistPanels->ScriptRunner = [this](const std::string& file, const std::string& engine) {
        TextAids->RunScriptFile(file, engine);
    };
    // TextAids keeps a plain pointer to the tag pages, which has to be renewed when they change.
    // The callback covers later changes, the line after it the present pages.
    AssistPanels->PagesChanged = [this] { TextAids->Snippets = &AssistPanels->TagPages(); };
    TextAids->Snippets = &AssistPanels->TagPages();
    Actions->SplitterBottom = SplitterBottom;

    // The Tags/Snippets menu stands before the Window menu; the Window menu lists the sheets.
    for (QAction* a : menuBar()->actions())
        if (QMenu* menu = a->menu(); menu && menu->objectName() == QLatin1String("menu_window")) {
            // The loop walks a copy of the menu bar's action list, so inserting here does not
            // disturb it.
            menuBar()->insertMenu(a, AssistPanels->menu_htmltags);
            const QList<QAction*> items = menu->actions();
            const qsizetype bottom = items.indexOf(Actions->Act_BottomPanelShowHide);
            QAction* anchor = nullptr;
            // The index is -1 when the action is not in the menu and 0 when nothing stands before
            // it; both take the other branch, which puts the anchor at the end of the menu. When a
            // separator precedes the action, that one becomes the anchor and a second is inserted
            // after it, so the anchor and the action still have a line between them.
            if (bottom > 0 && items[bottom - 1]->isSeparator()) {
                anchor = items[bottom - 1];
                menu->insertSeparator(Actions->Act_BottomPanelShowHide);
            } else {
                anchor = menu->addSeparator();
            }
            anchor->setObjectName(QStringLiteral("N_AssistTabs"));
            AssistWindows->AttachMenu(*menu, anchor);
            connect(menu, &QMenu::aboutToShow, AssistWindows, &TAssistWindows::UpdateChecked);
        } else if (menu && menu->objectName() == QLatin1String("menu_help")) {
            menu->addAction(Actions->Act_help_tags);
        }
    Actions->Act_help_tags->setEnabled(true);
    connect(Actions->Act_help_tags, &QAction::triggered, AssistPanels, [this] { AssistPanels->ShowTagsOverview(); });
    // The cast gives null when no window is active or the window is of another class, so
    // DocumentActivated is called with null too.
    connect(MDIArea, &QMdiArea::subWindowActivated, AssistPanels,
            [this](QMdiSubWindow* w) { AssistPanels->DocumentActivated(qobject_cast<TMDIChildForm*>(w)); });
}

void TMainForm::LoadAssistData()
{
    // A file that fails is handed to DataFileFailed and the start goes on with the next group.
    auto failed = [this](const std::exception& e) { DataFileFailed(e); };
    // The error_code overload does not throw: a path that cannot be examined counts as absent, and
    // the snippets are then passed over without a message.
    auto exists = [](const std::string& path) {
        std::error_code ec;
        return std::filesystem::is_regular_file(path, ec);
    };
    if (!StartUpOptions->Skips(skSnippets)) {
        TSplashForm::SetStatus(Phrases().Translate("Loading Snippets"));
        const std::string file = LibraryFile("htmlbtn.xml", "snippet");
        if (exists(file))
            AssistPanels->LoadTagButtons(file, failed);
    }
    if (!StartUpOptions->Skips(skEntities)) {
        TSplashForm::SetStatus(Phrases().Translate("Loading Entities"));
        AssistPanels->FrameEntity->setFont(font());
        try {
            AssistPanels->FrameEntity->EntityPanel()->SetEntityFile(LibraryFile("entities.xml", "snippet"));
        } catch (const std::exception& e) {
            failed(e);
        }
    }
    if (!StartUpOptions->Skips(skTagInsp)) {
        TSplashForm::SetStatus(Phrases().Translate("Loading TagInspector"));
        // The two files share one try: when the tag definitions fail, the lists are not read
        // either. The helper's files below have their own.
        try {
            AssistPanels->HTMLTagInspector->SetTagDefinitions(LibraryFile("htmltags.xml", "html"));
            AssistPanels->HTMLTagInspector->SetListDefinitions(LibraryFile("taglists.xml", "html"));
        } catch (const std::exception& e) {
            failed(e);
        }
        TSplashForm::SetStatus(Phrases().Translate("Loading HTMLhelper"));
        try {
            AssistPanels->HTMLHelper->SetHTMLTemplate(LibraryFile("htmlhelp.txt", "html"));
            AssistPanels->HTMLHelper->SetHelperFile(LibraryFile("htmlhelp.xml", "html"));
        } catch (const std::exception& e) {
            failed(e);
        }
    }
}

// The order matters: the sheets come first, the window's rectangle is set before the docks are
// restored into it, and maximising waits until the end.
void TMainForm::LoadWorkspaceLayout(const TIniFile& ini)
{
    AssistWindows->HoldWindowsOffScreen();
    Step([&] { AssistWindows->LoadAssistTabs(ini); });
    Step([&] {
        for (TCollapsibleBand* band : findChildren<TCollapsibleBand*>())
            band->SetExpanded(ini.ReadBool("MaxBands", band->objectName().toStdString(), band->Expanded()));
    });
    // Only noted in the step below and applied as the last act, because the dock state has to be
    // restored in the normal window state.
    bool maximize = false;
    Step([&] {
        if (!ini.SectionExists("MainForm"))
            return;
        TWindowPlacementRec rec;
        // The starting rectangle is 640 by 390 pixels at 62, 60.
        rec.Left = 62;
        rec.Top = 60;
        rec.Right = 702;
        rec.Bottom = 450;
        rec.Show = 1;
        rec.Flags = rec.MaxX = rec.MaxY = rec.MinX = rec.MinY = 0;
        // The file may hold any numbers, so the widths are computed in 64 bits: Left -2000000000
        // and Right 2000000000 give 4000000000, which is refused as above 32768 instead of
        // overflowing. A refused rectangle leaves the window's geometry alone and also drops the
        // wish to maximise.
        ReadWindowPlacement(ini, "MainForm", rec);
        // A window left of or above the primary screen has a Left of 0 or below: still a placement.
        if (rec.Right <= rec.Left || rec.Bottom <= rec.Top || int64_t(rec.Right) - rec.Left > kMaxPanelSize ||
            int64_t(rec.Bottom) - rec.Top > kMaxPanelSize)
            return;
        setGeometry(rec.Left, rec.Top, rec.Right - rec.Left, rec.Bottom - rec.Top);
        KeepOnAScreen(*this);
        maximize = rec.Show == 3;
    });
    Step([&] { LoadSplitter(ini, "SplitterBottom", *SplitterBottom); });
    Step([&] { LoadSplitter(ini, "SplitterDirTree", *FileBrowser->Browser->SplitterDirTree); });
    Step([&] { AssistPanels->FrameAssColor->SetColorText(ini.ReadString("StdValues", "ColorAss", "#000000")); });
    Step([&] {
        // Without this test a file lacking the key would replace the custom colours with an empty
        // list.
        if (ini.ValueExists("StdValues", "SelColors"))
            SetCustomColorsText(ParseCommaText(ini.ReadString("StdValues", "SelColors", "")));
    });
    Step([&] {
        QTabWidget* bottom = AssistWindows->PagesBottom;
        const int page = ini.ReadInteger("StdValues", "BrowserView", 0);
        bottom->setCurrentIndex(page < 0 || page >= bottom->count() ? 0 : page);
    });
    Step([&] { LoadDocumentLayout(ini); });
    Step([&] {
        if (Commands)
            Commands->MRUFileList.Load(ini);
    });
    // The docks' and toolbars' places: the assistant windows exist by now and are found by name.
    Step([&] {
        // A missing version reads as 0 and so never matches. Such a state is passed over silently,
        // unlike one that has the right version but cannot be used.
        if (ini.ReadInteger("MainWindowState", "Version", 0) != kLayoutStateVersion)
            return;
        TIniFile whole = ini;
        // The limit is raised on a copy, as the caller's ini is const. Base64 turns 3 bytes into 4
        // characters, so 1048576 bytes need 1398104 of them, and the limit comes to 1398105.
        whole.SetMaxValueLength(kMaxLayoutState * 4 / 3 + 4);
        const std::string text = whole.ReadString("MainWindowState", "State", "");
        if (text.empty())
            return;
        const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        // Restored while the window is in its normal state: a window that is hidden and maximised keeps a
        // copy of the restored layout whose items the second restore at the show frees under it.
        if (text.size() > kMaxLayoutState * 4 / 3 + 4 || !decoded || decoded.decoded.size() > qsizetype(kMaxLayoutState) ||
            !restoreState(decoded.decoded, kLayoutStateVersion)) {
            // The checks above run from left to right, so restoreState sees only text that decoded
            // and is within the size limit. The message is kept for the box at the end of the
            // start.
            damagedDataFiles_.push_back(Phrases().TranslateFmt(
                "%s: the saved places of the panels and toolbars cannot be used; they are left as they are",
                {ConfigFile("autoconf.ini")}));
            return;
        }
        if (!isVisible())
            pendingState_ = decoded.decoded;
        for (QDockWidget* dock : findChildren<QDockWidget*>())
            if (dock->isFloating()) {
                KeepOnAScreen(*dock);
                if (dock->isHidden())
                    AssistWindows->KeepPlaceUntilShown(dock);
            }
    });
    Step([&] { AssistWindows->UpdateChecked(); });
    // Added to the present flags, so that other window states stay set.
    if (maximize)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TMainForm::SaveWorkspaceLayout(TIniFile& ini)
{
    Step([&] { AssistWindows->SaveAssistTabs(ini); });
    Step([&] {
        // The object name is the key, so bands sharing a name share one entry and the last one
        // written wins. SaveDocumentLayout later adds the remembered bands that have no live
        // counterpart in this window.
        for (TCollapsibleBand* band : findChildren<TCollapsibleBand*>())
            ini.WriteBool("MaxBands", band->objectName().toStdString(), band->Expanded());
    });
    Step([&] {
        TWindowPlacementRec rec;
        GetWindowPlacementRec(*this, rec);
        WriteWindowPlacement(ini, "MainForm", rec);
    });
    Step([&] {
        SaveSplitter(ini, "SplitterBottom", *SplitterBottom);
        SaveSplitter(ini, "SplitterDirTree", *FileBrowser->Browser->SplitterDirTree);
    });
    Step([&] {
        // The option object is brought up to date along with the file, so both hold the same
        // colour.
        AutoOptions->ColorAss = AssistPanels->FrameAssColor->ColorText();
        ini.WriteString("StdValues", "ColorAss", AutoOptions->ColorAss);
        ini.WriteInteger("StdValues", "BrowserView", AssistWindows->PagesBottom->currentIndex());
        ini.WriteString("StdValues", "SelColors", MakeCommaText(CustomColorsText()));
    });
    Step([&] { SaveDocumentLayout(ini); });
    Step([&] {
        if (Commands)
            Commands->MRUFileList.Save(ini);
    });
    Step([&] {
        // Has to come before saveState, which records the docks where they are at that moment.
        AssistWindows->PutArrivingWindowsInPlace();
        ini.WriteInteger("MainWindowState", "Version", kLayoutStateVersion);
        // The state is binary and the ini holds text, hence Base64. The version goes into the
        // state as well as its own key, and restoreState refuses a state whose version differs.
        ini.WriteString("MainWindowState", "State", saveState(kLayoutStateVersion).toBase64().toStdString());
    });
}

// ---- what the text windows ask of the assistants ----

void TMainForm::CaretTagChanged(const std::string& tag)
{
    // The text windows may ask before BuildAssistPanels has run; this call is then dropped, and
    // the three functions below answer with false, an empty key set and null.
    if (AssistPanels)
        AssistPanels->CaretTagChanged(tag);
}

bool TMainForm::TagHelpHasTag() { return AssistPanels && !AssistPanels->HTMLHelper->HTMLTag().empty(); }

TSnippetKeys TMainForm::SnippetShortcutKeys() { return AssistPanels ? AssistPanels->SnippetKeys() : TSnippetKeys{}; }

QMenu* TMainForm::SnippetsMenu() { return AssistPanels ? AssistPanels->menu_htmltags : nullptr; }
