// What every document offers whether or not it has a window: its file names, the remembered file time,
// the 16-bit state set and the operations by which the program loads, saves, closes and refreshes it.
#pragma once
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
    virtual bool ModifiedOutside() const;
    virtual bool LoadFromFile(const std::string& fileName) = 0;
    virtual bool Save() = 0;
    virtual bool SaveAs() = 0;
    virtual bool MayClose() = 0;
    virtual void RememberFileTime();
    virtual void CheckOutsideChange() = 0;

    // The full name, its folder (with a trailing "/", empty without one) and its last component.
    virtual void SetFileName(const std::string& fileName);
    const std::string& FileName() const { return fileName_; }
    const std::string& FilePath() const { return filePath_; }
    const std::string& ShortName() const { return shortName_; }

    TFileDateTime FileTime = kNoFileTime;
    TFileDateTime DiskFileTime() const { return FileAge(fileName_); }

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
    const TManualOptions& options_;
    std::string fileName_, filePath_, shortName_;
    TDocumentState state_ = 0;
};
