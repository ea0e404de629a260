/*
 * Turns a recovery copy into bytes and back, and leaves the file work to the kept-text functions.
 * The bytes are a fixed first line followed by four named fields; FormatRecoveryCopy and
 * ParseRecoveryCopy must agree on the names and their order, or copies already on disk no longer
 * read back.
 */
#include "recovery_copy.h"
#include "kept_text.h"
#include "safe_file.h"
#include <filesystem>

namespace {

constexpr std::string_view kMagic = "Brindlemark recovery copy 1\n";

} // namespace

std::string RecoveryCopyFolder()
{
    const std::string kept = KeptCopyFolder();
    // Without this test an empty folder would become "/recovery", at the root of the file system.
    if (kept.empty())
        return {};
    return std::filesystem::path(kept).parent_path().string() + "/recovery";
}

std::string FormatRecoveryCopy(const TRecoveryCopy& copy)
{
    std::string out(kMagic);
    PutKeptField(out, "file", copy.FileName);
    PutKeptField(out, "caption", copy.Caption);
    PutKeptField(out, "profile", copy.Profile);
    PutKeptField(out, "text", copy.Text);
    return out;
}

bool ParseRecoveryCopy(std::string_view bytes, TRecoveryCopy& copy)
{
    if (!bytes.starts_with(kMagic))
        return false;
    bytes.remove_prefix(kMagic.size());
    // Stops at the first field that does not fit, with the earlier ones already filled in; bytes
    // left over behind the text also make the copy invalid.
    return TakeKeptField(bytes, "file", copy.FileName) && TakeKeptField(bytes, "caption", copy.Caption) &&
           TakeKeptField(bytes, "profile", copy.Profile) && TakeKeptField(bytes, "text", copy.Text) && bytes.empty();
}

std::string WriteRecoveryCopy(const TRecoveryCopy& copy, std::string& why, const std::string& folder)
{
    return WriteKeptFile(folder, FormatRecoveryCopy(copy), {}, true, why);
}

std::vector<std::string> FindRecoveryCopies(const std::string& folder) { return FindKeptFiles({folder}); }

bool ReadRecoveryCopy(const std::string& path, TRecoveryCopy& copy, std::string& why)
{
    std::string bytes;
    if (!ReadKeptFile(path, bytes, why))
        return false;
    if (!ParseRecoveryCopy(bytes, copy)) {
        why = path + ": not a whole recovery copy";
        return false;
    }
    return true;
}
