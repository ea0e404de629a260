/* Notes each load beside itself, so that a test sees whether the helper's code ran. */
#include "fixture_self.h"
#include "origin_helper.h"

const char* OriginHelperName(void) { return "Helped from beside"; }

__attribute__((constructor)) static void NoteLoad(void) { FixtureNoteLoad((void*)&OriginHelperName); }
