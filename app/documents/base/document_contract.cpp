#include "document_contract.h"
#include "platform/date_format.h"
#include "platform/dialog_service.h"
#include "settings/manual_options.h"
#include <cmath>
#include <ctime>
#include <sys/stat.h>

namespace {

constexpr double kSecondsPerDay = 86400;
constexpr double kUnixEpochDays = 25569; // 1970-01-01 counted from 1899-12-30

bool IsReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

} // namespace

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

bool TDocumentContract::ModifiedOutside() const
{
    const TFileDateTime disk = DiskFileTime();
    if (disk == kNoFileTime)
        return false;
    return disk - FileTime > double(options_.ChangeDiffSec) / kSecondsPerDay;
}

void TDocumentContract::RememberFileTime() { FileTime = DiskFileTime(); }

bool TDocumentContract::OutsideChangeNoticed()
{
    const bool offer = options_.CheckChanges && ModifiedOutside();
    RememberFileTime();
    return offer;
}

void TDocumentContract::SetFileName(const std::string& fileName)
{
    fileName_ = fileName;
    const size_t slash = fileName.rfind('/');
    filePath_ = slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
    shortName_ = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

void TDocumentContract::SetState(int bit, bool on)
{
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

bool TDocumentContract::ConfirmWritable(const std::string& fileName) const
{
    struct stat st {};
    if (stat(fileName.c_str(), &st) != 0 || !IsReadOnly(st))
        return false;
    const int answer = Dialogs().MessageDlgFmt("File \"%s\" is read only. Delete write protection?", {fileName},
                                               mtWarning, Btn(mbYes) | Btn(mbNo), 0);
    if (answer != mrYes)
        return true;
    // Only the owner's write bit: the file must not become writable for anyone else.
    return chmod(fileName.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0;
}
