// The main window's side of the plug-ins: the plug-in system it owns, loading the list at start (the cache
// "plugins.xml" or a scan) and saving it at exit, the active text document handed to plug-ins of the
// older interfaces and their results taken back, the information box, and the call-back commands.
#pragma once
#include "integrations/plugins/plugin_system.h"
#include "platform/gui/image_list.h"
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

class QDialog;
class TDataMenus;
struct TMainParts;
class TMDIChildForm;
class THTMLChildForm;

class TPluginHost : public QObject, private TPluginImageList {
    Q_OBJECT
public:
    // menus: the External Programs menu, whose programs a plug-in may ask for.
    TPluginHost(TMainParts& parts, TDataMenus& menus);
    ~TPluginHost() override;

    TqvPluginSystem qvPluginSystem;
    TImageList ImagesPlugins{16, 16};

    // The start-up step: the folder from [Plugins] Path; unless "plugins" was given, the cache when it
    // exists (verified, no library loaded), else a scan; then sorting and the component's menus. A damaged
    // cache goes to failed and leaves the list empty.
    void LoadPlugins(const std::function<void(const std::exception&)>& failed);
    // The scan command: the list made again from the folder.
    void ScanPlugins();
    // Writes the cache; a cache that failed to load is left as it is.
    void SaveCache(const std::string& fileName);

    // The component's events.
    void qvPluginSystemPluginBeforeExecute(TPluginExecuteParams& params);
    void qvPluginSystemPluginAfterExecute(int32_t result, const std::string& text, int32_t version);
    void qvPluginSystemPluginError(int32_t code);
    void qvPluginSystemFoundPlugin(const std::string& title);
    void qvPluginSystemShowInfo(const TPluginInfoTexts& texts);
    void qvPluginSystemCallBack(int32_t command, const std::string& params, uint8_t& code, std::string& result);

    // Shows the information box (exec unless replaced).
    std::function<int(QDialog& box)> ExecInfoBox;

private:
    void Clear() override;
    int AddIconFile(const std::string& fileName) override;
    void Warning(const std::string& text);
    void ShowCollectedWarnings();
    TMDIChildForm* ActiveDocument() const;
    // The text document, or none with code 1 (no document) or 2 (another kind) set.
    THTMLChildForm* TextDocument(uint8_t& code) const;
    std::string FileNameList(bool modifiedOnly) const;
    // The programs of the External Programs menu as "file=caption" entries in quotes.
    std::string ProgramList() const;
    bool SaveNamedDocument(const std::string& fileName, uint8_t& code);
    void GiveProfile(THTMLChildForm& text, int index, uint8_t& code, std::string& result);

    TMainParts& parts_;
    TDataMenus& menus_;
    QPointer<THTMLChildForm> source_; // the window whose text the running plug-in got
    bool collecting_ = false;
    std::vector<std::string> warnings_;
};
