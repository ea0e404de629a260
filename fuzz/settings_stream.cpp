// Feeds arbitrary bytes to the settings stream reader in each stream version it knows.
#include "editor/core/lang/qp_settings.h"
#include "editor/core/base/quillopane_errors.h"
#include "platform/streams.h"
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the version; the rest is the stream.
    static const int32_t versions[] = {50, 51, 54, TQP_Settings::kCurrentStreamVersion};
    TQP_Settings settings;
    settings.SetStreamVersion(versions[data[0] % 4]);
    TMemoryStream ms(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    try {
        settings.LoadFromStream(ms);
        // What was read must write and read back.
        TMemoryStream out;
        settings.SaveToStream(out);
        out.SetPosition(0);
        TQP_Settings again;
        again.SetStreamVersion(settings.StreamVersion());
        again.LoadFromStream(out);
    } catch (const Exception&) {
    }
    return 0;
}
