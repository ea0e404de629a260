// Runs scripts against the fake main window: the script file in a temporary folder, every box recorded.
#pragma once
#include "fake_script_host.h"
#include "integrations/scripting/script_engine.h"
#include "test_support.h"
#include <chrono>
#include <deque>
#include <fstream>
#include <thread>

namespace scripttest {

// Boxes recorded; showmessage's plain boxes as "out: text", the others answered from the script.
class TScriptDialogs : public TDialogService {
public:
    // The constructor installs this object as the dialog service and keeps what SetDialogService
    // returns; the destructor hands that back. Nested instances must therefore end in reverse
    // order of their creation.
    TScriptDialogs() : previous_(SetDialogService(this)) {}
    ~TScriptDialogs() override { SetDialogService(previous_); }
    int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int) override
    {
        Texts.push_back(text);
        Types.push_back(type);
        Buttons.push_back(buttons);
        // The wait blocks the calling thread, as a box left open would. The box is already
        // recorded by then.
        if (Delay.count() > 0)
            std::this_thread::sleep_for(Delay);
        // With no answer queued the box returns mrNone instead of failing, so a test queues one
        // answer for each box, in the order they appear.
        if (Answers.empty())
            return mrNone;
        const int answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    int PlainMessageDlg(const std::string& text, TMsgDlgType, TMsgDlgButtons) override
    {
        Texts.push_back("out: " + text);
        return mrOk;
    }
    void ShowMessage(const std::string& text) override { Texts.push_back(text); }
    bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override
    {
        Texts.push_back("input: " + caption + "|" + prompt + "|" + value);
        // An empty Input plays the cancelled prompt: value keeps its default and the caller gets
        // false.
        if (!Input)
            return false;
        value = *Input;
        return true;
    }
    std::vector<std::string> Texts;
    std::vector<TMsgDlgType> Types;
    std::vector<TMsgDlgButtons> Buttons;
    std::deque<int> Answers;
    std::optional<std::string> Input;
    std::chrono::milliseconds Delay{0};

private:
    TDialogService* previous_;
};

class TScriptRunner {
public:
    TFakeHost Host;
    TScriptDialogs Dialogs;
    bmtest::TempDir Dir;

    std::string Write(const std::string& script, const std::string& name = "script.js")
    {
        const std::string file = Dir.file(name);
        // Binary mode keeps the script's bytes and line ends as given. The temporary stream closes
        // at the end of this statement, so the file is complete before it is run.
        std::ofstream(file, std::ios::binary) << script;
        return file;
    }
    // The boxes of one run.
    std::vector<std::string> Run(const std::string& script, const std::string& engine = "JScript")
    {
        // Only the texts are cleared; Types, Buttons and unused Answers carry over into the next
        // run.
        Dialogs.Texts.clear();
        RunScriptFile(Host, engine, Write(script));
        return Dialogs.Texts;
    }
};

} // namespace scripttest
