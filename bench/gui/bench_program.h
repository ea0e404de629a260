// The program folder of a benchmark's main window: "lib" links to the shipped data, "conf/manconf.ini"
// names the English language file.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>

inline void MakeBenchProgramFolder(const std::string& program)
{
    std::filesystem::create_directories(program + "/conf");
    std::filesystem::create_directory_symlink(std::filesystem::path(BM_SOURCE_DIR) / "lib", program + "/lib");
    std::ofstream(program + "/conf/manconf.ini") << "[PhraseTranslator]\nLanguage=english.lng\n";
}
