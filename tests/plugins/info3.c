/* Interface 3 with pluginInfo; its Start_Plugin returns 2, which must not touch the document. */
#include "integrations/plugins/brindlemark_plugin.h"
#include <stddef.h>

int32_t Init_InterfaceVersion(void) { return 3; }

const char* pluginInfo(int32_t index)
{
    static const char* const texts[] = {"Info Three", "Alpha Pack", "3.1", "Tells about itself.", "Public domain",
                                        "2024 Nobody"};
    return index >= 0 && index < 6 ? texts[index] : NULL;
}

int32_t Start_Plugin(uintptr_t window, void* system, TBrindlemarkCallBack callBack)
{
    (void)window;
    (void)system;
    (void)callBack;
    return 2;
}
