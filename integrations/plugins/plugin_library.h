// Finding plug-in files and loading them safely: the folder walk (regular files only, no links, no hidden
// folders), the ownership and permission test of the very descriptor that is loaded, and the library handle
// that is freed after its call unless the call left a new thread behind.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// True for a name ending in ".so" or ".qvp", any letter case.
bool IsPluginFileName(const std::string& fileName);

// The plug-in files in folder and its sub-folders, names sorted in each folder, files before the
// sub-folders' files. Links, hidden folders and anything but regular files are skipped; the walk goes at
// most kMaxDepth folders deep. A missing folder gives none.
constexpr int kMaxPluginFolderDepth = 16;
std::vector<std::string> FindPluginFiles(const std::string& folder);

// Opens file for its load, or gives -1 with the reason in problem: it must lie inside folder, the file and
// every folder from folder down to it must belong to this user or root and be writable by their owner
// only, and every folder above folder, up to "/", must belong to this user or root and be writable by its
// owner only unless it is sticky. The walk opens one folder after the other from "/" (the plug-in folder
// by its real path, below it no link is followed) and tests what it opened: no one can swap a part of the
// way between the test and the load.
int OpenPluginFile(const std::string& folder, const std::string& file, std::string& problem);
// The reason OpenPluginFile gives, "" when file may be loaded.
std::string PluginLoadProblem(const std::string& folder, const std::string& file);

// The threads of this process, by id.
std::vector<int32_t> ProcessThreads();

class TPluginLibrary {
public:
    // Loads the file OpenPluginFile checked (RTLD_NOW | RTLD_LOCAL), by its name in the checked folder's
    // descriptor ("/proc/self/fd/N/name", so that $ORIGIN is that folder), and keeps it only when the
    // checked descriptor names the library loaded; or reuses a library that had to stay loaded.
    // Problem() then says why it did not load.
    TPluginLibrary(const std::string& folder, const std::string& file);
    // Unloads, unless the process now has a thread it lacked at the load: that library stays until exit.
    ~TPluginLibrary();
    TPluginLibrary(const TPluginLibrary&) = delete;
    TPluginLibrary& operator=(const TPluginLibrary&) = delete;

    bool Loaded() const { return handle_ != nullptr; }
    // Set when the file was refused before loading (the text says why); a library that failed to load
    // leaves it empty and sets LoadError.
    const std::string& Problem() const { return problem_; }
    const std::string& LoadError() const { return loadError_; }

    template <class F>
    F Symbol(const char* name) const
    {
        return reinterpret_cast<F>(RawSymbol(name));
    }
    // True when the library is one kept loaded because of a thread.
    static bool IsKept(const std::string& file);

private:
    void* RawSymbol(const char* name) const;
    std::string LoadName() const;
    bool StillTheCheckedFile() const;
    void CloseDescriptors();

    std::string file_, name_;
    int fd_ = -1;       // the opened file, while its library is loaded
    int folderFd_ = -1; // the checked folder that holds it, as long
    void* handle_ = nullptr;
    bool kept_ = false;
    std::vector<int32_t> threadsBefore_;
    std::string problem_, loadError_;
};
