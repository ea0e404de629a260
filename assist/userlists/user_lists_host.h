// What the template, favourites and programs lists and their editors need of the main window: its open
// dialog, its scripting engines with the runner of script files, and the file profiles' names.
#pragma once
#include <string>
#include <vector>

struct TScriptEngineEntry {
    std::string Name;
    bool Installed = false;
};

class TUserListsHost {
public:
    virtual ~TUserListsHost() = default;
    // The main window's open dialog; false when the user cancelled.
    virtual bool OpenFileDialog(std::string& file) = 0;
    virtual std::vector<TScriptEngineEntry> ScriptEngines() = 0;
    virtual void RunScriptFile(const std::string& fileName, const std::string& engine) = 0;
    virtual std::vector<std::string> FileProfileNames() = 0;
};

// The engine names a script can ask for, sorted; none is installed until a scripting engine is.
std::vector<TScriptEngineEntry> KnownScriptEngines();
