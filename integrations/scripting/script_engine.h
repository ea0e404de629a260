// Running a user script: the installed engines, one fresh JavaScript engine per run with "application"
// attached, the watchdog that stops a script running too long, and the boxes for its errors.
#pragma once
#include "integrations/scripting/script_host.h"
#include <string>
#include <utility>
#include <vector>

// The seven known engine names, sorted, each with whether it is installed ("JScript" only).
std::vector<std::pair<std::string, bool>> ScriptEngines();
bool ScriptEngineInstalled(const std::string& engine);

// Runs the script file under the engine; every failure ends in a box, nothing of the script runs after
// the return.
void RunScriptFile(TScriptHost& host, const std::string& engine, const std::string& fileName);

// The box of a script error; an empty source name leaves out the "in".
void ActiveScriptError(const std::string& sourceName, int line, int character, const std::string& description);
