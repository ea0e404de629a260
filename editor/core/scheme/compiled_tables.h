// The stream form of a compiled scheme: format version, body size, and the compressed body of settings,
// keyword table and tables.
#pragma once
#include "platform/streams.h"
#include <cstdint>

class TQP_Settings;
class TSyntaxKeywords;
struct TSchemeTables;

constexpr uint16_t kSchemeTablesVersion = 54;        // written
constexpr uint16_t kOldestSchemeTablesVersion = 50;  // the oldest read
constexpr uint16_t kFirstTriggerTablesVersion = 54;  // trigger contexts are stored from this version on
// A body that declares more is refused before anything is expanded.
constexpr int32_t kMaxSchemeBodySize = 64 << 20;

// Writes the body: settings (at stream version 54, restored afterwards), the keyword table with the
// scheme's own case flag, and the tables.
void WriteSchemeBody(TStream& body, TQP_Settings& settings, TSyntaxKeywords& keywords, const TSchemeTables& tables);
// Reads a body of the given format version (50 and later) into fresh objects. Damage raises an error of
// the Exception family; a body shorter or longer than its parts is damage.
void ReadSchemeBody(TStream& body, uint16_t version, TQP_Settings& settings, TSyntaxKeywords& keywords,
                    TSchemeTables& tables);

// The whole stream: the version word, the body size and the body compressed with the KH method.
// Compression errors are raised.
void WriteSchemeTables(TStream& stream, TQP_Settings& settings, TSyntaxKeywords& keywords, const TSchemeTables& tables);
// Reads what follows the version word (50 or later): the body size and the compressed body, into the
// fresh objects given. The declared sizes must match what the container holds.
void ReadSchemeTables(TStream& stream, uint16_t version, TQP_Settings& settings, TSyntaxKeywords& keywords,
                      TSchemeTables& tables);
