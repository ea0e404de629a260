// The stream class family of the program: an abstract stream, memory and file streams.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
    virtual ~TStream() = default;
    // Read and Write move up to count bytes and return how many moved.
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual int64_t GetSize();
    virtual void SetSize(int64_t size);

    int64_t GetPosition() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }
    int64_t Remaining() { return GetSize() - GetPosition(); }

    // The whole count or an exception: EReadError "Stream read error", EWriteError "Stream write error".
    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
    // Copies count bytes from source (the whole source from its start when count is 0).
    int64_t CopyFrom(TStream& source, int64_t count);
};

class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string data) : data_(std::move(data)) {}
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() override { return int64_t(data_.size()); }
    void SetSize(int64_t size) override;
    void Clear() { data_.clear(); pos_ = 0; }

    const std::string& DataString() const { return data_; }
    std::string& Data() { return data_; }
    const char* Memory() const { return data_.data(); }
    void LoadFromFile(const std::string& path);
    void SaveToFile(const std::string& path) const; // written atomically

private:
    std::string data_;
    int64_t pos_ = 0;
};

// File modes of the platform: open for reading, writing or both, or create (truncate).
enum TFileMode : unsigned { fmOpenRead = 0, fmOpenWrite = 1, fmOpenReadWrite = 2, fmCreate = 0xFF00 };

class TFileStream : public TStream {
public:
    // EFOpenError "Cannot open file \"%s\". %s" or EFCreateError "Cannot create file \"%s\". %s".
    TFileStream(const std::string& path, unsigned mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() override;
    void SetSize(int64_t size) override; // EStreamError "Stream size cannot be changed" when the file refuses
    const std::string& FileName() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
};
