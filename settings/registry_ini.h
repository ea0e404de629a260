// The registry of the editor family kept in the program's "registry.ini": one section per key path.
#pragma once
#include "editor/core/base/registry_store.h"
#include "settings/ini_file.h"
#include <string>

// Strings are stored quoted (and escaped when they hold line breaks), binary values as hexadecimal
// digits. Every write reaches the file at once, atomically; a failed write raises EFCreateError.
class TIniRegistryStore final : public TRegistryStore {
public:
    explicit TIniRegistryStore(std::string fileName);

    void WriteString(const std::string& key, const std::string& name, const std::string& value) override;
    void WriteBinary(const std::string& key, const std::string& name, const std::string& bytes) override;
    std::optional<std::string> ReadString(const std::string& key, const std::string& name) override;
    std::optional<std::string> ReadBinary(const std::string& key, const std::string& name) override;

private:
    TIniFile ini_;
};

// "registry.ini" in the configuration folder.
std::string RegistryFileName(const std::string& configDir);
