/* Interface 1 whose package name comes from a chain of two helpers in "lib/" below it: the plug-in's
   DT_RPATH ($ORIGIN/lib) finds the first, and, inherited, the second, which the first needs. */
#include "integrations/plugins/brindlemark_plugin.h"

const char* ChainFirstName(void);

int32_t Init_InterfaceVersion(void) { return 1; }
const char* Init_PackageName(void) { return ChainFirstName(); }
const char* Init_PlugInName(void) { return "Chain"; }
