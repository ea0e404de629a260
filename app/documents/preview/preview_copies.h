// Where the previews' private copies live: a folder of this process's own under a folder of the program's,
// so that the copies a killed run left behind are found and removed at the next start.
#pragma once
#include <string>

class TPreviewCopies {
public:
    // Makes "<parent>/<pid>", held by a lock on "<parent>/<pid>.lock" while this object lives, after
    // removing the folders whose lock no process holds any more. Folder() is "" when it could not be made.
    explicit TPreviewCopies(const std::string& parent);
    ~TPreviewCopies();
    TPreviewCopies(const TPreviewCopies&) = delete;
    TPreviewCopies& operator=(const TPreviewCopies&) = delete;

    const std::string& Folder() const { return folder_; }

private:
    void Sweep();
    bool Open();

    std::string parent_;
    std::string folder_;
    std::string lockName_;
    int lock_ = -1;
};

// The folder of this run's copies, under the runtime folder (else the cache folder); made and swept at
// the first call. "" when neither can be used: the system's temporary folder then takes the copies.
std::string ProcessPreviewFolder();
