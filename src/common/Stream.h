#pragma once
// Seekable byte streams: what the asset loader hands to a stream reader (parameter files, JPEG
// pictures). A memory stream for archive members, a file stream for folder mode.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class TStream {
public:
    virtual ~TStream() = default;

    // Reads up to count bytes and returns how many were read (fewer only at the end).
    virtual size_t Read(void* buffer, size_t count) = 0;
    // Writes count bytes and returns how many were written.
    virtual size_t Write(const void* buffer, size_t count) = 0;
    virtual int64_t Size() const = 0;
    virtual int64_t Position() const = 0;
    // Moves to an absolute position, clamped to 0..Size().
    virtual void SetPosition(int64_t position) = 0;

    // Reads exactly count bytes or raises TReadError("Stream read error") with nothing consumed
    // beyond what was there.
    void ReadBuffer(void* buffer, size_t count);
    void WriteBuffer(const void* buffer, size_t count);
    int64_t Remaining() const { return Size() - Position(); }
    // Copies everything from the current position to the end into a byte vector.
    std::vector<uint8_t> ReadAll();
};

class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    int64_t Size() const override { return int64_t(bytes_.size()); }
    int64_t Position() const override { return position_; }
    void SetPosition(int64_t position) override;

    // Sets the size; growing fills with zeros, shrinking pulls the position back.
    void SetSize(int64_t size);
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    std::vector<uint8_t>& Bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    int64_t position_ = 0;
};

// A file opened read-only or created for writing. `IsOpen()` says whether opening worked.
class TFileStream : public TStream {
public:
    enum class TMode { OpenRead, Create };
    TFileStream(const std::string& fileName, TMode mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    bool IsOpen() const { return file_ != nullptr; }
    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    int64_t Size() const override;
    int64_t Position() const override;
    void SetPosition(int64_t position) override;

private:
    std::FILE* file_ = nullptr;
};

// A reader bound to its target, called with a stream positioned at its start.
using TStreamReader = std::function<void(TStream&)>;
