// schemec: compiles a scheme script and writes its compiled tables (".scc").
#include "editor/core/scheme/quillopane_parser.h"
#include "platform/safe_file.h"
#include <cstdio>
#include <exception>
#include <string>

// Loads, compiles and serializes in that order, and reports the outcome as exit status: 0 on
// success, 1 on an exception, 2 on a wrong argument count.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: schemec SCRIPT OUTFILE\n"
                   "  Compiles the scheme script SCRIPT and writes its compiled tables to OUTFILE.\n", stderr);
        return 2;
    }
    try {
        TQuillopaneParser scheme;
        scheme.SetScript(argv[1]);
        scheme.CompileScript();
        // Serialized in memory first, so a script that throws while compiling or saving never
        // reaches the write to OUTFILE.
        TMemoryStream tables;
        scheme.SaveToStream(tables);
        WriteFileAtomically(argv[2], tables.DataString());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "schemec: %s\n", e.what());
        return 1;
    }
    return 0;
}
