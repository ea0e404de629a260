// Fixtures of the CVS tests: file times, the time zone of the process, the reader's entries by name.
#pragma once
#include "integrations/cvs/qv_cvs.h"
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

namespace cvstest {

inline void SetFileTime(const std::string& path, int64_t seconds)
{
    const struct timespec times[2] = {{time_t(seconds), 0}, {time_t(seconds), 0}};
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        throw std::runtime_error("cannot set the time of " + path);
}

inline int64_t FileTime(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        throw std::runtime_error("cannot read the time of " + path);
    return int64_t(st.st_mtim.tv_sec);
}

// Sets TZ for the process while it lives.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            old_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedTimeZone()
    {
        if (old_)
            ::setenv("TZ", old_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> old_;
};

inline std::map<std::string, TCVSEntry> EntriesByName(const TqvCVS& cvs)
{
    std::map<std::string, TCVSEntry> byName;
    for (int i = 0; i < cvs.CVSEntries().Count(); ++i)
        byName.emplace(cvs.CVSEntries().Items(i).FileName, cvs.CVSEntries().Items(i));
    return byName;
}

} // namespace cvstest
