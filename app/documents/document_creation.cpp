/*
 * Opens document windows on the MDI area and finds the window that already shows a file.
 * OpenDocumentFile picks the kind from the extension and passes it to OpenDocumentWindow, which
 * has CreateDocumentWindow build and show an empty window before it loads the file. None of the
 * three looks for a window already open, so a caller that wants one window per file must ask
 * IsDocumentOpen or DocumentWindowOf first.
 */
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
#include <sys/stat.h>

namespace {

// The name with every symbolic link resolved, as far as the path exists.
std::string RealPath(const std::string& name)
{
    // The part of the path that exists has its links resolved and the rest is only normalised, so
    // a file not yet written still gets a comparable name.
    std::error_code error;
    const std::filesystem::path real = std::filesystem::weakly_canonical(name, error);
    return error ? name : real.string();
}

// The file system object a name leads to, links followed.
struct TSameFileKey {
    std::string Real;
    dev_t Device = 0;
    ino_t Inode = 0;
    bool Found = false;
    explicit TSameFileKey(const std::string& name) : Real(RealPath(ExpandDocFileName(name)))
    {
        struct stat st {};
        Found = !Real.empty() && ::stat(Real.c_str(), &st) == 0;
        Device = st.st_dev;
        Inode = st.st_ino;
    }
    // A second hard link is another path to the same file.
    bool operator==(const TSameFileKey& other) const
    {
        // Found must hold on both sides: two missing files both keep device 0 and inode 0 and
        // would otherwise count as one.
        return Real == other.Real || (Found && other.Found && Device == other.Device && Inode == other.Inode);
    }
};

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
    // Any other kind ends here, before the MDI area has changed.
    if (!window)
        return nullptr;
    window->SetCaption(caption);
    window->SetHint(caption);
    workspace.Area.addSubWindow(window);
    // The new window is already counted, so 1 means it is alone on the area.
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
    // QPointer turns null when the window is deleted, so the caller never gets a dangling pointer.
    // The load's own result is not looked at.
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
    // This has to come before the load, so that a restored file is what the window reads.
    OfferKeptCopies(fileName);
    const TDocumentKind kind = DocumentKindOfFile(fileName);
    if (kind != dkText)
        return OpenDocumentWindow(workspace, kind, fileName);
    try {
        return OpenDocumentWindow(workspace, kind, fileName);
    } catch (const std::exception&) {
        // Only for text does an exception become nullptr; one from a picture window reaches the
        // caller.
        return nullptr;
    }
}

TMDIChildForm* DocumentWindowOf(QMdiArea& area, const std::string& fileName)
{
    // Linux names are case-sensitive: the same path once its links are followed, or another hard link to
    // the same file, is the same document.
    if (fileName.empty())
        return nullptr;
    const TSameFileKey wanted(LongFileName(fileName));
    if (wanted.Real.empty())
        return nullptr;
    // Creation order makes the oldest match win, whatever the stacking on screen.
    for (QMdiSubWindow* sub : area.subWindowList(QMdiArea::CreationOrder)) {
        auto* window = qobject_cast<TMDIChildForm*>(sub);
        // Unnamed windows are skipped. Each key is built afresh from the disk, so a link changed
        // since the file was opened counts as it stands now.
        if (window && !window->FileName().empty() && TSameFileKey(window->FileName()) == wanted)
            return window;
    }
    return nullptr;
}

bool IsDocumentOpen(TDocumentWorkspace& workspace, const std::string& fileName, bool bringToFront)
{
    TMDIChildForm* window = DocumentWindowOf(workspace.Area, fileName);
    if (window && bringToFront) {
        workspace.Area.setActiveSubWindow(window);
        window->raise();
    }
    return window != nullptr;
}
