// A file parsed once and kept while it stays unchanged: keyed by its path, checked by its size and times.
#pragma once
#include <sys/stat.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

// A regular file (or a link to one) stands at the path.
inline bool IsRegularFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace filecache {

// What says a file is still the one that was read.
struct TFileStamp {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    int64_t Size = 0;
    int64_t ModifiedNs = 0;
    int64_t ChangedNs = 0;
    bool operator==(const TFileStamp&) const = default;
};

inline bool StampOf(const std::string& path, TFileStamp& stamp)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    stamp.Device = uint64_t(st.st_dev);
    stamp.Inode = uint64_t(st.st_ino);
    stamp.Size = int64_t(st.st_size);
    stamp.ModifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.ChangedNs = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return true;
}

inline int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// File times tick coarsely: a file written shortly before it was read may be written again with the same
// times and size. Such a copy is not trusted; it is read again until the file is older than that.
constexpr int64_t kRacyNs = int64_t(2) * 1000000000;
constexpr size_t kMaxFiles = 16;

template <class T>
struct TCache {
    struct TEntry {
        TFileStamp Stamp;
        int64_t ReadAtNs = 0;
        std::shared_ptr<const T> Value;
    };
    std::mutex Lock;
    std::unordered_map<std::string, TEntry> Entries;
};

} // namespace filecache

// The parsed file at path: the kept copy while the file is unchanged, else parse(path), kept when it is not
// null. Null when path is not a regular file or parse gives null.
template <class T>
std::shared_ptr<const T> CachedFile(const std::string& path,
                                    const std::function<std::shared_ptr<const T>(const std::string&)>& parse)
{
    static filecache::TCache<T> cache;
    filecache::TFileStamp stamp;
    if (!filecache::StampOf(path, stamp))
        return nullptr;
    {
        std::lock_guard<std::mutex> guard(cache.Lock);
        const auto it = cache.Entries.find(path);
        if (it != cache.Entries.end() && it->second.Stamp == stamp &&
            std::max(stamp.ModifiedNs, stamp.ChangedNs) + filecache::kRacyNs < it->second.ReadAtNs)
            return it->second.Value;
    }
    const int64_t readAt = filecache::NowNs();
    std::shared_ptr<const T> value = parse(path);
    filecache::TFileStamp after;
    std::lock_guard<std::mutex> guard(cache.Lock);
    // A file that changed while it was read is parsed again next time.
    if (!value || !filecache::StampOf(path, after) || !(after == stamp)) {
        cache.Entries.erase(path);
        return value;
    }
    if (cache.Entries.size() >= filecache::kMaxFiles && !cache.Entries.count(path))
        cache.Entries.clear();
    cache.Entries[path] = {stamp, readAt, value};
    return value;
}
