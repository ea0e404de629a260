/* Interface 1 with the Init_ and Hint_ exports: it needs an open file, records what it was given in
   "<plugin file>.args" and returns the text with its selection in capitals (nothing without a selection). */
#include "integrations/plugins/brindlemark_plugin.h"
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static char* result;

__attribute__((destructor)) static void FreeResult(void) { free(result); }

int32_t Init_InterfaceVersion(void) { return 1; }
const char* Init_PackageName(void) { return "Text Tools"; }
const char* Init_PlugInName(void) { return "Upper Case"; }
int32_t Init_OpenFileNeeded(void) { return 1; }
const char* Hint_CopyRight(void) { return "2024 The Fixture Makers"; }
const char* Hint_Register(void) { return "Freeware"; }
const char* Hint_Description(void) { return "Puts the selection in capitals."; }
const char* Hint_Version(void) { return "1.0"; }

const char* Start_PlugIn(uintptr_t window, const char* openFile, const char* pluginFile, const char* params,
                         int32_t selStart, int32_t selLength, int32_t openedFile)
{
    char path[4096];
    snprintf(path, sizeof path, "%s.args", pluginFile);
    FILE* out = fopen(path, "w");
    if (out) {
        fprintf(out, "window=%llu\nopenFile=%s\nopened=%d\nselStart=%d\nselLength=%d\nparams=%s",
                (unsigned long long)window, openFile, (int)openedFile, (int)selStart, (int)selLength, params);
        fclose(out);
    }
    if (selLength <= 0)
        return NULL;
    const size_t length = strlen(params);
    free(result);
    result = malloc(length + 1);
    if (!result)
        return NULL;
    memcpy(result, params, length + 1);
    for (size_t i = (size_t)selStart; i < length && i < (size_t)selStart + (size_t)selLength; ++i)
        result[i] = (char)toupper((unsigned char)result[i]);
    return result;
}
