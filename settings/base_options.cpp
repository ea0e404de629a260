/*
 * Reads Mode and Path from [Configuration]; without a Path key, Load falls back to "conf/" under
 * the program folder.
 */
#include "base_options.h"
#include "ini_file.h"

TBaseOptions::TBaseOptions(const std::string& programDir) : Path(programDir + "conf/"), programDir_(programDir) {}

void TBaseOptions::Load(const std::string& fileName)
{
    const TIniFile ini(fileName);
    Mode = ini.ReadInteger("Configuration", "Mode", 0);
    Path = ini.ReadString("Configuration", "Path", programDir_ + "conf/");
}
