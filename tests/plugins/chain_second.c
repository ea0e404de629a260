/* The second helper of the chain fixture, found only through the plug-in's inherited DT_RPATH. */
#include "fixture_self.h"

const char* ChainSecondName(void) { return "Helped down the chain"; }

__attribute__((constructor)) static void NoteLoad(void) { FixtureNoteLoad((void*)&ChainSecondName); }
