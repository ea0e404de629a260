/* Interface 1 whose constructor appends a line to "<library>.loaded": a test sees which files were loaded. */
#include "fixture_self.h"
#include "integrations/plugins/brindlemark_plugin.h"

int32_t Init_InterfaceVersion(void) { return 1; }
const char* Init_PackageName(void) { return "Markers"; }
const char* Init_PlugInName(void) { return "Marker"; }

__attribute__((constructor)) static void NoteLoad(void) { FixtureNoteLoad((void*)&Init_InterfaceVersion); }
