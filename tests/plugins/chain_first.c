/* The first helper of the chain fixture: it needs the second and has no search path of its own. */
#include "fixture_self.h"

const char* ChainSecondName(void);

const char* ChainFirstName(void) { return ChainSecondName(); }

__attribute__((constructor)) static void NoteLoad(void) { FixtureNoteLoad((void*)&ChainFirstName); }
