// The scheme component's compiling members live with the compiler, which the tables and the tokenizer
// below it do not need.
#include "editor/core/scheme/compiler/qlp_compiler.h"
#include "editor/core/scheme/compiler/scheme_compiler.h"
#include "editor/core/scheme/quillopane_parser.h"
#include "platform/safe_file.h"
#include <filesystem>

void TQuillopaneParser::SetScript(const std::string& name)
{
    script_ = name;
    if (!name.empty() && (ComponentState & csDesigning) && !(ComponentState & csLoading))
        CompileScript();
}

void TQuillopaneParser::CompileScript()
{
    if (script_.empty())
        return;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(script_, ec))
        return;
    TMemoryStream ms(ReadWholeFile(script_, kMaxSchemeScriptSize));
    CompileFromStream(ms, std::filesystem::absolute(script_, ec).parent_path().string());
    RefreshEditors();
}

void TQuillopaneParser::CompileFromStream(TStream& script, const std::string& includeFolder)
{
    Clear();
    // Whatever the compilation fills before an error stays; the run-time state must see it.
    struct Refresh {
        TQuillopaneParser& p;
        ~Refresh() { p.TablesChanged(); }
    } refresh{*this};
    CompileScheme(tables_, *settings_, *keywords_, script, includeFolder);
}

void TQuillopaneParser::Loaded()
{
    ComponentState &= ~unsigned(csLoading);
    if (AutoScriptUpdate)
        CompileScript();
    RefreshEditors();
}
