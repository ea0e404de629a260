// The scheme compiler: a scheme script, token by token, into a scheme component's tables and settings.
#pragma once
#include "platform/streams.h"
#include <string>

class TQuillopaneParser;

// Compiles script into parser (which the caller has cleared). "<...>" includes and the script's own quoted
// ones are found in includeFolder. The first error stops the compilation; what was filled stays.
void CompileScheme(TQuillopaneParser& parser, TStream& script, const std::string& includeFolder);
