/* A library whose constructor ends the program, as a broken plug-in may: the scan that loads it dies. */
#include "integrations/plugins/brindlemark_plugin.h"
#include <stdlib.h>

int32_t Init_InterfaceVersion(void) { return 1; }

__attribute__((constructor)) static void EndTheProgram(void) { abort(); }
