// The main window as user scripts see it: the script objects' services over its windows, its options and
// its search, and the runner the Tags/Snippets, templates and text windows call.
#pragma once
#include "integrations/scripting/script_host.h"
#include <memory>
#include <string>
#include <vector>

class TDataMenus;
class TSearchCommands;
struct TMainParts;
class THTMLChildForm;
struct TScriptEngineInfo;

class TMainScriptHost : public TScriptHost {
public:
    // search: the search commands that scripts drive; menus: the External Programs menu.
    TMainScriptHost(TMainParts& parts, TSearchCommands& search, TDataMenus& menus);
    ~TMainScriptHost() override;

    // Runs the script file under the engine ("JScript"); only a user's action calls this.
    void RunScriptFile(const std::string& fileName, const std::string& engine);
    // The engines as the Tags/Snippets editor offers them.
    static std::vector<TScriptEngineInfo> EngineInfos();

    std::string ExeName() override;
    std::string EditorName() override;
    std::string LanguageID() override;
    std::string HTMLDoc() override;
    std::string PHPDoc() override;
    std::string UserName() override;
    std::string CurrentDirectory() override;
    std::string FilesHistory() override;
    std::vector<std::string> DocumentFileNames(bool modifiedOnly) override;
    int32_t DocumentCount() override;
    std::vector<std::pair<std::string, std::string>> Browsers() override;
    std::vector<std::string> FileProfileNames() override;
    uint64_t Handle() override;
    int32_t WindowValue(TScriptWindowValue which) override;
    void SetWindowValue(TScriptWindowValue which, int32_t value) override;
    int32_t ScreenWidth() override;
    int32_t ScreenHeight() override;
    bool OpenDocument(const std::string& absoluteName) override;
    bool CreateDocument(const std::optional<std::string>& extension) override;
    int32_t MaxRunTime() override;
    bool HasActiveDocument() override;
    std::string ActiveFileName() override;
    bool ActiveIsImage() override;
    TScriptTextDocument* ActiveText() override;
    bool SaveActive() override;
    bool SaveNamed(const std::string& fileName) override;
    bool SaveActiveAs(const std::string& newName) override;
    bool SaveNamedAs(const std::string& fileName, const std::string& newName, bool overwrite) override;
    void ActivateNext(bool forward) override;
    TScriptSearch* Search() override;
    void ShowPending() override;

private:
    class TTextDocument;
    class TSearch;
    THTMLChildForm* ActiveTextWindow() const;
    // The modified text window of exactly this name, or nullptr.
    THTMLChildForm* ModifiedTextWindow(const std::string& fileName) const;
    void RefreshDocuments();

    TMainParts& parts_;
    TSearchCommands& searchCommands_;
    TDataMenus& menus_;
    std::unique_ptr<TTextDocument> text_;
    std::unique_ptr<TSearch> search_;
};
