/*
 * Opens a list of icons on a Ctrl key and applies the choice when the list hides. Ctrl+H and
 * Ctrl+J offer the profiles for the active text window, Ctrl+K and Ctrl+L the open documents.
 * FormKeyDown fills and shows the picker, which then holds the keyboard until its hidden signal
 * reaches PickerHidden. mode_ carries the kind of list from one to the other.
 */
#include "document_picker.h"
#include "app/documents/document_creation.h"
#include "app/documents/html_child_form.h"
#include "app/documents/icon_display.h"
#include "app/main/file_images.h"
#include "settings/file_profiles.h"
#include <QKeyEvent>
#include <QMdiArea>
#include <utility>

namespace {

bool IsPickerKey(int key) { return key == Qt::Key_H || key == Qt::Key_J || key == Qt::Key_K || key == Qt::Key_L; }

// Null when no subwindow is current or when it is not a document window.
TMDIChildForm* ActiveDocument(QMdiArea& area)
{
    QMdiSubWindow* sub = area.currentSubWindow() ? area.currentSubWindow() : area.activeSubWindow();
    return qobject_cast<TMDIChildForm*>(sub);
}

} // namespace

TDocumentPicker::TDocumentPicker(TIconSelForm& picker, TDocumentWorkspace& workspace, const TImageList& largeImages,
                                 QObject* parent)
    : QObject(parent), picker_(picker), workspace_(workspace)
{
    picker_.IconDisplay->SetImages(&largeImages);
    connect(&picker_, &TIconSelForm::hidden, this, &TDocumentPicker::PickerHidden);
}

void TDocumentPicker::FormKeyDown(QKeyEvent* event)
{
    // Ctrl must be the only modifier; Ctrl+Shift+H, for one, passes through.
    if (event->modifiers() != Qt::ControlModifier || !IsPickerKey(event->key()))
        return;
    // While the picker is up the key is swallowed, so the list is not refilled under the
    // selection.
    if (picker_.isVisible()) {
        event->accept();
        return;
    }
    const TMode mode = event->key() == Qt::Key_H || event->key() == Qt::Key_J ? pmProfiles : pmDocuments;
    if (!Fill(mode))
        return;
    event->accept();
    Show();
}

void TDocumentPicker::FormKeyUp(QKeyEvent* event)
{
    // Keys the picker itself did not get (it was not yet the window with the keyboard).
    if (!picker_.isVisible() || mode_ == pmNone)
        return;
    event->accept();
    picker_.FormKeyUp(event->key());
}

// mode_ stays pmNone until there are icons to show, so after a failed fill PickerHidden has
// nothing to apply. False too when profiles are asked for and no text window is active; the key
// then stays unaccepted.
bool TDocumentPicker::Fill(TMode mode)
{
    picker_.IconDisplay->ClearIcons();
    mode_ = pmNone;
    target_ = nullptr;
    if (mode == pmProfiles) {
        auto* text = qobject_cast<THTMLChildForm*>(ActiveDocument(workspace_.Area));
        if (!text)
            return false;
        target_ = text;
        FillProfiles();
    } else {
        FillDocuments();
    }
    if (picker_.IconDisplay->Icons().empty())
        return false;
    mode_ = mode;
    return true;
}

void TDocumentPicker::FillProfiles()
{
    auto* text = qobject_cast<THTMLChildForm*>(target_.data());
    const TFileProfileCollectionItem* current = text ? workspace_.Profiles.ProfileItem(text->ProfileIndex) : nullptr;
    for (int i = 0; i < workspace_.Profiles.Count(); ++i) {
        const TFileProfileCollectionItem& entry = workspace_.Profiles.GetItem(i);
        if (!entry.Active)
            continue;
        picker_.IconDisplay->AddIcon({entry.LargeIcon, entry.Profile().Name, &entry});
        // The index is that of the icon just added, not i, since inactive profiles are skipped:
        // with 0 and 2 active and 2 current, icon 1 is selected.
        if (&entry == current)
            picker_.IconDisplay->SetItemIndex(int(picker_.IconDisplay->Icons().size()) - 1);
    }
}

void TDocumentPicker::FillDocuments()
{
    const TMDIChildForm* active = ActiveDocument(workspace_.Area);
    // Creation order keeps each document at its place in the list, whichever window was used last.
    for (QMdiSubWindow* sub : workspace_.Area.subWindowList(QMdiArea::CreationOrder)) {
        auto* window = qobject_cast<TMDIChildForm*>(sub);
        if (!window)
            continue;
        int icon = fiImageDocument;
        if (auto* text = qobject_cast<THTMLChildForm*>(window))
            icon = text->Profile ? text->Profile->LargeIcon : int(fiTextDocument);
        picker_.IconDisplay->AddIcon({icon, window->Hint(), window});
        if (window == active)
            picker_.IconDisplay->SetItemIndex(int(picker_.IconDisplay->Icons().size()) - 1);
    }
}

void TDocumentPicker::Show()
{
    picker_.show();
    picker_.raise();
    picker_.activateWindow();
    // Whichever window the desktop makes active, the keys of this Ctrl run are the picker's.
    picker_.grabKeyboard();
    picker_.ShowSelection();
}

void TDocumentPicker::PickerHidden()
{
    // Comes before the early returns, because Show grabbed the keyboard whatever is chosen.
    picker_.releaseKeyboard();
    // Clearing mode_ as it is read means that one showing is applied at most once.
    const TMode mode = std::exchange(mode_, pmNone);
    const int index = picker_.IconDisplay->ItemIndex();
    if (mode == pmNone || index < 0 || index >= int(picker_.IconDisplay->Icons().size()))
        return;
    if (mode == pmProfiles) {
        if (auto* text = qobject_cast<THTMLChildForm*>(target_.data()))
            text->ProfileFromIconPicker(&picker_);
        return;
    }
    // The pointer is only compared with the windows still open; if the chosen one has closed
    // meanwhile, nothing matches and nothing is activated.
    const void* chosen = picker_.IconDisplay->Icons()[size_t(index)].Object;
    for (QMdiSubWindow* sub : workspace_.Area.subWindowList())
        if (sub == chosen) {
            if (sub->isMinimized())
                sub->showNormal();
            workspace_.Area.setActiveSubWindow(sub);
            sub->raise();
            return;
        }
}
