// The main window's assistant components: the Tags/Snippets views (menu, tree, bands) with their shortcuts
// and overview, the tag inspector and tag help with the hand-over to the active document, the entity
// frame, the colour assistant and the clipboard display. Their sheets join the assistant windows here.
#pragma once
#include "app/documents/document_host.h"
#include "assist/colors/frame/color_assistant_host.h"
#include "assist/entities/ui/frame_entity.h"
#include "assist/snippets/html_page_collection.h"
#include "assist/snippets/snippet_host.h"
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QKeyEvent;
class QLabel;
class QMenu;
class QPushButton;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;
class TAssistWindows;
class TCollapsibleBandBox;
class TFrameAssColor;
class THTMLChildForm;
class THTMLHelper;
class THTMLTagInspector;
struct TMainParts;
class TMDIChildForm;

// The entry prefix of the n-th menu item: "&1 " … "&Z " for the first 36, then nothing.
std::string AcceleratorPrefix(size_t n);
// Every "&" doubled: a caption shown as it is written.
std::string DoubleAmpersands(const std::string& text);

// The entries of the overview of mnemonics and shortcuts.
struct TTagsOverviewEntry {
    std::string Title, Steno, Description;
    int32_t ShortCut = 0;
};
// The overview document of the Tags/Snippets; "" when no tag has a mnemonic or a shortcut.
// entityCodes: the entity panel's list that titles are coded with; empty: no coding.
std::string BuildTagsOverview(const THTMLPageCollection& pages, const std::string& languageId,
                              const std::string& title, const std::string& applicationTitle,
                              const std::vector<std::string>& entityCodes);

// The custom colours of the colour dialog as comma-text items "ColorA=hex" … "ColorP=hex" (0x00BBGGRR).
std::vector<std::string> CustomColorsText();
void SetCustomColorsText(const std::vector<std::string>& items);

class TAssistPanels : public QObject,
                      public TSnippetHost,
                      public TColorAssistantHost,
                      public TEntityHost {
    Q_OBJECT
public:
    // clipboardPanel: the status panel that shows what the clipboard holds.
    TAssistPanels(TMainParts& parts, TAssistWindows& windows, QLabel* clipboardPanel);
    ~TAssistPanels() override;

    // ---- Tags/Snippets ----
    QMenu* menu_htmltags;
    QWidget* TabAssist_TagList;
    QTreeWidget* TreeView_tagBtns;
    QPushButton* btn_taglist_insert;
    QWidget* TabAssist_TagButtons;
    TCollapsibleBandBox* RAScrollMax_TagBtns;
    const THTMLPageCollection& TagPages() const { return *tagPages_; }
    TSnippetKeys SnippetKeys() const { return keys_; }
    // Loads the file into a fresh list and rebuilds the views; a damaged file is reported (false) and the
    // views stay as they were.
    // failed: takes the error in place of the box (the start names all damaged files at once).
    bool LoadTagButtons(const std::string& fileName, const std::function<void(const std::exception&)>& failed = {});
    // The first tag (page by page, tag by tag) whose shortcut is the key's takes it: true when one did.
    bool FormShortCut(const QKeyEvent& event);
    // A tag (page, index) inserted into the active text document.
    void InsertTag(int page, int tag);
    // Help > "Tags / Snippets": the overview as a new document.
    void ShowTagsOverview();
    std::string SnippetDataDir;
    std::function<void()> PagesChanged;

    // ---- the tag inspector and the tag help ----
    QWidget* TabAssist_TagInspector;
    THTMLTagInspector* HTMLTagInspector;
    THTMLHelper* HTMLHelper;
    // The pane the help pages show in (the "Helper" bottom page).
    QTextBrowser* HelpPane = nullptr;
    void CaretTagChanged(const std::string& tag);
    void DocumentActivated(TMDIChildForm* window);
    // The dialogs of the inspector's rows; replaceable where no dialog may open.
    std::function<std::optional<std::string>(const std::string& startFolder, const std::string& proposed)> OpenFileDialog;
    std::function<std::optional<std::string>(const std::string& fonts)> FontDialog;

    // ---- entities and colours ----
    QWidget* TabEntities;
    TFrameEntity* FrameEntity;
    QWidget* TabAssist_Colors;
    TFrameAssColor* FrameAssColor;
    std::function<std::optional<TColor>(TColor)> ColorDialog;
    std::function<std::optional<std::string>(const std::string& filter)> PaletteDialog;

    // ---- the clipboard display (status panel 5) ----
    void ClipboardChanged();

    // TSnippetHost
    bool HasTextDocument() const override;
    std::string GetSelectedText() override;
    int GetSelectionStart() override;
    void ReplaceSelection(const std::string& text) override;
    void SetSelectionStart(int start) override;
    void SetSelectionLength(int length) override;
    void RunScriptFile(const std::string& fileName, const std::string& engine) override;
    std::function<void(const std::string& fileName, const std::string& engine)> ScriptRunner;
    // TColorAssistantHost
    void InsertColor(const std::string& text) override;
    std::optional<TColor> ChooseColor(TColor initial) override;
    std::optional<std::string> ChoosePaletteFile(const std::string& filter, const std::string& defaultExt) override;
    std::vector<std::string>& PaletteFiles() override;
    // TEntityHost
    bool InsertBeforeSelection(const std::string& text) override;
    void HexNumbersChanged(bool on) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildTagSheets();
    void BuildInspectorSheet();
    void BuildViews();
    void ClearViews();
    const THTMLTagCollectionItem* FindShortCut(uint16_t shortcut) const;
    void InsertTreeSelection();
    void RunInspectorDialog(int index, std::string& value);
    THTMLChildForm* ActiveText() const;
    void OpenHelpLink(const QUrl& url);

    TMainParts& parts_;
    TAssistWindows& windows_;
    QLabel* clipboardPanel_;
    std::unique_ptr<THTMLPageCollection> tagPages_;
    TSnippetKeys keys_;
};
