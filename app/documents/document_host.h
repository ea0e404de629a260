// What the document windows need of the main window, which installs itself as their host.
#pragma once

class QDragMoveEvent;
class QDropEvent;

class TDocumentHost {
public:
    virtual ~TDocumentHost() = default;
    // Enables the main window's commands for the active document; closing: the last one is going.
    virtual void UpdateDocumentUI(bool closing) = 0;
    // A drag over or a drop on a document window does what it does on the main window.
    virtual void FormDragOver(QDragMoveEvent* event) = 0;
    virtual void FormDragDrop(QDropEvent* event) = 0;
};

// The installed host, or nullptr (then the windows reach no main window).
TDocumentHost* DocumentHost();
// Installs a host (not owned); returns the previous one.
TDocumentHost* SetDocumentHost(TDocumentHost* host);
