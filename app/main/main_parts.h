// What the main window's helpers share of it, so that each one's constructor shows what it touches: the
// window's folders, its option objects and lists, the document workspace with the actions and the document
// commands. The window builds it once, with its commands.
#pragma once
#include <functional>
#include <string>

class QMainWindow;
class TAutoOptions;
class TDir2URLCollection;
class TDocumentCommands;
class TDocumentHost;
class TFileProfileCollection;
class TInternalOptions;
class TMainActions;
class TManualOptions;
class TPhraseTranslator;
class TStartUpOptions;
struct TDocumentWorkspace;

// The program's folders; the window resolves the user's data folder at its start.
struct TMainFolders {
    const std::string& Program;  // ends in "/"
    const std::string& UserData; // ends in "/"
    // UserData + "conf/" + sub; the folder is made when missing.
    std::string ConfigDir(const std::string& sub = {}) const;
    std::string ConfigFile(const std::string& name) const;
    // Program + "lib/" + sub; the folder is made when missing.
    std::string LibraryDir(const std::string& sub = {}) const;
    std::string LibraryFile(const std::string& name, const std::string& sub) const;
};

struct TMainParts {
    QMainWindow& Window; // the parent of docks, menus and dialogs
    TDocumentHost& Host; // the documents' view of the window
    TMainFolders Folders;
    TManualOptions& Options;
    TAutoOptions& AutoOptions;
    TInternalOptions& InternalOptions;
    TStartUpOptions& StartUp;
    TDir2URLCollection& Dir2URLs;
    TFileProfileCollection& Profiles;
    TPhraseTranslator& Translator;
    TDocumentWorkspace& Workspace;
    TMainActions& Actions;
    TDocumentCommands& Commands;
    // The routine every file opened as a document goes through; activate: its window comes to the front.
    std::function<void(const std::string& fileName, bool activate)> OpenFile;
    // A settings file of the configuration folder (name) that could not be written, and why: said in a box
    // once a run for each file, whoever fails to write it.
    std::function<void(const std::string& name, const std::string& why)> SettingsNotKept;
};
