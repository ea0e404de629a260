/*
 * Tracks whether a document's file was changed by others, and asks the user about reloading,
 * restoring a kept copy and lifting write protection. Two remembered states of the file drive the
 * change checks: seen_ moves on with RememberFileTime, while known_ stays until
 * RememberFileIdentity or BytesLookedAt replaces it. Both go through DiffersOnDisk, which compares
 * stamps first and reads the bytes only when those leave doubt. A sum read there waits in looked_
 * for the next RememberFileTime, so that the file needs no second reading.
 */
#include "document_contract.h"
#include "platform/date_format.h"
#include "platform/dialog_service.h"
#include "platform/safe_file.h"
#include "settings/manual_options.h"
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr double kSecondsPerDay = 86400;
constexpr double kUnixEpochDays = 25569; // 1970-01-01 counted from 1899-12-30

// Read-only for this process: whoever owns the file, the process may not write it.
bool MayWrite(const std::string& fileName) { return faccessat(AT_FDCWD, fileName.c_str(), W_OK, AT_EACCESS) == 0; }

// The result is fixed at true so that ConfirmWritable can return it directly as "still protected".
bool TellWriteProtectionKept(const std::string& fileName, int error)
{
    Dialogs().MessageDlgFmt("Can not delete write protection of \"%s\"! %s", {fileName, std::strerror(error)},
                            mtError, Btn(mbOK), 0);
    return true;
}

// The same file with the same bytes as far as its stamp tells (its change time moves with its mode too).
bool SameStamp(const filecache::TFileStamp& a, const filecache::TFileStamp& b)
{
    return a.Device == b.Device && a.Inode == b.Inode && a.Size == b.Size && a.ModifiedNs == b.ModifiedNs;
}

} // namespace

// Days since 1899-12-30 in local wall time, with the time of day as the fraction: a file modified
// at local noon on 1970-01-02 gives 25570.5. An empty name or a failed stat gives kNoFileTime.
TFileDateTime FileAge(const std::string& fileName)
{
    struct stat st {};
    if (fileName.empty() || stat(fileName.c_str(), &st) != 0)
        return kNoFileTime;
    struct tm local {};
    const time_t seconds = st.st_mtim.tv_sec;
    localtime_r(&seconds, &local);
    const double localSeconds = double(seconds + local.tm_gmtoff) + double(st.st_mtim.tv_nsec) / 1e9;
    return localSeconds / kSecondsPerDay + kUnixEpochDays;
}

std::string FileTimeText(TFileDateTime time, const char* picture)
{
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    return FormatDateTime(picture, epoch.addMSecs(qint64(std::llround(time * 86400000.0))));
}

int AskReloadChangedFile(const std::string& fileName, TFileDateTime opened, TFileDateTime saved, uint32_t buttons,
                         const char* picture)
{
    return Dialogs().MessageDlgFmt("The file \"%s\" was changed. Do you like to reload? %s (Opened: %s, Saved: %s)",
                                   {fileName, "\r\n", FileTimeText(opened, picture), FileTimeText(saved, picture)},
                                   mtConfirmation, buttons, 0);
}

// Copies that have outlived their use are removed without asking. The first other copy brings the
// one question, and whatever the answer or the outcome of the restore, the copies after it are
// left alone.
void OfferKeptCopies(const std::string& fileName)
{
    for (const std::string& copy : FindKeptCopies(fileName)) {
        if (KeptCopyOutlived(copy, fileName)) {
            RemoveKeptCopy(copy);
            continue;
        }
        const int answer = Dialogs().MessageDlgFmt(
            "A save of \"%s\" was cut off before its end: the file may hold only part of its new text. Its old "
            "text was kept in \"%s\".%sRestore the old text from that copy? (No opens the file as it is and keeps "
            "the copy.)",
            {fileName, copy, "\n\n"}, mtWarning, Btn(mbYes) | Btn(mbNo), 0);
        if (answer != mrYes)
            return;
        try {
            RestoreKeptCopy(copy, fileName);
        } catch (const std::exception& e) {
            Dialogs().MessageDlgFmt("Can not restore \"%s\" from \"%s\"! %s", {fileName, copy, e.what()}, mtError,
                                    Btn(mbOK), 0);
        }
        return;
    }
}

bool TDocumentContract::ModifiedOutside() const { return DiffersOnDisk(seen_, false); }

bool TDocumentContract::ChangedOnDisk() const { return DiffersOnDisk(known_, true); }

bool TDocumentContract::DiffersOnDisk(const TFileIdentity& against, bool racyBytes) const
{
    const TFileIdentity now = StampIdentity(fileName_);
    // A file that is gone does not count as changed, even when changedUnseen_ is set.
    if (!now.Exists)
        return false;
    if (changedUnseen_ || !against.Exists)
        return true;
    const filecache::TFileStamp& was = against.Stamp;
    const filecache::TFileStamp& is = now.Stamp;
    if (was.Device != is.Device || was.Inode != is.Inode || was.Size != is.Size)
        return true;
    // A failed read, or a stamp that moved while the bytes were read, counts as a difference,
    // since the sum then proves nothing about the file described by now.
    const auto bytesDiffer = [&] {
        TFileIdentity read;
        if (!SummedIdentity(fileName_, read) || !SameStamp(read.Stamp, is))
            return true;
        looked_ = read;
        return read.Sum != against.Sum;
    };
    if (was.ModifiedNs == is.ModifiedNs) {
        // A stamp taken very soon after the file's last write may hide another write bearing the
        // same time, so equal times prove nothing here and the sum has to decide.
        const bool racy = against.TakenNs - was.ModifiedNs <= filecache::kRacyNs;
        return racyBytes && racy && against.HasSum && bytesDiffer();
    }
    // Widened before multiplying, as 3 seconds in nanoseconds already overflow 32 bits. With
    // ChangeDiffSec at 2, a file 3 seconds newer is changed without a read; one 1 second newer, or
    // older by any amount, is judged by its sum.
    const int64_t tolerance = int64_t(options_.ChangeDiffSec) * 1000000000;
    if (is.ModifiedNs - was.ModifiedNs > tolerance)
        return true;
    return !against.HasSum || bytesDiffer();
}

void TDocumentContract::RememberFileTime()
{
    FileTime = DiskFileTime();
    changedUnseen_ = false;
    const TFileIdentity now = StampIdentity(fileName_);
    // The sum stays known while the file is what was seen, or what a check just read.
    if (now.Exists && seen_.Exists && SameStamp(now.Stamp, seen_.Stamp))
        return;
    // Takes over the sum a check has just read if the file still bears that stamp; otherwise only
    // the fresh stamp is kept.
    seen_ = looked_.Exists && now.Exists && SameStamp(looked_.Stamp, now.Stamp) ? looked_ : now;
    looked_ = TFileIdentity();
}

void TDocumentContract::RememberFileIdentity(const TFileIdentity& identity)
{
    identity_ = seen_ = known_ = identity;
    looked_ = TFileIdentity();
    changedUnseen_ = false;
    FileTime = DiskFileTime();
}

// Takes in a sum read elsewhere. An identity with the same stamp but another sum means the bytes
// changed without the stamp showing it.
void TDocumentContract::BytesLookedAt(const TFileIdentity& checked)
{
    if (!checked.HasSum)
        return;
    const auto confirms = [&checked](const TFileIdentity& identity) {
        return identity.Exists && SameStamp(checked.Stamp, identity.Stamp);
    };
    for (TFileIdentity* identity : {&identity_, &seen_, &known_})
        if (confirms(*identity) && identity->HasSum && identity->Sum != checked.Sum)
            changedUnseen_ = true;
    // All three identities are checked before one is replaced, so a contradiction leaves the old
    // sums in place for later comparisons.
    if (changedUnseen_)
        return;
    for (TFileIdentity* identity : {&identity_, &seen_, &known_})
        if (confirms(*identity))
            *identity = checked;
}

bool TDocumentContract::OutsideChangeNoticed()
{
    // Must run before RememberFileTime, which makes the present file the seen one and clears
    // changedUnseen_. One outside change is thus reported once, and with CheckChanges off it is
    // passed over.
    const bool offer = options_.CheckChanges && ModifiedOutside();
    RememberFileTime();
    return offer;
}

void TDocumentContract::SetFileName(const std::string& fileName)
{
    fileName_ = fileName;
    const size_t slash = fileName.rfind('/');
    // The folder keeps its slash: "/a/b.txt" splits into "/a/" and "b.txt", while a bare "b.txt"
    // has an empty path.
    filePath_ = slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
    shortName_ = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

void TDocumentContract::SetState(int bit, bool on)
{
    // The mask covers bits 0 to 15; other numbers are ignored.
    if (bit < 0 || bit > 15)
        return;
    const TDocumentState mask = TDocumentState(1u << bit);
    state_ = on ? TDocumentState(state_ | mask) : TDocumentState(state_ & ~mask);
}

TDocumentState TDocumentContract::GetState()
{
    UpdateState();
    return state_;
}

// Returns true when the file stays read only, because the user declined or the protection could
// not be lifted, and false when nothing stands in the way, which includes a file that stat can't
// find. An accepted 0444 becomes 0644.
bool TDocumentContract::ConfirmWritable(const std::string& fileName) const
{
    struct stat st {};
    if (stat(fileName.c_str(), &st) != 0 || MayWrite(fileName))
        return false;
    const int answer = Dialogs().MessageDlgFmt("File \"%s\" is read only. Delete write protection?", {fileName},
                                               mtWarning, Btn(mbYes) | Btn(mbNo), 0);
    if (answer != mrYes)
        return true;
    // Only the owner's write bit: the file must not become writable for anyone else.
    if (chmod(fileName.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0)
        return TellWriteProtectionKept(fileName, errno);
    // The owner's bit was not what kept the file closed (its group, its folder's file system).
    if (!MayWrite(fileName))
        return TellWriteProtectionKept(fileName, errno);
    return false;
}
