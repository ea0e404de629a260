// Random scheme script text through the scanner and the compiler, then the tables it left through the
// tokenizer: compiling must end in success or an editor-family error, tokenizing in success.
#include "editor/core/scheme/highlight_scan.h"
#include "editor/core/text/plain_store_view.h"
#include "editor/core/scheme/compiler/qlp_compiler.h"
#include "editor/core/scheme/quillopane_parser.h"
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string script(reinterpret_cast<const char*>(data), size);
    {
        TMemoryStream input(script);
        try {
            TQLP_Compiler scanner(input, "/nonexistent-include-folder");
            while (scanner.Next() != tkEnd)
                scanner.StringValue();
        } catch (const EQuillopane&) {
        }
    }
    TQuillopaneParser scheme;
    scheme.SetTolerantPop(true);
    TMemoryStream input(script);
    try {
        scheme.CompileFromStream(input, "/nonexistent-include-folder");
    } catch (const EQuillopane&) {
    }
    TPlainStoreView view;
    view.SetRawText("<p class=\"a\">x = 1.5e-3; // c --> y</p>\r\n"
                    "'it''s' \"q\\\"\" me@x.org http://a.b/c?d=1. (a (b) c) /* z */\r\n"
                    "\tif ABC then 12. 1..2 -3 #x &amp; <!-- q -->\r\n");
    THighlightScan(scheme, view).HighlightAll();
    return 0;
}
