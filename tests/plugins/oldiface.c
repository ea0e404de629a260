/* The old interface only: pluginInterfaceVersion, pluginStart and pluginRueckgabetyp. It records its
   arguments in "<library>.args" and returns the selection in angle brackets, to replace the selection. */
#include "fixture_self.h"
#include "integrations/plugins/brindlemark_plugin.h"
#include <stdlib.h>
#include <string.h>

static char* result;

__attribute__((destructor)) static void FreeResult(void) { free(result); }

int32_t pluginInterfaceVersion(void) { return 1; }
int32_t pluginRueckgabetyp(void) { return 1; }

const char* pluginStart(const char* params, int32_t selStart, int32_t selLength)
{
    char path[4096];
    if (FixtureFileBeside((void*)&pluginStart, ".args", path, sizeof path)) {
        FILE* out = fopen(path, "w");
        if (out) {
            fprintf(out, "selStart=%d\nselLength=%d\nparams=%s", (int)selStart, (int)selLength, params);
            fclose(out);
        }
    }
    const size_t length = strlen(params);
    size_t start = selStart < 0 ? 0 : (size_t)selStart;
    size_t count = selLength < 0 ? 0 : (size_t)selLength;
    if (start > length)
        start = length;
    if (count > length - start)
        count = length - start;
    free(result);
    result = malloc(count + 3);
    if (!result)
        return NULL;
    result[0] = '<';
    memcpy(result + 1, params + start, count);
    result[count + 1] = '>';
    result[count + 2] = 0;
    return result;
}
