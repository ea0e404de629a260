// A C++ plug-in whose exports throw: the host must turn each into the plug-in's error and go on.
#include "integrations/plugins/brindlemark_plugin.h"
#include <stdexcept>

extern "C" {

int32_t Init_InterfaceVersion(void) { return 1; }
const char* Init_PackageName(void) { return "Throwers"; }
const char* Init_PlugInName(void) { throw std::runtime_error("no name"); }
const char* Start_PlugIn(uintptr_t, const char*, const char*, const char*, int32_t, int32_t, int32_t)
{
    throw std::runtime_error("Start_PlugIn");
}
int32_t Start_Plugin(uintptr_t, void*, TBrindlemarkCallBack) { throw std::logic_error("Start_Plugin"); }
const char* pluginStart(const char*, int32_t, int32_t) { throw 42; }
int32_t pluginRueckgabetyp(void) { return 2; }
const char* Hint_CopyRight(void) { throw std::runtime_error("Hint"); }
const char* Hint_Register(void) { return ""; }
const char* Hint_Description(void) { return ""; }
const char* Hint_Version(void) { return ""; }
}
