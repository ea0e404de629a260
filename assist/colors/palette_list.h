// The palette files the colour assistant offers, most recent first, as the [PalFiles] list keeps them.
#pragma once
#include <string>
#include <vector>

constexpr size_t kMaxPaletteFiles = 20;

// The absolute form of path with "." and ".." resolved and repeated "/" folded; the case is kept.
std::string CleanAbsolutePath(const std::string& path);

// Drops the entries whose file is gone; a list left empty gets every "*.pal" file (any case) of colorDir,
// sorted by name, when the folder exists.
void LoadPaletteList(std::vector<std::string>& files, const std::string& colorDir);

// Puts fileName, just loaded, at the front, keeping at most kMaxPaletteFiles entries. Entries are the same
// file when their clean absolute paths are equal. False when it was first already and nothing changed.
bool SelectPaletteFile(std::vector<std::string>& files, const std::string& fileName);
