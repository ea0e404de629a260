// A main-window stand-in for the user lists and their editors: it records the scripts run.
#pragma once
#include "assist/userlists/user_lists_host.h"
#include <string>
#include <utility>
#include <vector>

namespace userlists_test {

class TFakeHost : public TUserListsHost {
public:
    bool OpenFileDialog(std::string& file) override
    {
        if (Chosen.empty())
            return false;
        file = Chosen;
        return true;
    }
    std::vector<TScriptEngineEntry> ScriptEngines() override { return KnownScriptEngines(); }
    void RunScriptFile(const std::string& fileName, const std::string& engine) override
    {
        Scripts.emplace_back(fileName, engine);
    }
    std::vector<std::string> FileProfileNames() override { return Profiles; }

    std::string Chosen; // what the open dialog answers; empty: cancelled
    std::vector<std::string> Profiles{"CSS", "HTML", "PHP"};
    std::vector<std::pair<std::string, std::string>> Scripts; // file, engine
};

} // namespace userlists_test
