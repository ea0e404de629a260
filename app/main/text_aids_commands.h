// The main window's side of the text windows' editing aids: the outside CSS editor's bridge with its two
// commands, F1's context help, mnemonics over the Tags/Snippets, and script files while no scripting
// engine is installed.
#pragma once
#include "assist/cssbridge/topstyle_integration.h"
#include "assist/snippets/snippet_host.h"
#include <QObject>
#include <functional>
#include <memory>
#include <string>

class QWidget;
class THTMLChildForm;
class THTMLPageCollection;
class TMainActions;
class TMDIChildForm;

// The box a script tag gets while scripts cannot run: its file is missing, or its engine is.
void ReportScriptNotRun(const std::string& fileName, const std::string& engine);

// Tags/Snippets items put into one text window.
class TTextWindowSnippetHost : public TSnippetHost {
public:
    using TScriptRunner = std::function<void(const std::string& fileName, const std::string& engine)>;
    TTextWindowSnippetHost(THTMLChildForm* window, TScriptRunner runScript)
        : window_(window), runScript_(std::move(runScript))
    {
    }
    bool HasTextDocument() const override { return window_ != nullptr; }
    std::string GetSelectedText() override;
    int GetSelectionStart() override;
    void ReplaceSelection(const std::string& text) override;
    void SetSelectionStart(int start) override;
    void SetSelectionLength(int length) override;
    void RunScriptFile(const std::string& fileName, const std::string& engine) override;

private:
    THTMLChildForm* window_;
    TScriptRunner runScript_;
};

class TTextAidsCommands : public QObject {
    Q_OBJECT
public:
    // bridge: the outside CSS editor's (the null one when not given). Act_Edit_TopStyle_Block and
    // Act_Edit_TopStyle_File run here; their enabling stays with the action table.
    TTextAidsCommands(TMainActions& actions, std::unique_ptr<TTopStyleBridge> bridge = nullptr);
    ~TTextAidsCommands() override;

    // Start-up: whether the outside CSS editor is there, asked once with the application's title.
    void TestTopStyle(const std::string& applicationTitle);
    bool TopStyleAvailable() const { return topStyleAvailable_; }
    // The bridge while the editor is available, else nullptr.
    TTopStyleBridge* TopStyle() const;

    // "CSS-Block (TopStyle)" and "CSS-File (TopStyle)": with a text document that has text and less than
    // two characters selected.
    void EditTopStyleBlock();
    void EditTopStyleFile();

    bool ExpandMnemonic(TMDIChildForm* window, const std::string& word, int start, int end);
    // The Tags/Snippets the mnemonics are looked up in (none until they are loaded) and the folder their
    // file names are relative to.
    const THTMLPageCollection* Snippets = nullptr;
    std::string SnippetDataDir;
    // How a script tag's file runs; until scripting engines exist, ReportScriptNotRun.
    TTextWindowSnippetHost::TScriptRunner RunScriptFile = ReportScriptNotRun;

private:
    // The active text document ready for a style edit, else nullptr (having said why when it must).
    THTMLChildForm* StyleEditDocument();

    TMainActions& actions_;
    std::unique_ptr<TTopStyleBridge> bridge_;
    bool topStyleAvailable_ = false;
};
