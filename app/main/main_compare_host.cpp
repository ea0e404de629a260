/*
 * Answers the compare window's and the CVS runner's questions from the main window's open
 * documents. Described turns a text window into a record, and lookups by file name go through
 * TextDocumentOf, which scans the MDI area on each call, so no list of windows has to be kept up
 * to date. ShowCompare runs the modal compare window with this object as its host and returns the
 * right side's text.
 */
#include "main_compare_host.h"
#include "app/documents/base/document_files.h"
#include "app/documents/html_child_form.h"
#include "app/main/document_commands.h"
#include "app/main/main_actions.h"
#include "app/main/main_form.h"
#include "app/documents/document_creation.h"
#include "integrations/compare/ui/diff_form.h"
#include "integrations/cvs/ui/cvs_progress_form.h"
#include "settings/auto_options.h"
#include "settings/file_profiles.h"
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace {

TCompareDocument Described(THTMLChildForm& window)
{
    // The record can outlive its window. The QPointer turns null when the window is destroyed, and
    // the text function then returns an empty string. Text is fetched at the time of the call;
    // name, modified flag, icon and code page are snapshots.
    const QPointer<THTMLChildForm> alive(&window);
    return {window.FileName(), (window.GetState() & StateBit(dsModified)) != 0, window.windowIcon(),
            [alive] { return alive ? alive->GetDocumentBytes().Bytes() : std::string(); },
            window.Editor->Store().CodePage()};
}

} // namespace

TMainCompareHost::TMainCompareHost(QMainWindow& window, TDocumentWorkspace& workspace, TMainActions& actions,
                                   TDocumentCommands& commands)
    : QObject(&window), window_(window), workspace_(workspace), actions_(actions), commands_(commands)
{
}

std::optional<std::string> TMainCompareHost::ShowCompare(const TCompareRequest& request)
{
    TDiffForm diff(this, &workspace_.AutoOptions.DiffWin, &window_);
    diff.SetTabSize(request.TabWidth);
    // Both sides in the document's page: the left one is its file on disk or an older version of it.
    diff.LoadSide(request.RightText, request.RightCaption, true, request.Page);
    // A file name takes precedence: LeftText is used only when LeftFile is empty.
    if (!request.LeftFile.empty())
        diff.LoadSideFromFile(request.LeftFile, false, request.Page);
    else
        diff.LoadSide(request.LeftText, request.LeftCaption, false, request.Page);
    // Rejecting the dialog gives no value, which differs from an accepted but empty text.
    if (diff.exec() != QDialog::Accepted)
        return std::nullopt;
    return diff.ResultText();
}

std::unique_ptr<TCVSProgressForm> TMainCompareHost::CreateCVSRunner()
{
    return std::make_unique<TCVSProgressForm>(workspace_.Options, workspace_.AutoOptions.CVSCommitMsg, this);
}

std::vector<TCompareDocument> TMainCompareHost::TextDocuments()
{
    std::vector<TCompareDocument> documents;
    // qobject_cast yields null for subwindows of other kinds, so these are skipped.
    for (QMdiSubWindow* sub : workspace_.Area.subWindowList(QMdiArea::CreationOrder))
        if (auto* window = qobject_cast<THTMLChildForm*>(sub))
            documents.push_back(Described(*window));
    return documents;
}

std::optional<TCompareDocument> TMainCompareHost::ActiveTextDocument()
{
    if (auto* window = qobject_cast<THTMLChildForm*>(actions_.ActiveDocument()))
        return Described(*window);
    return std::nullopt;
}

std::optional<std::string> TMainCompareHost::ChooseFile()
{
    if (!commands_.ExecuteOpenDialog)
        return std::nullopt;
    // An empty result means nothing was chosen. If several files come back, only the first counts.
    const std::vector<std::string> files = commands_.ExecuteOpenDialog({commands_.OpenDialogFilter(), {}});
    if (files.empty())
        return std::nullopt;
    return files.front();
}

void TMainCompareHost::OpenFile(const std::string& fileName)
{
    if (commands_.OpenFile)
        commands_.OpenFile(fileName);
}

THTMLChildForm* TMainCompareHost::TextDocumentOf(const std::string& fileName)
{
    // Only the wanted name is expanded here. The comparison is exact, including case, so
    // FileName() must already have the expanded form. If two windows match, the one created first
    // wins.
    const std::string wanted = ExpandDocFileName(fileName);
    for (QMdiSubWindow* sub : workspace_.Area.subWindowList(QMdiArea::CreationOrder))
        if (auto* window = qobject_cast<THTMLChildForm*>(sub); window && window->FileName() == wanted)
            return window;
    return nullptr;
}

bool TMainCompareHost::BringTextDocumentToFront(const std::string& fileName)
{
    THTMLChildForm* window = TextDocumentOf(fileName);
    if (!window)
        return false;
    workspace_.Area.setActiveSubWindow(window);
    return true;
}

bool TMainCompareHost::CompareWithText(const std::string& fileName, const std::string& caption, const std::string& text)
{
    THTMLChildForm* window = TextDocumentOf(fileName);
    // An open document is not enough: it must also be the active one, so bring it to the front
    // first.
    if (!window || actions_.ActiveDocument() != window)
        return false;
    window->CompareWithText(caption, text);
    return true;
}

bool TMainCompareHost::ProfileKnowsFile(const std::string& fileName)
{
    // Index 0 is a valid hit, hence >= 0.
    return workspace_.Profiles.IndexOfFile(fileName) >= 0;
}

std::optional<std::string> TMainForm::ShowCompare(const TCompareRequest& request)
{
    // Without a host the caller gets the same answer as after a cancelled compare.
    if (!CompareHost)
        return std::nullopt;
    return CompareHost->ShowCompare(request);
}
