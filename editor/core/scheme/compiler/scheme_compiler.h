// The scheme compiler: a scheme script, token by token, into a scheme's tables, settings and keyword table.
#pragma once
#include "platform/streams.h"
#include <string>

struct TSchemeTables;
class TQP_Settings;
class TSyntaxKeywords;

// Compiles script into the tables, settings and keyword table (which the caller has cleared). "<...>"
// includes and the script's own quoted ones are found in includeFolder. The first error stops the
// compilation; what was filled stays.
void CompileScheme(TSchemeTables& tables, TQP_Settings& settings, TSyntaxKeywords& keywords, TStream& script,
                   const std::string& includeFolder);
