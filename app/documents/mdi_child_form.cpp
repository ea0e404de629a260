#include "mdi_child_form.h"
#include "document_host.h"
#include "platform/codepage.h"
#include <QCloseEvent>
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
    // The main window's commands own the keys (Ctrl+W closes through its Close); a second owner would make
    // Qt fire neither.
    if (QMenu* system = systemMenu())
        for (QAction* a : system->actions())
            a->setShortcuts({});
}

TMDIChildForm::~TMDIChildForm()
{
    // The sub-window's own destructor still tells the area of the activation change: not to this part.
    disconnect(areaConnection_);
    // The area may have dropped this window from its list already.
    const QList<QMdiSubWindow*> windows = mdiArea() ? mdiArea()->subWindowList() : QList<QMdiSubWindow*>();
    const auto others =
        std::count_if(windows.cbegin(), windows.cend(), [this](const QMdiSubWindow* w) { return w != this; });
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

bool TMDIChildForm::event(QEvent* event)
{
    // The area's own signal comes after it has taken the new active window, which the handlers ask for.
    if (event->type() == QEvent::ParentChange) {
        disconnect(areaConnection_);
        if (QMdiArea* area = mdiArea())
            areaConnection_ = connect(area, &QMdiArea::subWindowActivated, this, &TMDIChildForm::AreaActivated);
    }
    return QMdiSubWindow::event(event);
}

void TMDIChildForm::AreaActivated(QMdiSubWindow* window)
{
    const bool was = active_;
    active_ = window == this;
    if (!was && active_ && OnActivate)
        OnActivate(this);
    else if (was && !active_ && OnDeactivate)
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

void TMDIChildForm::closeEvent(QCloseEvent* event)
{
    if (!MayClose()) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
}
