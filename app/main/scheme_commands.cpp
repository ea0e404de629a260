/*
 * Ties syntax schemes, file profiles and the two keyboard pickers to the open documents. Schemes
 * are loaded, given the editor options and compiled here; profiles appear in a menu and a combo
 * box, both ending in GiveProfile. The pickers share one window: FormKeyDown fills the list and
 * moves the choice, FormKeyUp shows it and hides it when Ctrl is released, and PickerHidden
 * applies the choice. AttachWorkspace has to run before the profile menu or the pickers can do
 * anything; until then the methods that need the workspace or the actions return early or treat no
 * document as active.
 */
#include "scheme_commands.h"
#include "app/documents/base/icon_file.h"
#include "app/documents/document_creation.h"
#include "app/documents/html_child_form.h"
#include "app/documents/icon_display.h"
#include "app/documents/image_child_form.h"
#include "app/main/main_actions.h"
#include "app/main/program_icon.h"
#include "assist/phpfunc/php_func_collection.h"
#include "editor/core/scheme/quillopane_parser.h"
#include "platform/codepage.h"
#include "platform/gui/menu_mnemonics.h"
#include "platform/file_cache.h"
#include "settings/file_profiles.h"
#include "settings/manual_options.h"
#include "settings/phrase_lookup.h"
#include "settings/syntax_collection.h"
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <cstdlib>
#include <filesystem>

namespace {

// Indexes below kBuiltInFileImages are the built-in pictures of both file image lists.
constexpr int kBuiltInImages = kBuiltInFileImages;
constexpr int kImageWindowIcon = kImageWindowImage;

// The order of the Add calls fixes the indexes, so the list must be empty on entry: 0 and 1 are
// the file picture, 2 the folder, 3 the landscape. The assertion stops the build if the constants
// no longer agree with this order.
void AddBuiltInImages(TImageList& list, int size)
{
    for (QStyle::StandardPixmap p : {QStyle::SP_FileIcon, QStyle::SP_FileIcon, QStyle::SP_DirIcon})
        list.Add(QApplication::style()->standardIcon(p).pixmap(size, size));
    list.Add(PicturePage(size));
    static_assert(kImageWindowImage == 3 && kBuiltInFileImages == 4 && kTextWindowImage == 1);
}

// True for Ctrl alone: Ctrl+Shift+H fails the test. Modifiers outside the mask, such as the keypad
// flag, are ignored.
bool ExactlyCtrl(const QKeyEvent& event)
{
    return (event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) ==
           Qt::ControlModifier;
}

} // namespace

TSchemeCommands::TSchemeCommands(QMainWindow& window, TSyntaxCollection& schemes, TFileProfileCollection& profiles,
                                 TManualOptions& options, TPHPFuncCollection& phpFunctions, TIconSelForm& picker)
    : QObject(&window), window_(window), schemes_(schemes), profiles_(profiles), options_(options),
      phpFunctions_(phpFunctions), picker_(picker)
{
    // Both lists start with the same pictures in the same order, so a built-in index means the
    // same picture at either size.
    AddBuiltInImages(ImagesBigFile, 32);
    AddBuiltInImages(ImagesFile, 16);
    picker_.IconDisplay->SetImages(&ImagesBigFile);
    // The picker steps with the keys the document window receives; it must not take them away.
    picker_.setAttribute(Qt::WA_ShowWithoutActivating);
    // Hiding the picker is the one point where a choice is applied, whichever way the window came
    // to be hidden.
    connect(&picker_, &TIconSelForm::hidden, this, [this] { PickerHidden(); });
}

TSchemeCommands::~TSchemeCommands() = default;

void TSchemeCommands::AttachWorkspace(TDocumentWorkspace& workspace, TMainActions& actions)
{
    // Set before the menu is built: BuildFileProfileMenu ends by marking the active document's
    // profile, and ActiveText finds that document through actions_.
    workspace_ = &workspace;
    actions_ = &actions;
    workspace.FileImages = &ImagesFile;

    menu_xtras_fileprof = new QMenu(Tr(Phrase("File Pro&files")), &window_);
    menu_xtras_fileprof->setObjectName(QStringLiteral("menu_xtras_fileprof"));
    // Another document may have become active since the menu was last open, so the marks are set
    // anew each time it opens.
    connect(menu_xtras_fileprof, &QMenu::aboutToShow, this, [this] { RefreshProfileMarks(); });
    KeepFreeMnemonics(*menu_xtras_fileprof);
    if (auto* options = window_.findChild<QMenu*>(QStringLiteral("menu_options"))) {
        options->addSeparator();
        options->addMenu(menu_xtras_fileprof);
    }
    combo_profiles = new QComboBox(&window_);
    combo_profiles->setObjectName(QStringLiteral("combo_profiles"));
    combo_profiles->setToolTip(Tr(Phrase("File Profiles")));
    combo_profiles->setFocusPolicy(Qt::ClickFocus);
    // The activated signal comes only from the user's choice, so the setCurrentIndex in
    // RefreshProfileMarks doesn't lead back here. The profile's index is read from the row's data
    // because inactive profiles have no row, and row numbers can therefore differ from it.
    connect(combo_profiles, &QComboBox::activated, this,
            [this](int row) { GiveProfile(ActiveText(), combo_profiles->itemData(row).toInt()); });
    if (auto* bar = window_.findChild<QToolBar*>(QStringLiteral("ToolbarOptions")))
        bar->addWidget(combo_profiles);
    BuildFileProfileMenu();
}

// ---- schemes ----

void TSchemeCommands::LoadSyntaxSchemes(const std::string& syntaxFile, const std::string& schemeDir)
{
    // With no such file nothing is loaded or applied, and no error is raised.
    if (!IsRegularFile(syntaxFile))
        return;
    std::string failure;
    try {
        schemes_.SetSchemeDir(schemeDir);
        schemes_.OnAddKeywords = [this](TSyntaxCollectionItem& scheme, int flags) { AddPHPKeywordTables(flags, scheme); };
        schemes_.LoadFromFile(syntaxFile);
        schemes_.SetSchemeDir(schemeDir);
    } catch (const std::exception& e) {
        // Documents open with the schemes that loaded; the caller names the damaged file.
        failure = e.what();
    }
    // Runs after a failed load as well; the error is held back until the schemes that did load are
    // compiled and in use, and is then thrown for the caller.
    ApplyEditorOptions(true);
    if (!failure.empty())
        throw std::runtime_error(failure);
}

// Pushes the options into the schemes, compiles them if asked, updates the option checks and
// refreshes the editors last, so that they redraw with the finished schemes. An exception in one
// step skips the steps after it.
void TSchemeCommands::ApplyEditorOptions(bool compile)
{
    try {
        schemes_.ApplyEditorOptions(options_);
        if (compile)
            schemes_.CompileAll();
        if (actions_)
            actions_->SyncOptionChecks();
        schemes_.RefreshEditors();
    } catch (const std::exception&) {
        // What was pushed stays.
    }
}

void TSchemeCommands::AddPHPKeywordTables(int flags, TSyntaxCollectionItem& scheme)
{
    // Only the lowest bit counts here: flags of 1 or 3 add the tables, 2 adds nothing.
    if (!(flags & 1))
        return;
    try {
        ::AddPHPKeywordTables(scheme.Scheme().Settings(), CollectPHPKeywords(), CollectPHPDocTags());
    } catch (const std::exception&) {
        // The scheme highlights without them.
    }
}

TPHPWords TSchemeCommands::CollectPHPKeywords()
{
    // An empty module list is filled with the modules of the function list and stays that way in
    // the options, so later calls find it set.
    if (options_.Modules.empty())
        options_.SetModules(PHPModulesOf(phpFunctions_));
    return ::CollectPHPKeywords(phpFunctions_, options_.Version, options_.Modules);
}

// ---- file profiles ----

void TSchemeCommands::LoadFileProfileIcons(const std::string& folder)
{
    for (int i = 0; i < profiles_.Count(); ++i) {
        TFileProfileCollectionItem& item = profiles_.GetItem(i);
        const std::string& icon = item.Profile().IconFile;
        // A large icon index other than 0 means the profile already has its picture, so another
        // call adds no duplicates. The folder and the file name are joined as they are, so the
        // folder has to end with a separator.
        if (icon.empty() || item.LargeIcon != 0 || !IsRegularFile(folder + icon))
            continue;
        const QImage large = NearestIcon(folder + icon, 32);
        const QImage small = NearestIcon(folder + icon, 16);
        // Both sizes must be readable before either is added; a profile never ends up with just
        // one of the two.
        if (large.isNull() || small.isNull())
            continue;
        item.LargeIcon = ImagesBigFile.Add(QPixmap::fromImage(large));
        item.SmallIcon = ImagesFile.Add(QPixmap::fromImage(small));
    }
}

void TSchemeCommands::BuildFileProfileMenu()
{
    if (!menu_xtras_fileprof)
        return;
    menu_xtras_fileprof->clear();
    combo_profiles->clear();
    auto* group = new QActionGroup(menu_xtras_fileprof);
    group->setObjectName(QStringLiteral("group_2243"));
    for (int i = 0; i < profiles_.Count(); ++i) {
        const TFileProfileCollectionItem& item = profiles_.GetItem(i);
        if (!item.Active)
            continue;
        const QString name = BytesToQString(item.Profile().Name);
        // The ampersand is doubled for the menu, where a single one would mark a shortcut letter;
        // the combo box below gets the plain name.
        QAction* entry = menu_xtras_fileprof->addAction(QString(name).replace(QLatin1Char('&'), QStringLiteral("&&")));
        entry->setCheckable(true);
        entry->setActionGroup(group);
        // The profile's index in the whole collection, which RefreshProfileMarks compares with the
        // document's ProfileIndex.
        entry->setData(i);
        // Indexes below the built-in count are no icon of the profile's own.
        if (item.SmallIcon >= kBuiltInImages && ImagesFile.Valid(item.SmallIcon))
            entry->setIcon(ImagesFile.Icon(item.SmallIcon));
        connect(entry, &QAction::triggered, this, [this, i] { GiveProfile(ActiveText(), i); });
        combo_profiles->addItem(entry->icon(), name, i);
    }
    RefreshProfileMarks();
}

void TSchemeCommands::RefreshProfileMarks()
{
    THTMLChildForm* text = ActiveText();
    if (menu_xtras_fileprof)
        for (QAction* entry : menu_xtras_fileprof->actions())
            entry->setChecked(text && entry->data().toInt() == text->ProfileIndex);
    if (combo_profiles) {
        // With no active text document, or with a profile that has no row because it is inactive,
        // the row is -1 and the combo box shows no choice.
        const int row = text ? combo_profiles->findData(text->ProfileIndex) : -1;
        combo_profiles->setCurrentIndex(row);
        combo_profiles->setEnabled(text != nullptr);
    }
}

void TSchemeCommands::ReapplyFileProfiles()
{
    if (!workspace_)
        return;
    for (QMdiSubWindow* window : workspace_->Area.subWindowList(QMdiArea::CreationOrder))
        if (auto* text = qobject_cast<THTMLChildForm*>(window))
            text->ApplyFileProfile();
}

THTMLChildForm* TSchemeCommands::ActiveText() const
{
    return actions_ ? qobject_cast<THTMLChildForm*>(actions_->ActiveDocument()) : nullptr;
}

void TSchemeCommands::GiveProfile(THTMLChildForm* text, int index)
{
    if (!text || index < 0 || index >= profiles_.Count() || text->ProfileIndex == index) {
        // Nothing is to be changed, but the user's click may already have moved the check mark or
        // the combo box row, so both are set back to the document's real state.
        RefreshProfileMarks();
        return;
    }
    text->ProfileIndex = index;
    text->ApplyFileProfile();
}

// ---- the pickers ----

int TSchemeCommands::LargeIconOf(int profileIndex) const
{
    if (profileIndex < 0 || profileIndex >= profiles_.Count())
        return 0;
    const int icon = profiles_.GetItem(profileIndex).LargeIcon;
    // An index below the built-in count isn't a picture of the profile's own, so the plain file
    // picture 0 is used, as it is for a profile index out of range.
    return icon < kBuiltInImages ? 0 : icon;
}

void TSchemeCommands::FillProfilePicker(THTMLChildForm& text)
{
    TIconDisplay& display = *picker_.IconDisplay;
    display.ClearIcons();
    int selected = -1;
    for (int i = 0; i < profiles_.Count(); ++i) {
        const TFileProfileCollectionItem& item = profiles_.GetItem(i);
        if (!item.Active)
            continue;
        if (i == text.ProfileIndex)
            selected = int(display.Icons().size());
        display.AddIcon({LargeIconOf(i), item.Profile().Name, &item});
    }
    display.SetItemIndex(selected);
    // Remembered because PickerHidden gives the choice to this document and doesn't ask which one
    // is active by then.
    pickerDocument_ = &text;
}

// Lists the document windows in the order they were made, with the active one selected. It uses
// workspace_ unchecked; FormKeyDown calls it only after testing that pointer.
void TSchemeCommands::FillWindowPicker()
{
    TIconDisplay& display = *picker_.IconDisplay;
    display.ClearIcons();
    int selected = -1;
    QMdiSubWindow* active = actions_ ? actions_->ActiveDocument() : nullptr;
    for (QMdiSubWindow* window : workspace_->Area.subWindowList(QMdiArea::CreationOrder)) {
        auto* document = qobject_cast<TMDIChildForm*>(window);
        if (!document)
            continue;
        int icon = kImageWindowIcon;
        if (auto* text = qobject_cast<THTMLChildForm*>(document))
            icon = LargeIconOf(text->ProfileIndex);
        if (window == active)
            selected = int(display.Icons().size());
        std::string caption = document->FileName();
        // A document without a file name is listed under its window title.
        if (caption.empty())
            caption = QStringToBytes(window->windowTitle());
        display.AddIcon({icon, caption, window});
    }
    display.SetItemIndex(selected);
}

void TSchemeCommands::StepPicker(int delta)
{
    TIconDisplay& display = *picker_.IconDisplay;
    const int count = int(display.Icons().size());
    if (count == 0)
        return;
    const int index = display.ItemIndex();
    // Steps round the ends: with three icons, forward from 2 gives 0 and back from 0 gives 2. With
    // nothing selected (-1), forward starts at the first icon and back at the last.
    if (delta > 0)
        display.SetItemIndex(index < 0 || index + 1 >= count ? 0 : index + 1);
    else
        display.SetItemIndex(index <= 0 ? count - 1 : index - 1);
    picker_.ShowSelection();
}

void TSchemeCommands::Disarm() { profileArmed_ = windowArmed_ = false; }

// The first Ctrl+H or Ctrl+J fills the list with the current profile selected and steps at once,
// so a single press already lands on a neighbour. Further presses step through the same list until
// something disarms it. Ctrl+K and Ctrl+L do the same with the windows.
void TSchemeCommands::FormKeyDown(QKeyEvent* event)
{
    const int key = event->key();
    const bool ctrl = ExactlyCtrl(*event);
    if (ctrl && (key == Qt::Key_H || key == Qt::Key_J)) {
        THTMLChildForm* text = ActiveText();
        if (!text) {
            // The event isn't accepted here, so without a text document the key isn't claimed for
            // the picker.
            Disarm();
            return;
        }
        if (!profileArmed_) {
            FillProfilePicker(*text);
            profileArmed_ = true;
            // At most one picker is armed at a time, as both fill the same display; changing over
            // makes the other one fill its list again on its next key.
            windowArmed_ = false;
        }
        StepPicker(key == Qt::Key_H ? 1 : -1);
        // The picker's key edits nothing in the document.
        event->accept();
        return;
    }
    if (ctrl && (key == Qt::Key_K || key == Qt::Key_L)) {
        if (!workspace_ || workspace_->Area.subWindowList().isEmpty()) {
            Disarm();
            return;
        }
        if (!windowArmed_) {
            FillWindowPicker();
            windowArmed_ = true;
            profileArmed_ = false;
        }
        StepPicker(key == Qt::Key_K ? 1 : -1);
        event->accept();
        return;
    }
    // Any other key ends the sequence, so the next picker key fills the list afresh from the
    // current state.
    Disarm();
}

void TSchemeCommands::FormKeyUp(QKeyEvent* event)
{
    const int key = event->key();
    const bool ctrl = ExactlyCtrl(*event);
    // The picker appears when the letter is released, not when it is pressed. If Ctrl comes up
    // before the letter and the picker isn't yet visible, the sequence is dropped and nothing is
    // applied.
    if ((profileArmed_ && ctrl && (key == Qt::Key_H || key == Qt::Key_J)) ||
        (windowArmed_ && ctrl && (key == Qt::Key_K || key == Qt::Key_L))) {
        ShowPicker();
        event->accept();
        return;
    }
    if (key == Qt::Key_Control) {
        // This clears only the armed flags; shown_ has to survive until PickerHidden, which reads
        // from it what the choice is for.
        Disarm();
        if (picker_.isVisible())
            picker_.hide(); // applies the choice
    }
}

void TSchemeCommands::CancelPickers()
{
    Disarm();
    shown_ = TPicker::None;
    if (picker_.isVisible())
        picker_.hide(); // with nothing shown for, hiding applies nothing
}

void TSchemeCommands::ShowPicker()
{
    // Updated even when the picker is already visible: going from Ctrl+H to Ctrl+K with Ctrl held
    // changes what hiding will apply.
    shown_ = profileArmed_ ? TPicker::Profiles : TPicker::Windows;
    if (picker_.isVisible())
        return;
    const QRect frame = window_.geometry();
    // A window is moved by its top left corner, so half the picker's size is taken off to centre
    // it on the main window.
    picker_.move(frame.center() - QPoint(picker_.width() / 2, picker_.height() / 2));
    picker_.show();
    picker_.ShowSelection();
}

void TSchemeCommands::PickerHidden()
{
    // Taken over and reset before anything is applied, so one showing of the picker applies its
    // choice at most once.
    const TPicker shown = shown_;
    shown_ = TPicker::None;
    Disarm();
    // With an empty list or no selection there is nothing to apply.
    const int index = picker_.IconDisplay->ItemIndex();
    if (index < 0 || index >= int(picker_.IconDisplay->Icons().size()))
        return;
    if (shown == TPicker::Profiles) {
        if (pickerDocument_)
            pickerDocument_->ProfileFromIconPicker(&picker_);
    } else if (shown == TPicker::Windows && workspace_) {
        // Cast back to the very type FillWindowPicker stored. The pointer is only compared until
        // the list of open windows is found to contain it, since the window may have been closed
        // while the picker was up.
        auto* chosen = static_cast<QMdiSubWindow*>(const_cast<void*>(picker_.IconDisplay->Icons()[size_t(index)].Object));
        const QList<QMdiSubWindow*> windows = workspace_->Area.subWindowList();
        if (windows.contains(chosen) && chosen != workspace_->Area.activeSubWindow())
            workspace_->Area.setActiveSubWindow(chosen);
    }
    pickerDocument_.clear();
}
