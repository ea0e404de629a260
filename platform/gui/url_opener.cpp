/*
 * Checks addresses and folders before passing them on as URLs. Both openers end the same way: a
 * receiver set through SetUrlReceiver gets the URL if there is one, else QDesktopServices does,
 * and its answer is returned.
 */
#include "url_opener.h"
#include "platform/codepage.h"
#include "platform/strutil.h"
#include <QDesktopServices>
#include <QFileInfo>
#include <QFile>
#include <QUrl>
#include <sys/stat.h>

namespace {

TUrlReceiver& Receiver()
{
    static TUrlReceiver receiver;
    return receiver;
}

} // namespace

// Openers start executable files and launchers instead of showing them.
bool IsOpenableFile(const QUrl& url)
{
    // A file URL may name a host; toLocalFile would make a network path of it.
    if (!url.isLocalFile() || !url.host().isEmpty())
        return false;
    const QString path = url.toLocalFile();
    if (path.endsWith(QStringLiteral(".desktop"), Qt::CaseInsensitive))
        return false;
    // stat follows symbolic links, so the mode judged is the target's: 0644 passes, 0755 does not.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0;
}

bool OpenUrl(const std::string& address)
{
    const QUrl url(BytesToQString(Trim(address)), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid())
        return false;
    if (scheme == u"file") {
        if (!IsOpenableFile(url))
            return false;
    } else if ((scheme != u"http" && scheme != u"https") || url.host().isEmpty()) {
        return false;
    }
    if (const TUrlReceiver& receiver = Receiver())
        return receiver(url);
    return QDesktopServices::openUrl(url);
}

bool OpenFolder(const std::string& folder)
{
    const QString path = BytesToQString(folder);
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return false;
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    if (const TUrlReceiver& receiver = Receiver())
        return receiver(url);
    return QDesktopServices::openUrl(url);
}

TUrlReceiver SetUrlReceiver(TUrlReceiver receiver)
{
    // Moved out before the new one goes in, so the caller can put it back later.
    TUrlReceiver previous = std::move(Receiver());
    Receiver() = std::move(receiver);
    return previous;
}
