// The keeping of unsaved text as it is typed: each modified text window's state is made recoverable a
// little after a change, and at least every few seconds while typing goes on, by a writer thread
// (platform/kept_text_writer.h). A small document is kept whole; a large one as a journal of its edits
// over the file it was read from or last saved to, or over a whole copy where that file changed on disk.
// The session list is kept the same way whenever it changes.
#pragma once
#include "platform/file_identity.h"
#include "platform/kept_text.h"
#include "platform/kept_text_writer.h"
#include <QObject>
#include <QPointer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QTimer;
class THTMLChildForm;

class TDocumentKeeper : public QObject {
public:
    // A document no larger than this is kept whole each time; a larger one as a journal of its edits.
    static constexpr int64_t kWholeLimit = 256 * 1024;
    // How long after the last change a document is kept, and how long changes wait at most.
    static constexpr int kQuietMs = 1500;
    static constexpr int kLongestMs = 4000;

    explicit TDocumentKeeper(QObject* parent = nullptr, std::vector<std::string> folders = KeptTextFolders());
    ~TDocumentKeeper() override;

    // What the window tells (through its host).
    void Edited(THTMLChildForm* window, int32_t start, int32_t extent);
    void Loaded(THTMLChildForm* window);
    void Saved(THTMLChildForm* window);
    // The window's text was put back from the kept file at path: that file serves until it is kept anew.
    void Adopt(THTMLChildForm* window, const std::string& path);
    // The files open changed: the session list is kept again.
    void SessionChanged();

    // Everything changed kept at once (tests); with wait, until it is written.
    void KeepNow(bool wait);
    // The end: every document brought up to date and the session list written, as far as deadline allows;
    // from now on a window that goes keeps what was kept for it. True when all of it was written.
    bool BringUpToDate(std::chrono::steady_clock::time_point deadline);
    // A normal end: the settings hold the reopen list, so the kept session list goes.
    void SessionEnded();

    // The files open, in the order the reopen list takes them.
    std::function<std::vector<std::string>()> SessionFiles;
    // A folder would not take the kept text: told in the window with the reason and where it goes instead
    // ("" for nowhere).
    std::function<void(const std::string& folder, const std::string& why, const std::string& instead)> OnTrouble;

    TKeptTextWriter& Writer() { return *writer_; }
    // Where a window's text is kept now ("" when nowhere yet).
    std::string KeptPath(THTMLChildForm* window) const;

private:
    struct TDoc {
        QPointer<THTMLChildForm> Window;
        uint64_t Id = 0;
        std::string BaseFile;
        TFileIdentity Base;        // the file as the window read or last wrote it
        bool Started = false;      // a whole kept file is in the writer's hands
        bool FileBase = false;     // its edits go over BaseFile
        bool NeedsWhole = true;    // the next keeping writes a whole file
        bool SinceBase = true;     // Pending holds every edit since the base was read or written
        std::string Pending;       // edit records not yet handed over
        TKeptEdit Run;             // the edit being typed, merged from keystrokes
        bool HasRun = false;
        int64_t Journal = 0;       // bytes of edits in the kept file so far
        bool Changed = false;
        std::chrono::steady_clock::time_point First, Last;
        std::string HeadKey;       // file, caption and profile of the kept file
        std::string Path;
    };
    TDoc& DocOf(THTMLChildForm* window);
    void Reset(TDoc& doc, bool dropKept);
    void Add(TDoc& doc, TKeptEdit edit);
    void FlushRun(TDoc& doc);
    void Changed(TDoc& doc);
    void Tick();
    void Keep(TDoc& doc);
    void KeepWhole(TDoc& doc, THTMLChildForm& window, TKeptHead head);
    void KeepSession();
    void Reported(const TKeptTextWriter::TReport& report);
    void Gone(THTMLChildForm* window);

    std::unique_ptr<TKeptTextWriter> writer_;
    std::map<THTMLChildForm*, TDoc> docs_;
    QTimer* timer_;
    uint64_t nextId_ = 1;
    bool sessionChanged_ = false;
    std::vector<std::string> sessionKept_;
    bool ending_ = false;
    bool sessionDone_ = false;
    // A folder's trouble is told once.
    std::vector<std::string> told_;
};
