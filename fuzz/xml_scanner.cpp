// Scans arbitrary bytes as XML: parts stay inside the text, in order, and within the nesting limit.
#include "platform/xml_scanner.h"
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    // Without a nesting limit the parts tile the text exactly.
    TXmlScanner::TOptions unlimited;
    unlimited.MaxDepth = 0;
    TXmlScanner whole(text, unlimited);
    size_t next = 0;
    while (whole.Scan()) {
        if (whole.Offset() != next || whole.Raw().empty())
            __builtin_trap();
        next += whole.Raw().size();
        for (size_t i = 0; i < whole.AttributeCount(); ++i)
            (void)whole.AttributeValue(i).size();
    }
    if (next != text.size())
        __builtin_trap();

    TXmlScanner::TOptions capped;
    capped.MaxDepth = 4;
    TXmlScanner s(text, capped);
    size_t last = 0;
    while (s.Scan()) {
        if (s.Offset() < last || s.Depth() > capped.MaxDepth || s.Offset() + s.Raw().size() > text.size())
            __builtin_trap();
        last = s.Offset() + s.Raw().size();
        (void)s.Content().size();
    }

    if (DecodeXmlEntities(EscapeXmlText(text)) != text)
        __builtin_trap();
    return 0;
}
