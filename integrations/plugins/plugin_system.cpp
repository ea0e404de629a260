/*
 * Probes plug-in libraries for their version and names, runs them through one of three call
 * interfaces and shows their information texts. A scan adds one item per file found, and each item
 * loads its library only for the length of a probe, a run or an information request, copying texts
 * out before the unload. Results and errors leave through the system's handlers, and version 3
 * plug-ins can call back while they run. That callback finds its system through file-wide run
 * state, which must be set before the plug-in starts and cleared when it returns. A mark file and
 * a skip list carry knowledge of a crashed scan into the next start.
 */
#include "plugin_system.h"
#include "integrations/plugins/plugin_library.h"
#include "platform/file_cache.h"
#include "platform/safe_file.h"
#include "platform/strutil.h"
#include "settings/phrase_lookup.h"
#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The version-3 plug-in that runs: its token, the thread that started it and the reply it holds. Another
// thread reads only the two atomics.
struct TPluginRun {
    TqvPluginSystem* System = nullptr;
    // Owns the characters CallBack returns, so a returned pointer holds until the next callback of
    // the same run or the end of that run.
    std::string Reply;
};
// Null means no run is active. The token is only compared, never dereferenced.
std::atomic<void*> gRunToken{nullptr};
std::atomic<std::thread::id> gRunThread{};
// Plain pointer to a local of RunVersion3, so CallBack may read it only after its thread test has
// passed.
TPluginRun* gRun = nullptr;
uintptr_t gRunCount = 0;

// Returned as a static string when CallBack refuses, because there is then no run whose Reply
// could hold the text.
constexpr const char* kNoSystemReply = "66";

// Copies plug-in text at once, since the pointer may lead into the library's own memory; null
// becomes an empty string.
std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

bool IsFile(const std::string& path)
{
    // stat follows links, so a link to a regular file counts as a file here. FindPluginFiles is
    // stricter and skips links.
    struct stat st{};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string IconFileOf(const std::string& fileName)
{
    // Only the last extension is swapped: "/p/Foo.so" looks for "/p/Foo.ico". The name is
    // case-sensitive where the file system is.
    const std::string icon = fs::path(fileName).replace_extension(".ico").string();
    return IsFile(icon) ? icon : std::string();
}

// Entry points for the information box, looked up together. They point into the library, so this
// object must not be used after the TPluginLibrary it was built from is gone.
struct TInfoExports {
    TBrindlemarkInfoFn Info = nullptr;
    TBrindlemarkTextFn CopyRight = nullptr, Register = nullptr, Description = nullptr, Version = nullptr;
    explicit TInfoExports(const TPluginLibrary& lib)
        : Info(lib.Symbol<TBrindlemarkInfoFn>("pluginInfo")),
          CopyRight(lib.Symbol<TBrindlemarkTextFn>("Hint_CopyRight")),
          Register(lib.Symbol<TBrindlemarkTextFn>("Hint_Register")),
          Description(lib.Symbol<TBrindlemarkTextFn>("Hint_Description")),
          Version(lib.Symbol<TBrindlemarkTextFn>("Hint_Version"))
    {
    }
    // The four hint functions count only as a full set; with one absent, ShowInfo treats the
    // library as having none.
    bool AllHints() const { return CopyRight && Register && Description && Version; }
};

const std::string kCopyRightSign = "\xC2\xA9";

} // namespace

// ---- the list ----

const TXMLClassInfo& TPluginCollectionItem::StaticClassInfo()
{
    using T = TPluginCollectionItem;
    static const TXMLClassInfo info = TXMLClassBuilder<T>::Item("TPluginCollectionItem")
                                          .Field("FileName", &T::FileName)
                                          .Field("PluginName", &T::PluginName)
                                          .Field("PackageName", &T::PackageName)
                                          .Field("InterfaceVersion", &T::InterfaceVersion)
                                          .Field("NeedOpenFile", &T::NeedOpenFile)
                                          .Build();
    return info;
}

TqvPluginSystem* TPluginCollectionItem::System() const
{
    // The cast is unchecked and relies on these items living only in a TPluginCollection. The
    // owner may be null, which callers test.
    return static_cast<const TPluginCollection&>(Collection()).Owner();
}

// Takes a new file and fills the other fields by loading it once. A path that is no regular file
// leaves FileName as it was and sets the version to 0, the value also used for a library that
// can't be loaded or has no version export.
void TPluginCollectionItem::SetFileName(const std::string& fileName)
{
    if (fileName == FileName)
        return;
    if (!IsFile(fileName)) {
        InterfaceVersion = 0;
        return;
    }
    // Set before the probe, so an item whose library fails still names its file.
    FileName = fileName;
    TqvPluginSystem* system = System();
    try {
        const TPluginLibrary lib(system ? system->Directory : std::string(), fileName);
        if (!lib.Loaded()) {
            InterfaceVersion = 0;
            // Problem is filled only when the file was refused before loading; a plain load
            // failure gives no warning.
            if (system && !lib.Problem().empty())
                system->Warn(fileName, lib.Problem());
            return;
        }
        const auto version = lib.Symbol<TBrindlemarkIntFn>("Init_InterfaceVersion");
        const auto oldVersion = lib.Symbol<TBrindlemarkIntFn>("pluginInterfaceVersion");
        if (!version && !oldVersion) {
            InterfaceVersion = 0;
            return;
        }
        // The newer export wins when both exist. The older one is stored negated to keep the two
        // numberings apart: an old interface reporting 1 becomes -1, which Execute tests for. It
        // is stored before the names are asked for, so it survives a throw there.
        InterfaceVersion = version ? version() : -oldVersion();
        // A library with pluginInfo is not asked for the Init_ names; index 0 gives the plug-in
        // name and 1 the package.
        if (const auto info = lib.Symbol<TBrindlemarkInfoFn>("pluginInfo")) {
            PluginName = Text(info(0));
            PackageName = Text(info(1));
            NeedOpenFile = false;
            return;
        }
        const auto package = lib.Symbol<TBrindlemarkTextFn>("Init_PackageName");
        const auto name = lib.Symbol<TBrindlemarkTextFn>("Init_PlugInName");
        const auto needFile = lib.Symbol<TBrindlemarkIntFn>("Init_OpenFileNeeded");
        PackageName = package ? Text(package()) : std::string("Misc");
        // Without a name export the file name serves: "/p/Foo.so" gives "Foo".
        PluginName = name ? Text(name()) : fs::path(fileName).stem().string();
        NeedOpenFile = needFile ? needFile() != 0 : false;
    } catch (...) {
        // A plug-in that raises while it is probed keeps what was read before.
    }
}

// Asks the before-handler for the input, starts the plug-in by its interface version, then reports
// to exactly one side: negative codes to OnPluginError, others to OnPluginAfterExecute with the
// text.
void TPluginCollectionItem::Execute()
{
    TqvPluginSystem* system = System();
    // Both handlers are required up front, so no plug-in runs without a place for its result. The
    // Running test keeps a plug-in's callback from starting another one in the same system.
    if (!system || !system->OnPluginBeforeExecute || !system->OnPluginAfterExecute || system->Running())
        return;
    try {
        TPluginExecuteParams params;
        params.InterfaceVersion = InterfaceVersion;
        params.NeedOpenFile = NeedOpenFile;
        system->OnPluginBeforeExecute(params);
        int32_t code = 0;
        // Code 0 with the unchanged input is what is reported when no branch below replaces it.
        std::string result = params.Params;
        const int32_t version = InterfaceVersion;
        if (version == -1 || version == 1 || version == 3) {
            // Lives only to the end of this block, so the destructor has run before the result
            // handlers are called. They get copied text, not library memory.
            const TPluginLibrary lib(system->Directory, FileName);
            if (!lib.Problem().empty())
                system->Warn(FileName, lib.Problem());
            if (lib.Loaded() && version == -1) {
                const auto start = lib.Symbol<TBrindlemarkPluginStartFn>("pluginStart");
                const auto kind = lib.Symbol<TBrindlemarkIntFn>("pluginRueckgabetyp");
                // Both exports are needed, because the text comes from one and its result code
                // from the other.
                if (start && kind) {
                    try {
                        result = Text(start(params.Params.c_str(), params.SelStart, params.SelLength));
                        code = kind();
                    } catch (...) {
                    }
                }
            } else if (lib.Loaded() && version == 1) {
                if (const auto start = lib.Symbol<TBrindlemarkStartPlugInFn>("Start_PlugIn")) {
                    // The plug-in needs an open file and the before-handler supplied none, so it
                    // is not started and -2 goes to the error handler.
                    if (NeedOpenFile && !params.OpenedFile) {
                        code = -2;
                    } else {
                        try {
                            const uintptr_t window = system->WindowHandle ? system->WindowHandle() : 0;
                            std::string text = Text(start(window, params.OpenFile.c_str(), FileName.c_str(),
                                                          params.Params.c_str(), params.SelStart, params.SelLength,
                                                          params.OpenedFile ? 1 : 0));
                            // An empty or null answer keeps code 0 and the original input; only
                            // real text switches to code 2.
                            if (!text.empty()) {
                                result = std::move(text);
                                code = 2;
                            }
                        } catch (...) {
                            code = -1;
                        }
                    }
                }
            } else if (lib.Loaded() && version == 3) {
                if (const auto start = lib.Symbol<TBrindlemarkStartPluginFn>("Start_Plugin")) {
                    try {
                        // The plug-in's own return value becomes the code, so a negative one is
                        // reported as an error. Text passes through callbacks, and result stays
                        // the input.
                        code = system->RunVersion3(start);
                    } catch (...) {
                        code = -1;
                    }
                }
            }
        }
        if (code < 0) {
            if (system->OnPluginError)
                system->OnPluginError(code);
        } else {
            system->OnPluginAfterExecute(code, result, version);
        }
    } catch (...) {
        // A failing handler ends the run.
    }
}

void TPluginCollectionItem::ShowInfo()
{
    TqvPluginSystem* system = System();
    if (!system)
        return;
    try {
        // Filled with copies inside the inner block, because it is shown after the library has
        // been released.
        TPluginInfoTexts texts;
        bool found = false;
        {
            const TPluginLibrary lib(system->Directory, FileName);
            if (!lib.Loaded()) {
                if (!lib.Problem().empty())
                    system->Warn(FileName, lib.Problem());
                return;
            }
            const TInfoExports exports(lib);
            // pluginInfo is preferred over the hint functions. Only it supplies the names afresh;
            // the hint branch reuses those stored by the probe.
            if (exports.Info) {
                texts.Plugin = Text(exports.Info(0));
                texts.Package = Text(exports.Info(1));
                texts.Version = Text(exports.Info(2));
                texts.Description = Text(exports.Info(3));
                texts.Register = Text(exports.Info(4));
                texts.CopyRight = kCopyRightSign + Text(exports.Info(5));
                texts.Status = PluginSupportText(InterfaceVersion, true);
                found = true;
            } else if (exports.AllHints()) {
                texts.Package = PackageName;
                texts.Plugin = PluginName;
                texts.Version = Text(exports.Version());
                texts.Description = Text(exports.Description());
                texts.Register = Text(exports.Register());
                texts.CopyRight = kCopyRightSign + Text(exports.CopyRight());
                texts.Status = PluginSupportText(InterfaceVersion, false);
                found = true;
            }
        } // the library goes before the box: no plug-in code runs while it is shown
        if (!found) {
            // The library loaded but offers neither pluginInfo nor the full set of hints.
            if (system->OnPluginError)
                system->OnPluginError(-4);
            return;
        }
        texts.IconFile = IconFileOf(FileName);
        if (system->OnShowInfo)
            system->OnShowInfo(texts);
    } catch (...) {
        // An information request that fails shows nothing.
    }
}

// ---- the system ----

TqvPluginSystem::TqvPluginSystem() = default;
TqvPluginSystem::~TqvPluginSystem() = default;

void TqvPluginSystem::Warn(const std::string& fileName, const std::string& problem)
{
    if (OnPluginWarning)
        OnPluginWarning(Translator().TranslateFmt("The plugin \"%s\" was not loaded: %s.", {fileName, problem}));
}

namespace {

// The scan's mark: one file rewritten before each probe. A probe that kills the program leaves it naming
// that library; the kernel keeps what was written when the process dies.
class TScanMark {
public:
    explicit TScanMark(const std::string& fileName) : fileName_(fileName)
    {
        // O_TRUNC wipes the mark of an earlier scan, so LeftMark must be read before this object
        // is made. O_NOFOLLOW makes the open fail if the name is a link, and the scan then runs
        // without a mark.
        if (!fileName_.empty())
            fd_ = ::open(fileName_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    }
    // Reached only when the scan ends normally or by an exception. Removing the file is what tells
    // the next scan that no library ended the program.
    ~TScanMark()
    {
        if (fd_ < 0)
            return;
        ::close(fd_);
        ::unlink(fileName_.c_str());
    }
    // A copy would close the descriptor twice and remove the mark while the scan still runs.
    TScanMark(const TScanMark&) = delete;
    TScanMark& operator=(const TScanMark&) = delete;
    void Name(const std::string& library)
    {
        if (fd_ < 0)
            return;
        const std::string line = library + "\n";
        // Truncating first keeps the tail of a longer earlier path from staying behind a shorter
        // new one.
        if (::ftruncate(fd_, 0) != 0 || ::pwrite(fd_, line.data(), line.size(), 0) != ssize_t(line.size())) {
            // Without a mark the scan goes on unguarded.
        }
    }

private:
    std::string fileName_;
    int fd_ = -1;
};

} // namespace

// Gives the library path a broken-off scan left behind, or "" when there is no mark, it is empty
// or it can't be read.
std::string TqvPluginSystem::LeftMark() const
{
    if (ScanMarkFile.empty() || !IsFile(ScanMarkFile))
        return {};
    try {
        const std::string text = ReadWholeFile(ScanMarkFile, 64 * 1024);
        // Without a line break find gives npos, and substr then takes the whole text.
        return text.substr(0, text.find('\n'));
    } catch (const std::exception&) {
        return {};
    }
}

namespace {

// Size and modification time: a library rebuilt or replaced gets another stamp and is tried again.
std::string StampOf(const std::string& file)
{
    // An empty stamp means the file could not be examined. ScanDirectory never skips on an empty
    // stamp.
    filecache::TFileStamp stamp;
    if (!filecache::StampOf(file, stamp))
        return {};
    // A file of 4096 bytes modified at 5 ns gives "4096 5". The stamp holds no tab, which the skip
    // list's line format depends on.
    return std::to_string(stamp.Size) + " " + std::to_string(stamp.ModifiedNs);
}

} // namespace

// One "stamp<TAB>path" line per library that ended a scan.
std::map<std::string, std::string> TqvPluginSystem::ReadSkipped() const
{
    std::map<std::string, std::string> skipped;
    const std::string file = ScanMarkFile + kSkippedSuffix;
    if (ScanMarkFile.empty() || !IsFile(file))
        return skipped;
    try {
        const std::string text = ReadWholeFile(file, 1024 * 1024);
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos)
                end = text.size();
            const std::string line = text.substr(at, end - at);
            // Splitting at the first tab leaves later tabs to the path: "4096 5<TAB>/p/a.so"
            // stores "4096 5" under "/p/a.so". A line without a tab is ignored.
            const size_t tab = line.find('\t');
            if (tab != std::string::npos)
                skipped[line.substr(tab + 1)] = line.substr(0, tab);
            at = end + 1;
        }
    } catch (const std::exception&) {
        // A damaged list tries every library again; a killer is caught by the mark once more.
    }
    return skipped;
}

void TqvPluginSystem::WriteSkipped(const std::map<std::string, std::string>& skipped) const
{
    if (ScanMarkFile.empty())
        return;
    const std::string file = ScanMarkFile + kSkippedSuffix;
    try {
        // An empty list is stored as no file at all, which ReadSkipped reads back as an empty map.
        if (skipped.empty()) {
            if (IsFile(file))
                ::unlink(file.c_str());
            return;
        }
        std::string text;
        for (const auto& [library, stamp] : skipped)
            text += stamp + "\t" + library + "\n";
        WriteFileAtomically(file, text);
    } catch (const std::exception&) {
        // Without the list the next scan meets the library again and the mark catches it.
    }
}

// Adds an item for each plug-in file found under Directory and does not clear the collection
// first; Rescan does that. Files on the skip list get a warning and no item.
void TqvPluginSystem::ScanDirectory()
{
    // A library that ended a scan stays skipped, in this run and the next, until its file changes.
    std::map<std::string, std::string> skipped = ReadSkipped();
    const std::string ended = LeftMark();
    // The stamp is taken now, so the entry blocks the library as it stands at this scan. If the
    // file has gone, the stamp is empty and the entry is dropped below.
    if (!ended.empty())
        skipped[ended] = StampOf(ended);
    std::map<std::string, std::string> kept;
    const std::vector<std::string> files = FindPluginFiles(Directory);
    for (const std::string& file : files) {
        const auto it = skipped.find(file);
        // Only entries whose file was found again with an unchanged stamp survive, so the list
        // sheds deleted and rebuilt libraries by itself.
        if (it != skipped.end() && !it->second.empty() && it->second == StampOf(file))
            kept.insert(*it);
    }
    // Must come before the mark is opened: opening empties the mark, and the name it held has to
    // be on the list by then.
    WriteSkipped(kept);
    TScanMark mark(ScanMarkFile);
    for (const std::string& file : files) {
        if (kept.count(file)) {
            Warn(file, Translator().Translate("the last search for plugins ended the program while it was loaded"));
            continue;
        }
        // Written before the load, since the library's start-up code may already end the process.
        // The name stays through the probe and the unload.
        mark.Name(file);
        try {
            Plugins.Add().SetFileName(file);
        } catch (...) {
            // The item stays as far as it got.
        }
    }
}

// Destroys the existing items, so references to them are invalid afterwards.
void TqvPluginSystem::Rescan()
{
    Plugins.Clear();
    ScanDirectory();
    BuildMenus();
}

void TqvPluginSystem::LoadFromFile(const std::string& fileName) { Plugins.LoadFromFile(fileName); }

bool TqvPluginSystem::SaveToFile(const std::string& fileName) const { return Plugins.SaveToFile(fileName); }

void TqvPluginSystem::VerifyPlugins()
{
    // Runs backwards so that deleting an item doesn't shift those still to be visited.
    // OnFoundPlugin therefore hears the names from last to first.
    for (int i = Plugins.Count() - 1; i >= 0; --i) {
        if (!IsFile(Plugins.GetItem(i).FileName))
            Plugins.Delete(i);
        else if (OnFoundPlugin)
            OnFoundPlugin(Plugins.GetItem(i).PluginName);
    }
}

// Orders by package, then by plug-in name, both without regard to ASCII letter case, so "misc" and
// "Misc" form one group.
void TqvPluginSystem::SortPlugins()
{
    // Remembers the positions before the sort, keyed by item address, to break ties. Equal items
    // at 2 and 5 compare as -3 and keep their order.
    std::map<const TXMLCollectionItem*, int> order;
    for (int i = 0; i < Plugins.Count(); ++i)
        order[&Plugins.ItemAt(i)] = i;
    Plugins.Sort([&](const TXMLCollectionItem& a, const TXMLCollectionItem& b) {
        const auto& x = static_cast<const TPluginCollectionItem&>(a);
        const auto& y = static_cast<const TPluginCollectionItem&>(b);
        int c = LowerCaseAscii(x.PackageName).compare(LowerCaseAscii(y.PackageName));
        if (c == 0)
            c = LowerCaseAscii(x.PluginName).compare(LowerCaseAscii(y.PluginName));
        return c != 0 ? c : order[&a] - order[&b];
    });
}

void TqvPluginSystem::BuildMenus()
{
    if (ImageList)
        ImageList->Clear();
}

// Returns the index from the image list, or -1 when there is no list, no .ico file beside the
// plug-in or the icon can't be added.
int TqvPluginSystem::AddPluginIcon(const std::string& fileName)
{
    if (!ImageList)
        return -1;
    try {
        const std::string icon = IconFileOf(fileName);
        return icon.empty() ? -1 : ImageList->AddIconFile(icon);
    } catch (...) {
        return -1;
    }
}

// Puts the code in front as two upper-case hex digits: 0x68 with "0" gives "680", and 3 with "0"
// gives "030". Small codes keep their leading zero, so the text starts at the third character.
std::string PluginReply(uint8_t code, const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string reply;
    reply.reserve(text.size() + 2);
    reply += kHex[code >> 4];
    reply += kHex[code & 15];
    reply += text;
    return reply;
}

// Turns a plug-in's command into a reply string. Without a handler the answer is the bare "67"; a
// handler that changes neither code nor text yields "680".
std::string TqvPluginSystem::DoCallBack(int32_t command, const std::string& params)
{
    if (!OnCallBack)
        return "67";
    uint8_t code = 0x68;
    std::string text = "0";
    try {
        OnCallBack(command, params, code, text);
    } catch (...) {
        // Both are reset, because the handler may have changed either before it threw.
        code = 3;
        text = "0";
    }
    return PluginReply(code, text);
}

// Publishes the run for CallBack, calls the plug-in and withdraws the run on return or throw.
// Exceptions pass on to Execute, which turns them into -1.
int32_t TqvPluginSystem::RunVersion3(TBrindlemarkStartPluginFn start)
{
    TPluginRun run;
    run.System = this;
    // The token is a number, not an address: the first run gets 0x5A010, the second 0x5A020. A new
    // one per run means a token kept from an earlier run no longer matches.
    void* token = reinterpret_cast<void*>(uintptr_t(0x5A000) + 16 * ++gRunCount);
    TPluginRun* const outer = gRun;
    gRun = &run;
    running_ = true;
    gRunThread.store(std::this_thread::get_id());
    // Stored last, when the run and its thread are already in place.
    gRunToken.store(token);
    // Declared after run, so it is destroyed first and gRun stops pointing at run before that
    // goes. The token is cleared before the rest.
    struct TEndRun {
        TqvPluginSystem& system;
        TPluginRun* outer;
        ~TEndRun()
        {
            gRunToken.store(nullptr);
            gRunThread.store(std::thread::id());
            gRun = outer;
            system.running_ = false;
        }
    } end{*this, outer};
    const uintptr_t window = WindowHandle ? WindowHandle() : 0;
    return start(window, token, &TqvPluginSystem::CallBack);
}

// Plug-ins call this directly. It is noexcept, so an exception getting out would end the program;
// failures become a reply instead.
const char* TqvPluginSystem::CallBack(void* system, int32_t command, const char* params) noexcept
{
    // Only the plug-in that runs, on its own thread, with its own token: anything else is refused.
    if (!system || gRunThread.load() != std::this_thread::get_id() || gRunToken.load() != system || !gRun)
        return kNoSystemReply;
    try {
        gRun->Reply = gRun->System->DoCallBack(command, Text(params));
    } catch (...) {
        // The same text PluginReply gives for code 3 and "0", written out because building the
        // normal reply has just failed.
        gRun->Reply = "030";
    }
    return gRun->Reply.c_str();
}

std::string PluginSupportText(int32_t version, bool withPluginInfo)
{
    // The accepted versions depend on how the library describes itself: with pluginInfo only 3,
    // without it 1, 2 or -2. Version 3 without pluginInfo thus gets the last text, and -1 without
    // it has a text of its own.
    if (withPluginInfo ? version == 3 : (version == 1 || version == 2 || version == -2))
        return Translator().TranslateFmt("Unterstützt (V%d)", {version});
    if (!withPluginInfo && version == -1)
        return Translator().Translate("Unterstützt (alte Schnittstelle)");
    return Translator().Translate("Nicht unterstützt");
}
