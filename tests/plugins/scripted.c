/* Interface 3 played from a script: "<library>.in" holds one step a line, and the reply of each call-back
   goes, one a line, into "<library>.out". Texts in both files escape "\", line feeds, returns and tabs as
   \\, \n, \r and \t.
     call N TEXT      the call-back with command N and TEXT (the rest of the line, may be empty)
     nullparams N     command N with NULL for the text
     nullsystem N     command N with no system
     wrongsystem N    command N with a system token that is not the one given
     thread N         command N from a thread of the plug-in's own
     token            writes the system token (for a call after the run)
     window           writes the window handle
     return N         what Start_Plugin returns (0 unless given) */
#include "fixture_self.h"
#include "integrations/plugins/brindlemark_plugin.h"
#include <pthread.h>
#include <stdlib.h>
#include <string.h>

static void Unescape(char* text)
{
    char* out = text;
    for (const char* in = text; *in; ++in) {
        if (*in != '\\' || !in[1]) {
            *out++ = *in;
            continue;
        }
        ++in;
        *out++ = *in == 'n' ? '\n' : *in == 'r' ? '\r' : *in == 't' ? '\t' : *in;
    }
    *out = 0;
}

static void WriteEscaped(FILE* out, const char* text)
{
    if (!text) {
        fputs("(null)\n", out);
        return;
    }
    for (const char* p = text; *p; ++p) {
        if (*p == '\\')
            fputs("\\\\", out);
        else if (*p == '\n')
            fputs("\\n", out);
        else if (*p == '\r')
            fputs("\\r", out);
        else if (*p == '\t')
            fputs("\\t", out);
        else
            fputc(*p, out);
    }
    fputc('\n', out);
}

struct ThreadCall {
    TBrindlemarkCallBack callBack;
    void* system;
    int32_t command;
    char reply[256];
};

static void* CallFromThread(void* data)
{
    struct ThreadCall* call = data;
    const char* reply = call->callBack(call->system, call->command, "");
    snprintf(call->reply, sizeof call->reply, "%s", reply ? reply : "(null)");
    return NULL;
}

int32_t Init_InterfaceVersion(void) { return 3; }
const char* Init_PackageName(void) { return "Scripts"; }
const char* Init_PlugInName(void) { return "Scripted"; }

int32_t Start_Plugin(uintptr_t window, void* system, TBrindlemarkCallBack callBack)
{
    char inName[4096], outName[4096];
    if (!FixtureFileBeside((void*)&Start_Plugin, ".in", inName, sizeof inName) ||
        !FixtureFileBeside((void*)&Start_Plugin, ".out", outName, sizeof outName))
        return -3;
    FILE* in = fopen(inName, "r");
    FILE* out = fopen(outName, "w");
    int32_t result = 0;
    static char line[1 << 16];
    while (in && out && fgets(line, sizeof line, in)) {
        line[strcspn(line, "\n")] = 0;
        char* rest = strchr(line, ' ');
        if (rest)
            *rest++ = 0;
        const int32_t number = rest ? (int32_t)strtol(rest, NULL, 10) : 0;
        char* text = rest ? strchr(rest, ' ') : NULL;
        text = text ? text + 1 : (char*)"";
        if (strcmp(line, "call") == 0) {
            Unescape(text);
            WriteEscaped(out, callBack(system, number, text));
        } else if (strcmp(line, "nullparams") == 0) {
            WriteEscaped(out, callBack(system, number, NULL));
        } else if (strcmp(line, "nullsystem") == 0) {
            WriteEscaped(out, callBack(NULL, number, ""));
        } else if (strcmp(line, "wrongsystem") == 0) {
            WriteEscaped(out, callBack((char*)system + 1, number, ""));
        } else if (strcmp(line, "thread") == 0) {
            struct ThreadCall call = {callBack, system, number, ""};
            pthread_t thread;
            if (pthread_create(&thread, NULL, CallFromThread, &call) == 0)
                pthread_join(thread, NULL);
            WriteEscaped(out, call.reply);
        } else if (strcmp(line, "token") == 0) {
            fprintf(out, "%llu\n", (unsigned long long)(uintptr_t)system);
        } else if (strcmp(line, "window") == 0) {
            fprintf(out, "%llu\n", (unsigned long long)window);
        } else if (strcmp(line, "return") == 0) {
            result = number;
        }
    }
    if (in)
        fclose(in);
    if (out)
        fclose(out);
    return result;
}
