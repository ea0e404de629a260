/*
 * Lets the compare dialog and the CVS progress form, both created here with this object passed in,
 * work with the main form's open text windows, file dialog and options. Document queries walk the
 * MDI area anew on each call, so no list of windows is kept that could go stale. Where the form's
 * Actions, Commands or FileProfiles are not set, the methods that check them answer as if nothing
 * was found.
 */
#include "compare_host.h"
#include "app/documents/base/document_files.h"
#include "app/documents/html_child_form.h"
#include "app/main/document_commands.h"
#include "app/main/main_actions.h"
#include "app/main/main_form.h"
#include "integrations/compare/ui/diff_form.h"
#include "integrations/cvs/ui/cvs_progress_form.h"
#include "settings/auto_options.h"
#include "settings/file_profiles.h"
#include <QMdiArea>
#include <QPointer>

namespace {

TCompareDocument Described(THTMLChildForm& window)
{
    // Name, modified flag and icon are copied now, but the text is read only when the callback
    // runs. The guarded pointer makes that yield an empty string if the window has been destroyed
    // meanwhile.
    const QPointer<THTMLChildForm> alive(&window);
    return {window.FileName(), (window.GetState() & StateBit(dsModified)) != 0, window.windowIcon(),
            [alive] { return alive ? alive->GetDocumentText() : std::string(); }};
}

} // namespace

TMainCompareHost::TMainCompareHost(TMainForm& form) : QObject(&form), form_(form) {}

std::optional<std::string> TMainCompareHost::ShowCompare(const TCompareRequest& request)
{
    TDiffForm diff(this, &form_.AutoOptions->DiffWin, &form_);
    diff.SetTabSize(request.TabWidth);
    diff.LoadSide(request.RightText, request.RightCaption, true);
    // A non-empty LeftFile wins, and LeftText and LeftCaption are then ignored.
    if (!request.LeftFile.empty())
        diff.LoadSideFromFile(request.LeftFile, false);
    else
        diff.LoadSide(request.LeftText, request.LeftCaption, false);
    // An empty optional means the dialog was not accepted, whereas an accepted empty text comes
    // back as an empty string.
    if (diff.exec() != QDialog::Accepted)
        return std::nullopt;
    return diff.ResultText();
}

std::unique_ptr<TCVSProgressForm> TMainCompareHost::CreateCVSRunner()
{
    return std::make_unique<TCVSProgressForm>(*form_.ManualOptions, form_.AutoOptions->CVSCommitMsg, this);
}

std::vector<TCompareDocument> TMainCompareHost::TextDocuments()
{
    std::vector<TCompareDocument> documents;
    for (QMdiSubWindow* sub : form_.MDIArea->subWindowList(QMdiArea::CreationOrder))
        if (auto* window = qobject_cast<THTMLChildForm*>(sub))
            documents.push_back(Described(*window));
    return documents;
}

std::optional<TCompareDocument> TMainCompareHost::ActiveTextDocument()
{
    // The cast passes null through, so a missing Actions and an active window of another kind both
    // end in nullopt.
    if (auto* window = qobject_cast<THTMLChildForm*>(form_.Actions ? form_.Actions->ActiveDocument() : nullptr))
        return Described(*window);
    return std::nullopt;
}

std::optional<std::string> TMainCompareHost::ChooseFile()
{
    if (!form_.Commands || !form_.Commands->ExecuteOpenDialog)
        return std::nullopt;
    const std::vector<std::string> files = form_.Commands->ExecuteOpenDialog({form_.Commands->OpenDialogFilter(), {}});
    if (files.empty())
        return std::nullopt;
    return files.front();
}

void TMainCompareHost::OpenFile(const std::string& fileName) { form_.OpenFile(fileName); }

THTMLChildForm* TMainCompareHost::TextDocumentOf(const std::string& fileName)
{
    // Only the requested name is expanded; window names are compared as they stand, case included.
    const std::string wanted = ExpandDocFileName(fileName);
    for (QMdiSubWindow* sub : form_.MDIArea->subWindowList(QMdiArea::CreationOrder))
        if (auto* window = qobject_cast<THTMLChildForm*>(sub); window && window->FileName() == wanted)
            return window;
    return nullptr;
}

bool TMainCompareHost::BringTextDocumentToFront(const std::string& fileName)
{
    THTMLChildForm* window = TextDocumentOf(fileName);
    if (!window)
        return false;
    form_.MDIArea->setActiveSubWindow(window);
    return true;
}

bool TMainCompareHost::CompareWithText(const std::string& fileName, const std::string& caption, const std::string& text)
{
    THTMLChildForm* window = TextDocumentOf(fileName);
    // The window must already be the active document, as this method doesn't activate it.
    if (!window || !form_.Actions || form_.Actions->ActiveDocument() != window)
        return false;
    window->CompareWithText(caption, text);
    return true;
}

bool TMainCompareHost::ProfileKnowsFile(const std::string& fileName)
{
    // Index 0 is a match too; only a negative index means unknown.
    return form_.FileProfiles && form_.FileProfiles->IndexOfFile(fileName) >= 0;
}

std::optional<std::string> TMainForm::ShowCompare(const TCompareRequest& request)
{
    // Without a host the caller gets the same answer as for a cancelled dialog.
    if (!CompareHost)
        return std::nullopt;
    return CompareHost->ShowCompare(request);
}
