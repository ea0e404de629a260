// Where the editor family keeps its registry values: an interface the settings layer implements
// over the program's "registry.ini", and an in-memory store used until one is installed.
#pragma once
#include <map>
#include <optional>
#include <string>

class TRegistryStore {
public:
    virtual ~TRegistryStore() = default;
    // key is a path under the current user's root ("Software\Brindlemark\..."); it is created when
    // missing. Keys and value names compare without regard to ASCII case.
    virtual void WriteString(const std::string& key, const std::string& name, const std::string& value) = 0;
    virtual void WriteBinary(const std::string& key, const std::string& name, const std::string& bytes) = 0;
    virtual std::optional<std::string> ReadString(const std::string& key, const std::string& name) = 0;
    virtual std::optional<std::string> ReadBinary(const std::string& key, const std::string& name) = 0;
};

class TMemoryRegistryStore final : public TRegistryStore {
public:
    void WriteString(const std::string& key, const std::string& name, const std::string& value) override;
    void WriteBinary(const std::string& key, const std::string& name, const std::string& bytes) override;
    std::optional<std::string> ReadString(const std::string& key, const std::string& name) override;
    std::optional<std::string> ReadBinary(const std::string& key, const std::string& name) override;

private:
    struct TValue {
        bool binary;
        std::string data;
    };
    std::map<std::string, TValue> values_; // by lower-case key and name
    std::optional<std::string> Read(const std::string& key, const std::string& name, bool binary) const;
};

// The installed store; without one, a process-wide in-memory store.
TRegistryStore& Registry();
// Installs a store (not owned); nullptr goes back to the in-memory store. Returns the previous one.
TRegistryStore* SetRegistryStore(TRegistryStore* store);
