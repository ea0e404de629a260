// The open documents' files followed on disk: a change another program makes is told when it happens (while
// the program is active, once no box is up), not only when a window is activated again; what the CVS commands
// and the external programs started on a document rewrite is read again.
#pragma once
#include "platform/byte_folder.h"
#include <QObject>
#include <QPointer>
#include <functional>
#include <set>
#include <string>
#include <vector>

class QMdiArea;
class TMDIChildForm;
class TUnwoundJobs;

class TOutsideChanges : public QObject {
    Q_OBJECT
public:
    // A program's writes in a burst are one change.
    static constexpr int kDelayMs = 200;

    explicit TOutsideChanges(QMdiArea& area, QObject* parent = nullptr);

    // The folders of the open documents' files are watched: run after a document came, went or took a name.
    void Follow();
    // A command may have rewritten the file at path, or, for a folder, the files in it and below it: every
    // open document whose file it changed is read again when it is saved, and asked about when it is modified.
    void Reread(const std::string& path);
    // A program was started on the window's file: the change it makes is read again as Reread does.
    void ExpectRewrite(TMDIChildForm& window);
    // The program became active: the changes that came while it was not are told now.
    void ApplicationActivated();

    // How work waits until the event loop is back at its own level, no box up (the application's
    // RunWhenUnwound in the program).
    std::function<void(std::function<void()>)> RunWhenUnwound;

private:
    void EntriesChanged(const std::string& folder, const std::set<std::string>& names);
    void TellLater();
    void TellChanges();
    // True when the window's file had changed.
    bool RereadWindow(TMDIChildForm& window);
    std::vector<QPointer<TMDIChildForm>> Windows() const;

    QMdiArea& area_;
    TFolderWatcher watcher_{kDelayMs};
    std::set<std::string> watched_;
    std::vector<QPointer<TMDIChildForm>> changed_;  // to be told
    std::vector<QPointer<TMDIChildForm>> expected_; // a program started on them rewrites their files
    TUnwoundJobs* ownJobs_ = nullptr;
    bool posted_ = false;
};
