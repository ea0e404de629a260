#include "mdi_child_form.h"
#include "document_host.h"
#include "platform/codepage.h"
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMdiArea>
#include <QMenu>
#include <algorithm>

TMDIChildForm::TMDIChildForm(const TManualOptions& options, QWidget* parent)
    : QMdiSubWindow(parent), TDocumentContract(options), menu_edit(new QMenu(this))
{
    menu_edit->setObjectName(QStringLiteral("menu_edit"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAcceptDrops(true);
    OnActivate = [this](TMDIChildForm* sender) { FormActivate(sender); };
    connect(this, &QMdiSubWindow::windowStateChanged, this, &TMDIChildForm::StateChanged);
}

TMDIChildForm::~TMDIChildForm()
{
    // The area may have dropped this window from its list already.
    const QList<QMdiSubWindow*> windows = mdiArea() ? mdiArea()->subWindowList() : QList<QMdiSubWindow*>();
    const auto others = std::count_if(windows.cbegin(), windows.cend(), [this](const QMdiSubWindow* w) { return w != this; });
    if (TDocumentHost* host = DocumentHost(); host && others == 0)
        host->UpdateDocumentUI(true);
}

void TMDIChildForm::SetFileName(const std::string& fileName)
{
    TDocumentContract::SetFileName(fileName);
    hint_ = fileName;
    SetCaption(fileName);
}

void TMDIChildForm::SetCaption(const std::string& caption) { setWindowTitle(BytesToQString(caption)); }

void TMDIChildForm::FormActivate(TMDIChildForm*)
{
    CheckOutsideChange();
    if (TDocumentHost* host = DocumentHost())
        host->UpdateDocumentUI(false);
}

void TMDIChildForm::StateChanged(Qt::WindowStates oldState, Qt::WindowStates newState)
{
    const bool was = oldState.testFlag(Qt::WindowActive), is = newState.testFlag(Qt::WindowActive);
    if (!was && is && OnActivate)
        OnActivate(this);
    else if (was && !is && OnDeactivate)
        OnDeactivate(this);
}

void TMDIChildForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (TDocumentHost* host = DocumentHost())
        host->FormDragOver(event);
    else
        event->ignore();
}

void TMDIChildForm::dragMoveEvent(QDragMoveEvent* event)
{
    if (TDocumentHost* host = DocumentHost())
        host->FormDragOver(event);
    else
        event->ignore();
}

void TMDIChildForm::dropEvent(QDropEvent* event)
{
    if (TDocumentHost* host = DocumentHost())
        host->FormDragDrop(event);
    else
        event->ignore();
}
