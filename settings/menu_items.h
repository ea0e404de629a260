// The values that the main window's data-carrying menu and tool items hold, and the starting of programs.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Starts program detached with args in workingDir ("" for the present one); false when it could not start.
using TProgramLauncher =
    std::function<bool(const std::string& program, const std::vector<std::string>& args, const std::string& workingDir)>;
// Replaces how programs are started (tests record instead); an empty launcher restores the real one.
TProgramLauncher SetProgramLauncher(TProgramLauncher launcher);

// Command-line text split into arguments: blanks separate them, double quotes group blanks into one
// and are dropped, two double quotes inside quotes stand for one.
std::vector<std::string> SplitCommandArguments(std::string_view text);

// One object the item stands for (a tag item, a plug-in, a debugger session, a file-profile entry); not owned.
struct TDataTBItem {
    void* Data = nullptr;
};

// A program, file or address with its parameter template.
struct TShellMenuItem {
    std::string Program;
    std::string Params;

    // The template split into arguments, then "{url}" (its double quotes written as %22) and "{file}"
    // substituted into each in one pass; never through a shell.
    std::vector<std::string> RunArguments(const std::string& url, const std::string& file) const;
    bool Run(const std::string& url, const std::string& file) const;
    // plain: the desktop opens the item's address or existing file (an executable file is started with
    // params). Otherwise only an existing file is opened, from its own folder. A file always goes by its
    // absolute path, which no program takes for an option.
    bool ShellOpen(const std::string& params, bool plain) const;
};

struct TTemplateTBItem {
    int TemplateIndex = -1;
};

struct TFileMenuItem {
    std::string FileName;
};

// One tag item of a Tags/Snippets bar; not owned.
struct TDataToolButton97 {
    void* TagItem = nullptr;
};
