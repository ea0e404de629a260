// What every document offers whether or not it has a window: its file names, the remembered file time,
// the 16-bit state set and the operations by which the program loads, saves, closes and refreshes it.
#pragma once
#include "platform/file_identity.h"
#include <cstdint>
#include <string>

class TManualOptions;

// Bit numbers of the state set.
enum TDocumentStateBit : int {
    dsModified = 0,
    dsTextDocument = 2,
    dsEditablePicture = 3,
    dsCanCopy = 4,
    dsCanCut = 5,
    dsCanPaste = 6,
    dsCanUndo = 7,
    dsCanRedo = 8,
};
using TDocumentState = uint16_t;
constexpr TDocumentState StateBit(TDocumentStateBit bit) { return TDocumentState(1u << bit); }

// A local date-time in days since 1899-12-30; -1 when a file did not exist.
using TFileDateTime = double;
constexpr TFileDateTime kNoFileTime = -1;

// The modification time of a file as a local date-time, kNoFileTime when it does not exist.
TFileDateTime FileAge(const std::string& fileName);
// The short date and long time form of the text windows' question.
constexpr const char* kShortDateLongTime = "ddddd tt";
// A file time in a date-time picture.
std::string FileTimeText(TFileDateTime time, const char* picture = kShortDateLongTime);
// Asks whether a file that another program changed is to be loaded again, the two times in the picture;
// returns the answer.
int AskReloadChangedFile(const std::string& fileName, TFileDateTime opened, TFileDateTime saved,
                         uint32_t buttons, const char* picture = kShortDateLongTime);

// Before a file opens: for the newest copy of its old text that an in-place save killed before its end
// left behind, asks whether to restore the file from it (No keeps the copy, whose name the question
// gives). A copy that holds just what the file holds goes without a word.
void OfferKeptCopies(const std::string& fileName);

class TDocumentContract {
public:
    // options: [Editor] ChangeDiffSec and CheckChanges are read at each check; they outlive the document.
    explicit TDocumentContract(const TManualOptions& options) : options_(options) {}
    virtual ~TDocumentContract() = default;
    TDocumentContract(const TDocumentContract&) = delete;
    TDocumentContract& operator=(const TDocumentContract&) = delete;

    // In this order the program's other parts know them.
    virtual void UpdateState() {}
    // Another program changed the file since the document last read, wrote or checked it: it is another file,
    // of another size, or its time moved on by more than [Editor] ChangeDiffSec; a smaller move (or one
    // back) is decided by the bytes where the document knows their sum, and counts where it does not. A
    // file that is gone is no change.
    virtual bool ModifiedOutside() const;
    virtual bool LoadFromFile(const std::string& fileName) = 0;
    virtual bool Save() = 0;
    virtual bool SaveAs() = 0;
    virtual bool MayClose() = 0;
    virtual void RememberFileTime();
    virtual void CheckOutsideChange() = 0;
    // Reads the document's file again (the reload command; a reread after another program wrote it).
    virtual bool ReloadFromFile() { return LoadFromFile(fileName_); }

    // The full name, its folder (with a trailing "/", empty without one) and its last component.
    virtual void SetFileName(const std::string& fileName);
    const std::string& FileName() const { return fileName_; }
    const std::string& FilePath() const { return filePath_; }
    const std::string& ShortName() const { return shortName_; }

    TFileDateTime FileTime = kNoFileTime;
    TFileDateTime DiskFileTime() const { return FileAge(fileName_); }

    // What the file was when the document last read or wrote it: its stamp and the sum of its bytes
    // (Exists false before the document did either).
    const TFileIdentity& FileIdentity() const { return identity_; }
    // After the document read or wrote its file: what the file was then, which the outside-change checks
    // compare with from now on; the file time follows.
    void RememberFileIdentity(const TFileIdentity& identity);
    // The look before the document writes over its file: whether the file changed since the text was read
    // or written or the user looked at the differences (a reload question answered Cancel does not count),
    // by ModifiedOutside's rule and, where the stamp agrees but was taken so soon after the file's time that
    // a later write could keep it, by the bytes.
    bool ChangedOnDisk() const;
    // The user saw the file as it was at the last check (the differences were shown): the text accounts for
    // it, and a save writes over it without asking.
    void AcceptSeenFile() { known_ = seen_; }
    // A look at the file's bytes later (off the window's thread) found checked: it either confirms what
    // the document saw, which then needs no look at the bytes any more, or, under the same stamp, other
    // bytes, which the next check reports. Ignored when the document saw another file since.
    void BytesLookedAt(const TFileIdentity& checked);

    // For the derived CheckOutsideChange: true when the user is to be offered a reload ([Editor] CheckChanges
    // on and ModifiedOutside). The file time is remembered in every case, so each change is offered once.
    bool OutsideChangeNoticed();

    // Bits above 15 change nothing.
    void SetState(int bit, bool on);
    void SetStateSet(TDocumentState state) { state_ = state; }
    // Runs UpdateState first, so the can-bits are fresh for every reader.
    TDocumentState GetState();
    bool HasState(TDocumentStateBit bit) const { return (state_ & StateBit(bit)) != 0; }

    // True when the caller must not write fileName: this process may not write it and the user declined
    // to make it writable, or the owner write bit that Yes adds did not make it so (that is told, with
    // the system's reason).
    bool ConfirmWritable(const std::string& fileName) const;

    const TManualOptions& Options() const { return options_; }

private:
    bool DiffersOnDisk(const TFileIdentity& against, bool racyBytes) const;

    const TManualOptions& options_;
    std::string fileName_, filePath_, shortName_;
    TFileIdentity identity_; // of the last read or write
    TFileIdentity seen_;     // of the last read, write or check: what the reload question measures against
    TFileIdentity known_;    // of the last read, write or look at the differences: what a save measures against
    mutable TFileIdentity looked_; // the file with its sum, when a check read its bytes
    bool changedUnseen_ = false;
    TDocumentState state_ = 0;
};
