#include "plugin_library.h"
#include "integrations/plugins/elf_needs.h"
#include "platform/strutil.h"
#include "settings/phrase_lookup.h"
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <climits>
#include <map>
#include <set>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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

// A descriptor closed when it goes, unless it was released.
class TFd {
public:
    explicit TFd(int fd = -1) : fd_(fd) {}
    ~TFd() { Reset(); }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return fd_; }
    void Reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

bool OtherUser(const struct stat& st) { return st.st_uid != geteuid() && st.st_uid != 0; }

// Why one part from the plug-in folder down may not be trusted, or "".
std::string PartProblem(const std::string& path, const struct stat& st)
{
    if (OtherUser(st))
        return Translator().TranslateFmt("\"%s\" belongs to another user", {path});
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return Translator().TranslateFmt("\"%s\" is writable by others than its owner", {path});
    return {};
}

// The same for a folder above the plug-in folder: a sticky one (as /tmp) lets no one else move what is ours.
std::string AboveProblem(const std::string& path, const struct stat& st)
{
    if (!OtherUser(st) && (st.st_mode & S_ISVTX))
        return {};
    return PartProblem(path, st);
}

// Why name (shown as path) could not be opened inside the folder dir.
std::string OpenProblem(int dir, const std::string& name, const std::string& path, int error)
{
    struct stat st{};
    if (error == ENOENT)
        return Translator().TranslateFmt("\"%s\" is missing", {path});
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode))
            return Translator().TranslateFmt("\"%s\" is a link", {path});
        if (error == ENOTDIR || error == ENXIO)
            return Translator().TranslateFmt("\"%s\" is not a plain file", {path});
    }
    return Translator().TranslateFmt("\"%s\" cannot be opened: %s", {path, std::string(std::strerror(error))});
}

// One step down from dir, never through a link; the opened part's state in st.
int OpenStep(int dir, const std::string& name, bool folder, struct stat& st)
{
    const int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | (folder ? O_DIRECTORY : O_NONBLOCK);
    int fd;
    do
        fd = openat(dir, name.c_str(), flags);
    while (fd < 0 && errno == EINTR);
    if (fd >= 0 && fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// The plug-in folder opened by its real path from "/", every folder on the way checked.
int OpenPluginFolder(const fs::path& root, std::string& problem)
{
    char* real = realpath(root.c_str(), nullptr);
    if (!real) {
        problem = Translator().TranslateFmt("the plugin folder \"%s\" is missing", {root.string()});
        return -1;
    }
    const fs::path path(real);
    free(real);
    struct stat st{};
    TFd dir(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() < 0 || fstat(dir.Get(), &st) != 0) {
        problem = Translator().TranslateFmt("the plugin folder \"%s\" is missing", {root.string()});
        return -1;
    }
    const std::vector<fs::path> parts(std::next(path.begin()), path.end());
    problem = parts.empty() ? PartProblem("/", st) : AboveProblem("/", st);
    fs::path step = "/";
    for (size_t i = 0; problem.empty() && i < parts.size(); ++i) {
        step /= parts[i];
        const bool last = i + 1 == parts.size();
        TFd next(OpenStep(dir.Get(), parts[i].string(), true, st));
        if (next.Get() < 0) {
            const int error = errno;
            problem = last ? Translator().TranslateFmt("the plugin folder \"%s\" is missing", {root.string()})
                           : OpenProblem(dir.Get(), parts[i].string(), step.string(), error);
            return -1;
        }
        // The plug-in folder is named as the user gave it.
        problem = last ? PartProblem(root.string(), st) : AboveProblem(step.string(), st);
        dir.Reset(next.Release());
    }
    return problem.empty() ? dir.Release() : -1;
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

namespace {

// OpenPluginFile, and the checked folder that holds the file in parent.
int OpenCheckedFile(const std::string& folder, const std::string& file, std::string& problem, TFd* parent)
{
    problem.clear();
    const fs::path root = fs::path(WithoutTrailingSlash(folder)).lexically_normal();
    const fs::path target = fs::path(file).lexically_normal();
    const fs::path relative = target.lexically_relative(root);
    if (folder.empty() || !target.is_absolute() || !root.is_absolute() || relative.empty() ||
        *relative.begin() == ".." || relative == ".") {
        problem = Translator().TranslateFmt("it lies outside the plugin folder \"%s\"", {root.string()});
        return -1;
    }
    TFd dir(OpenPluginFolder(root, problem));
    if (dir.Get() < 0)
        return -1;
    fs::path step = root;
    for (auto part = relative.begin(); part != relative.end(); ++part) {
        step /= *part;
        const bool last = std::next(part) == relative.end();
        struct stat st{};
        TFd next(OpenStep(dir.Get(), part->string(), !last, st));
        if (next.Get() < 0) {
            const int error = errno;
            problem = OpenProblem(dir.Get(), part->string(), step.string(), error);
            return -1;
        }
        if (last ? !S_ISREG(st.st_mode) : !S_ISDIR(st.st_mode))
            problem = Translator().TranslateFmt("\"%s\" is not a plain file", {step.string()});
        else
            problem = PartProblem(step.string(), st);
        if (!problem.empty())
            return -1;
        if (last && parent)
            parent->Reset(dir.Release());
        dir.Reset(next.Release());
    }
    return dir.Release();
}

std::string FdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Deeper than any real chain of libraries: a loop of links or names ends here.
constexpr int kMaxNeedsDepth = 16;
constexpr int kMaxSameFolderLinks = 8;

// The libraries a load brings in from the folders an object's search path names, found as the dynamic
// loader finds them, each held to the plug-in's own rule before any code runs: checked as part of the
// plug-in folder where they lie in it, else with every folder above their own.
class TNeedsCheck {
public:
    TNeedsCheck(const std::string& folder)
        : root_(fs::path(WithoutTrailingSlash(folder)).lexically_normal().string())
    {
        if (char* real = realpath(root_.c_str(), nullptr)) {
            rootReal_ = real;
            free(real);
        }
    }

    // Why object (open at fd, in the real folder origin) or a library it brings in cannot be trusted;
    // chain: the search folders of DT_RPATH it inherits from the objects that brought it in.
    std::string Problem(int fd, const std::string& shown, const std::string& origin,
                        const std::vector<std::string>& chain, int depth)
    {
        struct stat st{};
        if (fstat(fd, &st) == 0 && !seen_.insert({st.st_dev, st.st_ino}).second)
            return {};
        if (depth > kMaxNeedsDepth)
            return Translator().TranslateFmt("\"%s\" brings in libraries too deep to check", {shown});
        TElfNeeds needs;
        const TElfRead read = ReadElfNeeds(fd, needs);
        if (read == TElfRead::Damaged)
            return Translator().TranslateFmt("\"%s\" does not hold together as a library", {shown});
        if (read == TElfRead::NotOurs)
            return {};
        std::vector<std::string> own;
        std::string problem;
        if (!Expand(needs.HasRunPath ? needs.RunPath : needs.RPath, origin, shown, own, problem))
            return problem;
        // A loader's DT_RPATH serves the libraries its libraries need too, unless they have a DT_RUNPATH.
        std::vector<std::string> inherited = needs.HasRunPath ? chain : own;
        if (!needs.HasRunPath)
            inherited.insert(inherited.end(), chain.begin(), chain.end());
        const std::vector<std::string>& search = needs.HasRunPath ? own : inherited;
        for (const std::string& name : needs.Needed) {
            problem = NeedProblem(name, origin, shown, search, inherited, depth);
            if (!problem.empty())
                return Translator().TranslateFmt("it needs \"%s\": %s", {name, problem});
        }
        return {};
    }

private:
    // The search folders with $ORIGIN put in; false with the problem for one that cannot be checked: one
    // relative to wherever the program runs, or one that names the loader's other variables.
    static bool Expand(const std::vector<std::string>& folders, const std::string& origin, const std::string& shown,
                       std::vector<std::string>& out, std::string& problem)
    {
        for (const std::string& folder : folders) {
            const std::string expanded = ReplaceOrigin(folder, origin);
            if (expanded.empty() || expanded.front() != '/' || expanded.find('$') != std::string::npos) {
                problem = Translator().TranslateFmt("the library search path \"%s\" of \"%s\" cannot be checked",
                                                    {folder, shown});
                return false;
            }
            out.push_back(fs::path(expanded).lexically_normal().string());
        }
        return true;
    }

    static std::string ReplaceOrigin(std::string text, const std::string& origin)
    {
        for (const char* token : {"${ORIGIN}", "$ORIGIN"})
            for (size_t at; (at = text.find(token)) != std::string::npos;)
                text.replace(at, std::strlen(token), origin);
        return text;
    }

    // Why the library name that an object needs cannot be trusted, where the object's search folders
    // (or the name's own path) lead to it; "" also when they lead nowhere and the system's folders serve.
    std::string NeedProblem(const std::string& name, const std::string& origin, const std::string& shown,
                            const std::vector<std::string>& search, const std::vector<std::string>& chain, int depth)
    {
        std::vector<std::string> candidates;
        if (name.find('/') != std::string::npos) {
            const std::string path = ReplaceOrigin(name, origin);
            if (path.front() != '/' || path.find('$') != std::string::npos)
                return Translator().TranslateFmt("the library search path \"%s\" of \"%s\" cannot be checked",
                                                 {name, shown});
            candidates.push_back(fs::path(path).lexically_normal().string());
        } else {
            for (const std::string& folder : search)
                candidates.push_back(folder + "/" + name);
        }
        for (const std::string& candidate : candidates) {
            bool found = false, ours = false;
            const std::string problem = CandidateProblem(candidate, chain, depth, found, ours);
            // The loader takes the first it can open that is a library of this system's kind.
            if (!problem.empty() || (found && ours))
                return problem;
        }
        return {};
    }

    // Checks the library at path, where it is there: found when it is, ours when it is of this system's kind.
    std::string CandidateProblem(std::string path, const std::vector<std::string>& chain, int depth, bool& found,
                                 bool& ours)
    {
        // A link beside its target, as a library's versioned names are, leads on to it; one out is refused.
        for (int links = 0;; ++links) {
            struct stat st{};
            if (lstat(path.c_str(), &st) != 0)
                return {};
            if (!S_ISLNK(st.st_mode))
                break;
            std::string target(size_t(PATH_MAX), '\0');
            const ssize_t length = readlink(path.c_str(), target.data(), target.size());
            target.resize(length > 0 ? size_t(length) : 0);
            if (target.empty() || target.find('/') != std::string::npos || target == "." || target == ".." ||
                links >= kMaxSameFolderLinks)
                return Translator().TranslateFmt("\"%s\" is a link out of its folder", {Shown(path)});
            path = fs::path(path).parent_path().string() + "/" + target;
        }
        found = true;
        const fs::path real(path);
        const bool inRoot = !rootReal_.empty() && path.size() > rootReal_.size() && path.starts_with(rootReal_ + "/");
        std::string problem;
        const TFd fd(inRoot ? OpenCheckedFile(root_, Shown(path), problem, nullptr)
                            : OpenCheckedFile(real.parent_path().string(), path, problem, nullptr));
        if (fd.Get() < 0)
            return problem;
        TElfNeeds needs;
        ours = ReadElfNeeds(fd.Get(), needs) != TElfRead::NotOurs;
        if (!ours)
            return {};
        return Problem(fd.Get(), Shown(path), real.parent_path().string(), chain, depth + 1);
    }

    // A path in the plug-in folder as the user named that folder.
    std::string Shown(const std::string& path) const
    {
        if (!rootReal_.empty() && path.starts_with(rootReal_ + "/"))
            return root_ + path.substr(rootReal_.size());
        return path;
    }

    const std::string root_;
    std::string rootReal_;
    std::set<std::pair<dev_t, ino_t>> seen_;
};

// Why a library the checked plug-in at fd (in the checked folder at folderFd) brings in cannot be trusted.
std::string NeedsProblem(const std::string& folder, const std::string& file, int fd, int folderFd)
{
    char* real = realpath(FdPath(folderFd).c_str(), nullptr);
    if (!real)
        return Translator().TranslateFmt("\"%s\" cannot be opened: %s", {file, std::string(std::strerror(errno))});
    const std::string origin = real;
    free(real);
    TNeedsCheck check(folder);
    return check.Problem(fd, file, origin, {}, 0);
}

} // namespace

int OpenPluginFile(const std::string& folder, const std::string& file, std::string& problem)
{
    return OpenCheckedFile(folder, file, problem, nullptr);
}

std::string PluginLoadProblem(const std::string& folder, const std::string& file)
{
    std::string problem;
    TFd parent;
    const TFd fd(OpenCheckedFile(folder, file, problem, &parent));
    if (fd.Get() >= 0)
        problem = NeedsProblem(folder, file, fd.Get(), parent.Get());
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
    TFd parent;
    fd_ = OpenCheckedFile(folder, file, problem_, &parent);
    if (fd_ < 0)
        return;
    {
        const std::lock_guard lock(gKeptMutex);
        const auto kept = KeptLibraries().find(file);
        if (kept != KeptLibraries().end()) {
            handle_ = kept->second;
            kept_ = true;
            ::close(std::exchange(fd_, -1));
            return;
        }
    }
    folderFd_ = parent.Release();
    name_ = fs::path(file).filename().string();
    if (!StillTheCheckedFile()) {
        problem_ = Translator().TranslateFmt("\"%s\" was changed while it was being loaded", {file});
        CloseDescriptors();
        return;
    }
    problem_ = NeedsProblem(folder, file, fd_, folderFd_);
    if (!problem_.empty()) {
        CloseDescriptors();
        return;
    }
    // The constructors run inside dlopen: a thread they start counts too.
    threadsBefore_ = ProcessThreads();
    dlerror();
    // Loaded by its name in the checked folder's descriptor, so that the loader's $ORIGIN is that folder:
    // no name above it is looked up again, and only its owner could change what the name holds.
    handle_ = dlopen(LoadName().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        loadError_ = why ? why : "dlopen failed";
        CloseDescriptors();
        return;
    }
    // The loader finds a loaded library by its file's device and inode: the checked descriptor must name
    // the library just loaded.
    void* checked = dlopen(FdPath(fd_).c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (checked)
        dlclose(checked);
    if (checked != handle_) {
        dlclose(std::exchange(handle_, nullptr));
        problem_ = Translator().TranslateFmt("\"%s\" was changed while it was being loaded", {file});
        CloseDescriptors();
    }
}

bool TPluginLibrary::StillTheCheckedFile() const
{
    struct stat opened{}, named{};
    return fstat(fd_, &opened) == 0 && fstatat(folderFd_, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

void TPluginLibrary::CloseDescriptors()
{
    for (int* fd : {&fd_, &folderFd_})
        if (*fd >= 0)
            ::close(std::exchange(*fd, -1));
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
        // Its descriptor stays open with it, so that its name names no other library.
        const std::lock_guard lock(gKeptMutex);
        KeptLibraries().emplace(file_, handle_);
        return;
    }
    dlclose(handle_);
    // The loader finds a library by the names it was opened under: while one that would not unload still
    // answers to them, those descriptor numbers must not come back for other files.
    if (void* still = dlopen(LoadName().c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
        dlclose(still);
        return;
    }
    CloseDescriptors();
}

std::string TPluginLibrary::LoadName() const { return FdPath(folderFd_) + "/" + name_; }

bool TPluginLibrary::IsKept(const std::string& file)
{
    const std::lock_guard lock(gKeptMutex);
    return KeptLibraries().count(file) != 0;
}

void* TPluginLibrary::RawSymbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }
