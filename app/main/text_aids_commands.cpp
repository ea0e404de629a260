/*
 * Connects the editing aids to the text windows: two TopStyle commands, mnemonic expansion and
 * script files named by snippets. Both commands ask StyleEditDocument whether the active document
 * qualifies, then call that window's own edit method. ExpandMnemonic wraps the given window in a
 * TTextWindowSnippetHost, which passes the snippet code's calls through to it.
 */
#include "text_aids_commands.h"
#include "app/documents/html_child_form.h"
#include "app/main/main_actions.h"
#include "assist/cssbridge/topstyle_integration.h"
#include "platform/dialog_service.h"
#include <QAction>
#include <filesystem>

// The file is tested first, so the engine is named only when the script file is there. The error
// code form reports a failed test as false instead of throwing.
void ReportScriptNotRun(const std::string& fileName, const std::string& engine)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fileName, ec))
        Dialogs().MessageDlgFmt("Can\xC2\xB4t find script \"%s\"!", {fileName}, mtError, Btn(mbOK), 0);
    else
        Dialogs().MessageDlgFmt("Can\xC2\xB4t find script language \"%s\"!", {engine}, mtError, Btn(mbOK), 0);
}

// ---- the snippet host over one window ----

std::string TTextWindowSnippetHost::GetSelectedText() { return window_ ? window_->GetSelectedText() : std::string(); }
int TTextWindowSnippetHost::GetSelectionStart() { return window_ ? window_->GetSelectionStart(false) : 0; }

void TTextWindowSnippetHost::ReplaceSelection(const std::string& text)
{
    if (window_)
        window_->ReplaceSelection(text);
}

void TTextWindowSnippetHost::SetSelectionStart(int start)
{
    if (window_)
        window_->SetSelectionStart(start);
}

void TTextWindowSnippetHost::SetSelectionLength(int length)
{
    if (window_)
        window_->SetSelectionLength(length);
}

void TTextWindowSnippetHost::RunScriptFile(const std::string& fileName, const std::string& engine)
{
    if (runScript_)
        runScript_(fileName, engine);
}

// ---- the commands ----

TTextAidsCommands::TTextAidsCommands(TMainActions& actions, std::unique_ptr<TTopStyleBridge> bridge)
    : QObject(nullptr), actions_(actions),
      bridge_(bridge ? std::move(bridge) : std::make_unique<TNullTopStyleBridge>())
{
    connect(actions_.Act_Edit_TopStyle_Block, &QAction::triggered, this, [this] { EditTopStyleBlock(); });
    connect(actions_.Act_Edit_TopStyle_File, &QAction::triggered, this, [this] { EditTopStyleFile(); });
}

// The constructor replaces a missing bridge by the null one, so bridge_ can be called without a
// test here and in TestTopStyle.
TTextAidsCommands::~TTextAidsCommands() { bridge_->TopStyleUnload(); }

void TTextAidsCommands::TestTopStyle(const std::string& applicationTitle)
{
    // The leading :: is needed, because the member of the same name hides the free function.
    topStyleAvailable_ = ::TopStyleAvailable(*bridge_, applicationTitle);
}

TTopStyleBridge* TTextAidsCommands::TopStyle() const { return topStyleAvailable_ ? bridge_.get() : nullptr; }

THTMLChildForm* TTextAidsCommands::StyleEditDocument()
{
    auto* text = qobject_cast<THTMLChildForm*>(actions_.ActiveDocument());
    if (!text || text->Editor->Store().TextLength() == 0)
        return nullptr;
    // A selection of one character passes; from two on the command stops with a message. A
    // missing, non-text or empty document stops it silently.
    if (text->GetSelectionLength(false) >= 2) {
        Dialogs().MessageDlg("Plese do no select any text.", mtInformation, Btn(mbOK), 0);
        return nullptr;
    }
    return text;
}

void TTextAidsCommands::EditTopStyleBlock()
{
    if (THTMLChildForm* text = StyleEditDocument())
        text->EditStyleBlock();
}

void TTextAidsCommands::EditTopStyleFile()
{
    if (THTMLChildForm* text = StyleEditDocument())
        text->EditLinkedStyleSheet();
}

bool TTextAidsCommands::ExpandMnemonic(TMDIChildForm* window, const std::string& word, int start, int end)
{
    auto* text = qobject_cast<THTMLChildForm*>(window);
    if (!Snippets || !text)
        return false;
    // The host lives for this call alone and is given RunScriptFile as it is now, so a runner set
    // later counts from the next expansion.
    TTextWindowSnippetHost host(text, RunScriptFile);
    return ::ExpandMnemonic(host, *Snippets, word, start, end, SnippetDataDir);
}
