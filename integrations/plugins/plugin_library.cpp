#include "plugin_library.h"
#include "platform/strutil.h"
#include "settings/phrase_lookup.h"
#include <algorithm>
#include <dirent.h>
#include <dlfcn.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Libraries that started a thread: unmapping code a thread runs would crash, so they stay until exit.
std::mutex gKeptMutex;
std::map<std::string, void*>& KeptLibraries()
{
    static auto* kept = new std::map<std::string, void*>; // never freed: the libraries outlive every static
    return *kept;
}

bool IsHidden(const std::string& name) { return !name.empty() && name.front() == '.'; }

void WalkFolder(const std::string& folder, int depth, std::vector<std::string>& files)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    std::vector<std::string> folders;
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        struct stat st{};
        if (lstat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (!IsHidden(name) && depth < kMaxPluginFolderDepth)
                folders.push_back(path);
        } else if (S_ISREG(st.st_mode) && IsPluginFileName(name)) {
            files.push_back(path);
        }
    }
    for (const std::string& sub : folders)
        WalkFolder(sub, depth + 1, files);
}

std::string WithoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Why one part of the way may not be trusted, or "".
std::string PartProblem(const std::string& path, const struct stat& st)
{
    if (st.st_uid != geteuid() && st.st_uid != 0)
        return Translator().TranslateFmt("\"%s\" belongs to another user", {path});
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return Translator().TranslateFmt("\"%s\" is writable by others than its owner", {path});
    return {};
}

} // namespace

bool IsPluginFileName(const std::string& fileName)
{
    const std::string lower = LowerCaseAscii(fs::path(fileName).filename().string());
    const auto endsWith = [&](std::string_view tail) {
        return lower.size() > tail.size() && lower.compare(lower.size() - tail.size(), tail.size(), tail) == 0;
    };
    return endsWith(".so") || endsWith(".qvp");
}

std::vector<std::string> FindPluginFiles(const std::string& folder)
{
    std::vector<std::string> files;
    const std::string root = WithoutTrailingSlash(folder);
    struct stat st{};
    if (root.empty() || stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return files;
    WalkFolder(root, 0, files);
    return files;
}

std::string PluginLoadProblem(const std::string& folder, const std::string& file)
{
    const fs::path root = fs::path(WithoutTrailingSlash(folder)).lexically_normal();
    const fs::path target = fs::path(file).lexically_normal();
    const fs::path relative = target.lexically_relative(root);
    if (folder.empty() || !target.is_absolute() || relative.empty() || *relative.begin() == ".." ||
        relative == ".")
        return Translator().TranslateFmt("it lies outside the plugin folder \"%s\"", {root.string()});
    // The plug-in folder itself may be reached through a link; below it nothing may be one.
    struct stat st{};
    if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return Translator().TranslateFmt("the plugin folder \"%s\" is missing", {root.string()});
    std::string problem = PartProblem(root.string(), st);
    fs::path step = root;
    for (auto part = relative.begin(); problem.empty() && part != relative.end(); ++part) {
        step /= *part;
        const bool last = std::next(part) == relative.end();
        if (lstat(step.c_str(), &st) != 0)
            return Translator().TranslateFmt("\"%s\" is missing", {step.string()});
        if (S_ISLNK(st.st_mode))
            return Translator().TranslateFmt("\"%s\" is a link", {step.string()});
        if (last ? !S_ISREG(st.st_mode) : !S_ISDIR(st.st_mode))
            return Translator().TranslateFmt("\"%s\" is not a plain file", {step.string()});
        problem = PartProblem(step.string(), st);
    }
    return problem;
}

std::vector<int32_t> ProcessThreads()
{
    std::vector<int32_t> ids;
    DIR* dir = opendir("/proc/self/task");
    if (!dir)
        return ids;
    while (const dirent* entry = readdir(dir)) {
        int32_t id = 0;
        if (TryStrToInt(entry->d_name, id))
            ids.push_back(id);
    }
    closedir(dir);
    std::sort(ids.begin(), ids.end());
    return ids;
}

TPluginLibrary::TPluginLibrary(const std::string& folder, const std::string& file) : file_(file)
{
    problem_ = PluginLoadProblem(folder, file);
    if (!problem_.empty())
        return;
    {
        const std::lock_guard lock(gKeptMutex);
        const auto kept = KeptLibraries().find(file);
        if (kept != KeptLibraries().end()) {
            handle_ = kept->second;
            kept_ = true;
            return;
        }
    }
    // The constructors run inside dlopen: a thread they start counts too.
    threadsBefore_ = ProcessThreads();
    dlerror();
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        loadError_ = why ? why : "dlopen failed";
    }
}

TPluginLibrary::~TPluginLibrary()
{
    if (!handle_ || kept_)
        return;
    const std::vector<int32_t> now = ProcessThreads();
    const bool newThread = std::any_of(now.begin(), now.end(), [&](int32_t id) {
        return !std::binary_search(threadsBefore_.begin(), threadsBefore_.end(), id);
    });
    if (newThread) {
        const std::lock_guard lock(gKeptMutex);
        KeptLibraries().emplace(file_, handle_);
        return;
    }
    dlclose(handle_);
}

bool TPluginLibrary::IsKept(const std::string& file)
{
    const std::lock_guard lock(gKeptMutex);
    return KeptLibraries().count(file) != 0;
}

void* TPluginLibrary::RawSymbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }
