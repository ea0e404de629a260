// A plug-in folder of one test: fixture libraries copied in under the names and sub-folders the test
// gives, owner-only permissions unless the test changes them, and the script files of "scripted".
#pragma once
#include "test_support.h"
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace plugtest {

class PluginFolder {
public:
    std::string Root() const { return dir_.path().string(); }
    std::string Path(const std::string& relative) const { return dir_.file(relative); }

    // The fixture library (its base name, "iface1") as relative, folders on the way made owner-only.
    std::string Add(const std::string& fixture, const std::string& relative) const
    {
        const std::filesystem::path target = dir_.path() / relative;
        MakeFolders(target.parent_path());
        std::filesystem::copy_file(std::string(BM_PLUGIN_FIXTURES) + "/" + fixture + ".so", target,
                                   std::filesystem::copy_options::overwrite_existing);
        chmod(target.c_str(), 0755);
        return target.string();
    }
    void MakeFolders(const std::filesystem::path& folder) const
    {
        std::filesystem::create_directories(folder);
        // Only folders inside the test's own: a way through ".." must never reach the shared temp folder.
        const std::filesystem::path root = dir_.path().lexically_normal();
        for (std::filesystem::path p = folder.lexically_normal(); p != root && p.has_relative_path();
             p = p.parent_path()) {
            const std::filesystem::path inside = p.lexically_relative(root);
            if (inside.empty() || *inside.begin() == "..")
                break;
            chmod(p.c_str(), 0700);
        }
    }

private:
    bmtest::TempDir dir_;
};

// The escapes of the scripted fixture's files.
inline std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out;
}

inline std::string Unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
    }
    return out;
}

} // namespace plugtest
