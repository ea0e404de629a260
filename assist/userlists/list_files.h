// Loading and saving a user list from its editor, with the damage or the failure reported.
#pragma once
#include "settings/xml_collection.h"
#include <string>

// False, reported, for a file that exists but does not read (the list is then empty); a missing file
// gives an empty list.
bool LoadListReporting(TXMLCollection& list, const std::string& path);
// False, reported with the file's name and reason, when the write failed; the old file stays whole.
bool SaveListReporting(const TXMLCollection& list, const std::string& path);
