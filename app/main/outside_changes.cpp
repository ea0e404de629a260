/*
 * Keeps open documents in step with their files on disk. Follow watches the folders of the named
 * documents; a report from the watcher puts the matching windows into changed_, and one posted job
 * works through that queue once the event loop is back at its home level. Windows in expected_ are
 * read again, the others get the usual question. Windows are held by QPointer throughout, because
 * a question runs an event loop in which they may be closed.
 */
#include "outside_changes.h"
#include "app/documents/html_child_form.h"
#include "app/documents/mdi_child_form.h"
#include "app/main/application.h"
#include <QGuiApplication>
#include <QMdiArea>
#include <QThread>
#include <algorithm>

namespace {

// The folder as the watcher is given it: no trailing "/" but for "/" itself.
std::string WatchedFolder(const std::string& filePath)
{
    // The spelling must be the same wherever folders are compared: "/srv/www/" becomes "/srv/www",
    // while "/" stays as it is.
    if (filePath.size() > 1 && filePath.back() == '/')
        return filePath.substr(0, filePath.size() - 1);
    return filePath;
}

bool Holds(const std::vector<QPointer<TMDIChildForm>>& list, const TMDIChildForm* window)
{
    return std::any_of(list.begin(), list.end(), [window](const QPointer<TMDIChildForm>& w) { return w == window; });
}

// Takes out the given window and, on the way, the entries whose windows are gone.
void Drop(std::vector<QPointer<TMDIChildForm>>& list, const TMDIChildForm* window)
{
    list.erase(std::remove_if(list.begin(), list.end(),
                              [window](const QPointer<TMDIChildForm>& w) { return !w || w == window; }),
               list.end());
}

} // namespace

TOutsideChanges::TOutsideChanges(QMdiArea& area, QObject* parent) : QObject(parent), area_(area)
{
    if (auto* app = qobject_cast<TBrindlemarkApplication*>(QCoreApplication::instance())) {
        RunWhenUnwound = [app](std::function<void()> job) { app->RunWhenUnwound(std::move(job)); };
    } else {
        // Without the program's application object (a test): the loop running now is the home one.
        ownJobs_ = new TUnwoundJobs(this);
        ownJobs_->SetHomeLevel(QThread::currentThread()->loopLevel());
        RunWhenUnwound = [jobs = ownJobs_](std::function<void()> job) { jobs->Post(std::move(job)); };
    }
    connect(&watcher_, &TFolderWatcher::EntriesChanged, this, &TOutsideChanges::EntriesChanged);
}

std::vector<QPointer<TMDIChildForm>> TOutsideChanges::Windows() const
{
    std::vector<QPointer<TMDIChildForm>> windows;
    // Documents without a file name have nothing on disk to follow and are left out.
    for (QMdiSubWindow* sub : area_.subWindowList(QMdiArea::CreationOrder))
        if (auto* window = qobject_cast<TMDIChildForm*>(sub); window && !window->FileName().empty())
            windows.emplace_back(window);
    return windows;
}

void TOutsideChanges::Follow()
{
    // A set, so two documents in one folder share one watch, and the folder stays watched until
    // the last of them is gone.
    std::set<std::string> wanted;
    for (const QPointer<TMDIChildForm>& window : Windows())
        wanted.insert(WatchedFolder(window->FilePath()));
    for (const std::string& folder : watched_)
        if (!wanted.count(folder))
            watcher_.Unwatch(folder);
    for (const std::string& folder : wanted)
        if (!watcher_.Watching(folder))
            watcher_.Watch(folder);
    watched_ = std::move(wanted);
}

void TOutsideChanges::EntriesChanged(const std::string& folder, const std::set<std::string>& names)
{
    // An empty set of names stands for the whole folder: each document in it is queued. A window
    // already waiting is not queued twice.
    for (const QPointer<TMDIChildForm>& window : Windows())
        if (WatchedFolder(window->FilePath()) == folder && (names.empty() || names.count(window->ShortName())) &&
            !Holds(changed_, window))
            changed_.push_back(window);
    TellLater();
}

void TOutsideChanges::TellLater()
{
    // A program in the background changes what it likes: the user is asked once back.
    if (changed_.empty() || posted_ || QGuiApplication::applicationState() != Qt::ApplicationActive)
        return;
    // One job serves the whole queue, so changes that come before it runs only add to changed_.
    posted_ = true;
    RunWhenUnwound([self = QPointer<TOutsideChanges>(this)] {
        if (!self)
            return;
        // Cleared before the telling, so a change that arrives while a question is up can post a
        // job of its own.
        self->posted_ = false;
        self->TellChanges();
    });
}

void TOutsideChanges::ApplicationActivated() { TellLater(); }

void TOutsideChanges::TellChanges()
{
    // Each question runs an event loop in which windows may go and new changes come.
    while (!changed_.empty()) {
        const QPointer<TMDIChildForm> window = changed_.front();
        // Taken out before the question, so the same window can be queued again if its file
        // changes meanwhile.
        changed_.erase(changed_.begin());
        if (!window)
            continue;
        if (Holds(expected_, window)) {
            // The window stays expected until a real change was handled; a report without one does
            // not use up the expectation.
            if (RereadWindow(*window))
                Drop(expected_, window.data());
        } else {
            window->CheckOutsideChange();
        }
    }
}

bool TOutsideChanges::RereadWindow(TMDIChildForm& window)
{
    if (!window.ChangedOnDisk())
        return false;
    auto* text = qobject_cast<THTMLChildForm*>(&window);
    // Unsaved edits are not overwritten without asking; a window that is no text document, or has
    // no edits, is reloaded directly.
    if (text && text->HasState(dsModified))
        text->AskAboutOutsideChange();
    else
        window.ReloadFromFile();
    return true;
}

void TOutsideChanges::Reread(const std::string& path)
{
    if (path.empty())
        return;
    const bool folder = IsFolderPath(path);
    // The slash keeps the match to whole folder names: "/srv/www" matches "/srv/www/a.php" but not
    // "/srv/www2/a.php".
    const std::string under = path.back() == '/' ? path : path + "/";
    for (const QPointer<TMDIChildForm>& window : Windows()) {
        // An earlier window's question may have closed this one since the list was made.
        if (!window)
            continue;
        const std::string& file = window->FileName();
        if (folder ? file.compare(0, under.size(), under) == 0 : file == path)
            RereadWindow(*window);
    }
}

void TOutsideChanges::ExpectRewrite(TMDIChildForm& window)
{
    if (!window.FileName().empty() && !Holds(expected_, &window))
        expected_.emplace_back(&window);
}
