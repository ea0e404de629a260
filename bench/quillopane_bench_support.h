// What the editor control's benchmarks share: a shipped scheme compiled from the data folder, and loading text.
#pragma once
#include "editor/control/quillopane.h"
#include "editor/core/scheme/quillopane_parser.h"
#include "platform/streams.h"
#include <filesystem>
#include <memory>
#include <string>

inline std::unique_ptr<TQuillopaneParser> ShippedScheme(const char* name)
{
    // The data folder sits beside the executable.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    auto scheme = std::make_unique<TQuillopaneParser>();
    scheme->SetScript((exe.parent_path() / "lib" / "syntax" / name).string());
    scheme->CompileScript();
    return scheme;
}

inline void Load(TCustomQuillopane& editor, const std::string& text)
{
    TMemoryStream stream(text);
    editor.LoadFromStream(stream);
}
