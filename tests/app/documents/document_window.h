// A document window for the tests: a label for a body, a host that counts the main window's refreshes.
#pragma once
#include "app/documents/document_host.h"
#include "app/documents/mdi_child_form.h"
#include "tests/app/documents/base/stub_document.h"
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <vector>

// A complete document window without an editor: loading and saving come from the stub, so tests
// can work on the window's own behaviour.
class TTestDocumentWindow : public TStubDocument<TMDIChildForm> {
public:
    explicit TTestDocumentWindow(const TManualOptions& options, const std::string& name = {})
        : TStubDocument(options)
    {
        setWidget(new QLabel(QStringLiteral("body")));
        if (!name.empty())
            SetFileName(name);
        resize(200, 150);
    }
    // Counts the requests instead of looking at the file, so a test can tell when the window asked
    // for a check.
    void CheckOutsideChange() override { ++Checks; }
    int Checks = 0;
};

// Makes itself the document host while it lives and puts the earlier one back at its end, so
// nested hosts must end in reverse order.
class TCountingHost : public TDocumentHost {
public:
    TCountingHost() : previous_(SetDocumentHost(this)) {}
    ~TCountingHost() override { SetDocumentHost(previous_); }
    void UpdateDocumentUI(bool closing) override { Updates.push_back(closing); }
    void FormDragOver(QDragMoveEvent* event) override { event->acceptProposedAction(); }
    void FormDragDrop(QDropEvent* event) override
    {
        for (const QUrl& url : event->mimeData()->urls())
            Dropped.push_back(url.toLocalFile().toStdString());
        event->acceptProposedAction();
    }
    std::vector<bool> Updates;
    std::vector<std::string> Dropped;
private:
    // Declared last, so the two lists above already exist when this member's initialiser registers
    // the host.
    TDocumentHost* previous_;
};
