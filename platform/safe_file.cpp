#include "safe_file.h"
#include "exceptions.h"
#include "strutil.h"
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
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

TSafeFileStream::TSafeFileStream(const std::string& path)
    : path_(path), file_(std::make_unique<QSaveFile>(QString::fromUtf8(path.data(), qsizetype(path.size()))))
{
    const QFileInfo old(file_->fileName());
    if (!file_->open(QIODevice::WriteOnly))
        Fail();
    if (old.exists())
        file_->setPermissions(old.permissions());
}

TSafeFileStream::~TSafeFileStream()
{
    if (file_->isOpen())
        file_->cancelWriting();
}

void TSafeFileStream::Fail() const
{
    throw EFCreateError(Format("Cannot create file \"%s\". %s", path_.c_str(), file_->errorString().toUtf8().constData()));
}

int64_t TSafeFileStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    const qint64 n = file_->write(static_cast<const char*>(buffer), qint64(count));
    return n < 0 ? 0 : int64_t(n);
}

int64_t TSafeFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t to = offset;
    if (origin == TSeekOrigin::soCurrent)
        to = file_->pos() + offset;
    else if (origin == TSeekOrigin::soEnd)
        to = file_->size() + offset;
    if (origin != TSeekOrigin::soCurrent || offset != 0)
        file_->seek(std::max<int64_t>(0, to));
    return file_->pos();
}

void TSafeFileStream::Commit()
{
    if (!file_->commit())
        Fail();
}

void WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    TSafeFileStream file(path);
    if (file.Write(bytes.data(), int64_t(bytes.size())) != int64_t(bytes.size()))
        file.Fail();
    file.Commit();
}
