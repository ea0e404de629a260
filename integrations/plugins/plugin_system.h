// The plug-in system: the known plug-ins with their cache "plugins.xml", the scan of the plug-in folder,
// running a plug-in of any interface version, its information texts, and the call-back that answers the
// plug-ins of version 3.
#pragma once
#include "integrations/plugins/brindlemark_plugin.h"
#include "settings/xml_collection.h"
#include <cstdint>
#include <functional>
#include <map>
#include <string>

class TqvPluginSystem;
class TPluginCollection;

// What the owner hands a plug-in before it runs, filled by OnPluginBeforeExecute.
struct TPluginExecuteParams {
    int32_t InterfaceVersion = 0;
    bool NeedOpenFile = false;
    std::string OpenFile;
    bool OpenedFile = false;
    std::string Params;
    int32_t SelStart = 0;
    int32_t SelLength = 0;
};

// The information box's texts, read from the library.
struct TPluginInfoTexts {
    std::string Plugin, Package, Version, Description, Register, CopyRight, Status;
    std::string IconFile; // the ".ico" beside the library, "" when there is none
};

class TPluginCollectionItem : public TXMLCollectionItem {
public:
    explicit TPluginCollectionItem(TXMLCollection& collection) : TXMLCollectionItem(collection) {}
    static const TXMLClassInfo& StaticClassInfo();
    const TXMLClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    std::string FileName, PluginName, PackageName;
    int32_t InterfaceVersion = 0; // 1, -1 or 3; 0 for a library that cannot be used
    bool NeedOpenFile = false;
    int ImageIndex = -1; // not stored

    // Probes the library of that name (nothing when it is the name the item has already).
    void SetFileName(const std::string& fileName);
    void Execute();
    void ShowInfo();
    TqvPluginSystem* System() const;
};

class TPluginCollection : public TXMLCollectionOf<TPluginCollection, TPluginCollectionItem> {
public:
    explicit TPluginCollection(TqvPluginSystem* owner = nullptr) : owner_(owner) {}
    const char* ClassName() const override { return "TPluginCollection"; }
    size_t MaxItems() const override { return 10000; }
    TqvPluginSystem* Owner() const { return owner_; }

private:
    TqvPluginSystem* owner_;
};

// The icons of the plug-in menus, kept by the owner.
class TPluginImageList {
public:
    virtual ~TPluginImageList() = default;
    virtual void Clear() = 0;
    // The index of the icon read from the file, or -1.
    virtual int AddIconFile(const std::string& fileName) = 0;
};

class TqvPluginSystem {
public:
    static constexpr const char* kCacheFileName = "plugins.xml";
    TqvPluginSystem();
    ~TqvPluginSystem();
    TqvPluginSystem(const TqvPluginSystem&) = delete;
    TqvPluginSystem& operator=(const TqvPluginSystem&) = delete;

    TPluginCollection Plugins{this};
    std::string Directory; // the plug-in folder
    // While a scan probes a library, this file names it: a library that ends the program as it loads
    // leaves its name behind, and later scans skip it and say so until the file changes (the list of such
    // libraries is kept beside the mark, in ScanMarkFile + kSkippedSuffix). "" keeps no mark.
    std::string ScanMarkFile;
    static constexpr const char* kSkippedSuffix = ".skipped";
    TPluginImageList* ImageList = nullptr;
    // The main window's native handle, asked for when a plug-in runs.
    std::function<uintptr_t()> WindowHandle;

    std::function<void(TPluginExecuteParams& params)> OnPluginBeforeExecute;
    // version: the interface version of the plug-in that ran.
    std::function<void(int32_t pluginResult, const std::string& params, int32_t version)> OnPluginAfterExecute;
    // -1 the plug-in raised an error, -2 it needs an open document, -4 it offers no information.
    std::function<void(int32_t errorCode)> OnPluginError;
    std::function<void(int32_t command, const std::string& params, uint8_t& resultCode, std::string& result)>
        OnCallBack;
    std::function<void(const TPluginInfoTexts& texts)> OnShowInfo;
    std::function<void(const std::string& title)> OnFoundPlugin;
    // A library was not loaded because it failed the safety test; the text says which and why.
    std::function<void(const std::string& text)> OnPluginWarning;

    void ScanDirectory();
    void Rescan();
    void LoadFromFile(const std::string& fileName);
    bool SaveToFile(const std::string& fileName) const;
    void VerifyPlugins();
    // By package name, then plug-in name, ASCII letters made small; ties keep their order.
    void SortPlugins();
    // Clears the image list (the owner builds its own menus).
    void BuildMenus();
    int AddPluginIcon(const std::string& fileName);

    // The reply to one call-back command, as the plug-in receives it.
    std::string DoCallBack(int32_t command, const std::string& params);
    // True while a plug-in of version 3 runs.
    bool Running() const { return running_; }

    // The host call-back handed to Start_Plugin.
    static const char* CallBack(void* system, int32_t command, const char* params) noexcept;

private:
    friend class TPluginCollectionItem;
    void Warn(const std::string& fileName, const std::string& problem);
    // The library named by a mark that a scan left behind, "" when there is none.
    std::string LeftMark() const;
    // Library -> stamp of the file when it ended a scan.
    std::map<std::string, std::string> ReadSkipped() const;
    void WriteSkipped(const std::map<std::string, std::string>& skipped) const;
    int32_t RunVersion3(TBrindlemarkStartPluginFn start);

    bool running_ = false;
};

// The support text of the information box for an interface version; withPluginInfo: the texts came from
// pluginInfo.
std::string PluginSupportText(int32_t version, bool withPluginInfo);
// The reply form: two upper-case hexadecimal digits of the code, then the text.
std::string PluginReply(uint8_t code, const std::string& text);
