#include "document_creation.h"
#include "app/documents/base/document_contract.h"
#include "app/documents/document_host.h"
#include "app/documents/html_child_form.h"
#include "app/documents/image_child_form.h"
#include "app/documents/tb_taskbar.h"
#include "platform/codepage.h"
#include "settings/manual_options.h"
#include <QMdiArea>
#include <QPointer>
#include <filesystem>

namespace {

// The name with every symbolic link resolved, as far as the path exists.
std::string RealPath(const std::string& name)
{
    std::error_code error;
    const std::filesystem::path real = std::filesystem::weakly_canonical(name, error);
    return error ? name : real.string();
}

} // namespace

TMDIChildForm* CreateDocumentWindow(TDocumentWorkspace& workspace, int kind, const std::string& caption)
{
    TMDIChildForm* window = nullptr;
    if (kind == dkText)
        window = new THTMLChildForm(workspace);
    else if (kind == dkJpeg || kind == dkGif || kind == dkPng) {
        auto* image = new TImageChildForm(workspace.Options, workspace.AutoOptions);
        image->KeepBandStates(workspace.BandStates);
        if (workspace.Taskbar)
            workspace.Taskbar->AddTask(image, kImageWindowImage);
        window = image;
    }
    if (!window)
        return nullptr;
    window->SetCaption(caption);
    window->SetHint(caption);
    workspace.Area.addSubWindow(window);
    if (workspace.Area.subWindowList().size() == 1 && workspace.Options.MaximizeFirstDoc)
        window->showMaximized();
    else
        window->show();
    return window;
}

TMDIChildForm* OpenDocumentWindow(TDocumentWorkspace& workspace, int kind, const std::string& fileName)
{
    TMDIChildForm* window = CreateDocumentWindow(workspace, kind, std::string());
    if (!window)
        return nullptr;
    // A failed load shows a box, in whose event loop the window may go.
    const QPointer<TMDIChildForm> alive(window);
    window->LoadFromFile(fileName);
    if (!alive)
        return nullptr;
    if (workspace.Taskbar)
        workspace.Taskbar->UpdateTaskCaptions();
    if (kind == dkText)
        if (TDocumentHost* host = DocumentHost())
            host->UpdateDocumentUI(false);
    return window;
}

TMDIChildForm* OpenDocumentFile(TDocumentWorkspace& workspace, const std::string& fileName)
{
    OfferKeptCopies(fileName);
    const TDocumentKind kind = DocumentKindOfFile(fileName);
    if (kind != dkText)
        return OpenDocumentWindow(workspace, kind, fileName);
    try {
        return OpenDocumentWindow(workspace, kind, fileName);
    } catch (const std::exception&) {
        return nullptr;
    }
}

bool IsDocumentOpen(TDocumentWorkspace& workspace, const std::string& fileName, bool bringToFront)
{
    // Linux names are case-sensitive: only the same path, once its links are followed, is the same document.
    const std::string wanted = RealPath(ExpandDocFileName(LongFileName(fileName)));
    if (wanted.empty())
        return false;
    for (QMdiSubWindow* sub : workspace.Area.subWindowList(QMdiArea::CreationOrder)) {
        auto* window = qobject_cast<TMDIChildForm*>(sub);
        if (!window || window->FileName().empty() || RealPath(ExpandDocFileName(window->FileName())) != wanted)
            continue;
        if (bringToFront) {
            workspace.Area.setActiveSubWindow(window);
            window->raise();
        }
        return true;
    }
    return false;
}
