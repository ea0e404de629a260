/*
 * Checks whether the outside CSS editor is usable and hands texts to it through fixed-size
 * buffers, with a null bridge whose load and version requests fail.
 */
#include "topstyle_integration.h"
#include <algorithm>
#include <cstring>
#include <vector>

bool TopStyleAvailable(TTopStyleBridge& bridge, const std::string& applicationName)
{
    if (!bridge.TopStyleLoad() || !bridge.IsTSLiteInstalled())
        return false;
    std::string version;
    if (!bridge.GetTSLiteVersion(version) || version.empty() || version == "1.5.0.0" ||
        version.compare(0, 3, "1.0") == 0)
        return false;
    bridge.SetApplicationName(applicationName);
    return true;
}

bool TNullTopStyleBridge::TopStyleLoad()
{
    failed_ = true;
    return false;
}

void TNullTopStyleBridge::TopStyleUnload()
{
    failed_ = false;
    applicationName_.clear();
}

bool TNullTopStyleBridge::GetTSLiteVersion(std::string& version)
{
    version.clear();
    return false;
}

bool TopStyleBufferCall(std::string& text, size_t capacity, const TTopStyleBufferExport& call)
{
    // One byte is kept for the final NUL, so a buffer of 2048 takes at most 2047 bytes. A NUL
    // inside the text would end it early on the way back.
    if (capacity == 0 || text.size() >= capacity || text.find('\0') != std::string::npos)
        return false;
    std::vector<char> buffer(capacity, '\0');
    std::memcpy(buffer.data(), text.data(), text.size());
    int size = int(capacity);
    if (call(buffer.data(), &size) == 0)
        return false;
    // The library's NUL ends the text; without one the buffer's end does.
    text.assign(buffer.data(), strnlen(buffer.data(), capacity));
    return true;
}
