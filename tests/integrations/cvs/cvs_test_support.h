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
#include <utility>
#include <vector>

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

// HOME in the test's folder and no repository or read-only checkouts from the environment, while it lives.
class TScopedEnvironment {
public:
    explicit TScopedEnvironment(const std::string& home)
    {
        for (const char* name : {"HOME", "CVSROOT", "CVSREAD", "CVS_RSH", "CVSEDITOR", "EDITOR", "VISUAL"})
            if (const char* value = std::getenv(name))
                saved_.emplace_back(name, value);
            else
                saved_.emplace_back(name, std::nullopt);
        ::setenv("HOME", home.c_str(), 1);
        for (const char* name : {"CVSROOT", "CVSREAD", "CVS_RSH"})
            ::unsetenv(name);
        // A client that wanted an editor for its message would fail rather than wait.
        for (const char* name : {"CVSEDITOR", "EDITOR", "VISUAL"})
            ::setenv(name, "false", 1);
    }
    ~TScopedEnvironment()
    {
        for (const auto& [name, value] : saved_)
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
    }
    TScopedEnvironment(const TScopedEnvironment&) = delete;
    TScopedEnvironment& operator=(const TScopedEnvironment&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

} // namespace cvstest
