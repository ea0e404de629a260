// Finding plug-in files and loading them safely: the folder walk (regular files only, no links, no hidden
// folders), the ownership and permission test before every load, and the library handle that is freed
// after its call unless the call left a new thread behind.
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

// Why file may not be loaded, or "" when it may: it must lie inside folder, and the file and every folder
// from folder down to it must belong to this user or root and be writable by their owner only. Below
// folder no part may be a link.
std::string PluginLoadProblem(const std::string& folder, const std::string& file);

// The threads of this process, by id.
std::vector<int32_t> ProcessThreads();

class TPluginLibrary {
public:
    // Loads file (RTLD_NOW | RTLD_LOCAL) when PluginLoadProblem allows it, or reuses a library that had to
    // stay loaded. Problem() then says why it did not load.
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

    std::string file_;
    void* handle_ = nullptr;
    bool kept_ = false;
    std::vector<int32_t> threadsBefore_;
    std::string problem_, loadError_;
};
