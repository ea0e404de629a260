// Special folders of the user and the system, looked up on the XDG paths.
#pragma once
#include <string>

constexpr int CSIDL_APPDATA = 26;              // $XDG_CONFIG_HOME, else ~/.config
constexpr int CSIDL_PROGRAM_FILES_COMMON = 43; // /usr/lib

// The look-up is built in, so it is always there.
bool LoadSHGetFolderPath();
// kind 0 the current path (the environment counts), kind 1 the default one. False for a folder this
// system has no place for, or when the home folder is unknown.
bool GetSpecialFolderPath(int csidl, std::string& path, int kind);
// Clears path and asks GetSpecialFolderPath.
bool GetSpecialFolder(int csidl, std::string& path, int kind);
