/* Interface 1, its package name from a helper library that the loader finds beside it through
   RUNPATH $ORIGIN. */
#include "integrations/plugins/brindlemark_plugin.h"
#include "origin_helper.h"

int32_t Init_InterfaceVersion(void) { return 1; }
const char* Init_PackageName(void) { return OriginHelperName(); }
const char* Init_PlugInName(void) { return "Origin"; }
int32_t Init_OpenFileNeeded(void) { return 0; }

const char* Start_PlugIn(uintptr_t window, const char* openFile, const char* pluginFile, const char* params,
                         int32_t selStart, int32_t selLength, int32_t openedFile)
{
    (void)window, (void)openFile, (void)pluginFile, (void)params, (void)selStart, (void)selLength, (void)openedFile;
    return OriginHelperName();
}
