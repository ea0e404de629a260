#include "safe_file.h"
#include "exceptions.h"
#include "strutil.h"
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string ReadWholeFile(const std::string& path, int64_t maxSize)
{
    // Without O_NONBLOCK a FIFO without a writer would block the open for ever; fstat refuses it next.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw EFOpenError(Format("Cannot open file \"%s\". %s", path.c_str(), std::strerror(errno)));
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw EFOpenError(Format("Cannot open file \"%s\". %s", path.c_str(), "Not a regular file"));
    }
    if (st.st_size > maxSize) {
        ::close(fd);
        throw EFOpenError(Format("Cannot open file \"%s\". %s", path.c_str(), "File too large"));
    }
    std::string data;
    data.resize(size_t(st.st_size));
    size_t got = 0;
    for (;;) {
        if (got == data.size()) {
            // The file may have grown since fstat; read on, within the cap.
            if (int64_t(data.size()) >= maxSize)
                break;
            data.resize(std::min<size_t>(size_t(maxSize), data.size() + 65536));
        }
        ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int err = errno;
            ::close(fd);
            throw EFOpenError(Format("Cannot open file \"%s\". %s", path.c_str(), std::strerror(err)));
        }
        if (n == 0)
            break;
        got += size_t(n);
    }
    ::close(fd);
    data.resize(got);
    return data;
}

void WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    const QString name = QString::fromUtf8(path.data(), qsizetype(path.size()));
    QFileInfo old(name);
    QSaveFile file(name);
    auto fail = [&](const QString& why) {
        throw EFCreateError(Format("Cannot create file \"%s\". %s", path.c_str(), why.toUtf8().constData()));
    };
    if (!file.open(QIODevice::WriteOnly))
        fail(file.errorString());
    if (old.exists())
        file.setPermissions(old.permissions());
    if (file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
        fail(file.errorString());
    if (!file.commit())
        fail(file.errorString());
}
