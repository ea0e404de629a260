// Bytes handed to a script and taken back: the lossless pair is the identity on any bytes, its unit count
// matches the string it makes, and every unit count maps back to a character boundary.
// Input: the bytes.
#include "integrations/scripting/script_text.h"
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const QString text = ScriptTextFromBytes(bytes);
    Check(ScriptTextToBytes(text) == bytes);
    Check(ScriptUnits(bytes) == int64_t(text.size()));
    for (int64_t units = 0; units <= int64_t(text.size()); units += 1 + units / 7) {
        const size_t cut = ScriptBytesForUnits(bytes, units);
        Check(cut <= bytes.size());
        // A cut lands on a character: both halves decode to the whole.
        Check(ScriptTextFromBytes(bytes.substr(0, cut)) + ScriptTextFromBytes(bytes.substr(cut)) == text);
        Check(ScriptUnits(bytes.substr(0, cut)) >= units || cut == bytes.size());
    }
    return 0;
}
