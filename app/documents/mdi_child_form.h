// The base of every document window: a sub-window of the main window's MDI area that carries a document,
// its Edit menu, its activation handler and the drop target that forwards to the main window.
#pragma once
#include "app/documents/base/document_contract.h"
#include <QMdiSubWindow>
#include <functional>
#include <string>

class QMenu;

class TMDIChildForm : public QMdiSubWindow, public TDocumentContract {
    Q_OBJECT
public:
    using TActivateHandler = std::function<void(TMDIChildForm* sender)>;

    explicit TMDIChildForm(const TManualOptions& options, QWidget* parent = nullptr);
    ~TMDIChildForm() override;

    // Also makes the name the window's caption and hint.
    void SetFileName(const std::string& fileName) override;

    // What the document task bar shows: the full file name, or what the creator of an unnamed one set.
    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& hint) { hint_ = hint; }
    void SetCaption(const std::string& caption);

    // The window's own activation: the outside-change check, then the main window's refresh.
    void FormActivate(TMDIChildForm* sender);

    // Run when the window becomes or stops being the active one; the task bar takes these over.
    TActivateHandler OnActivate;
    TActivateHandler OnDeactivate;

    // The working folder of the later start that handed this document over, with a trailing "/"; empty
    // for a document of the program's own start.
    std::string StartFolder;

    // Filled by the derived windows; the main window's Edit menu shows these items while this one is active.
    QMenu* menu_edit;

protected:
    bool event(QEvent* event) override;
    // Every way of closing a document asks what MayClose asks.
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void AreaActivated(QMdiSubWindow* window);

    std::string hint_;
    QMetaObject::Connection areaConnection_;
    bool active_ = false;
};
