#pragma once
// What the pack reader's two format versions share: positional reads of the pack file,
// the record sizes and the entry buffers. Internal to engine/pack.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/bytes.h"
#include "platform/os/files.h"

// Reads the pack file by absolute position. Every size and offset taken from the file is
// checked against the file's length before anything is allocated or read.
class PackFileReader {
public:
    explicit PackFileReader(const std::string& name) {
        file_ = os::OpenFile(name, "rb");
        if (file_ && (size_ = os::StreamLength(file_)) < 0) {
            std::fclose(file_);
            file_ = nullptr;
        }
    }
    ~PackFileReader() {
        if (file_) {
            std::fclose(file_);
        }
    }
    PackFileReader(const PackFileReader&) = delete;
    PackFileReader& operator=(const PackFileReader&) = delete;

    bool IsOpen() const { return file_ != nullptr; }

    // True when [offset, offset + length) lies inside the file.
    bool Holds(uint64_t offset, uint64_t length) const {
        uint64_t size = uint64_t(size_);
        return offset <= size && length <= size - offset;
    }

    // Reads exactly length bytes at offset; false when they are not all there. Positional
    // reads leave the stream untouched and cost one system call each, which keeps mounting
    // (one size word per entry) fast.
    bool ReadAt(uint64_t offset, void* destination, size_t length) {
        return file_ && Holds(offset, length) && os::ReadAt(file_, offset, destination, length);
    }

private:
    std::FILE* file_ = nullptr;
    int64_t size_ = 0;
};

inline constexpr size_t kRecord103 = 60;
inline constexpr size_t kName103 = 48;
inline constexpr size_t kRecord210 = 264;
inline constexpr size_t kName210 = 260;
inline constexpr size_t kNodeHeader = 12;
inline constexpr size_t kDataHeader = 9;
inline constexpr uint32_t kMaxEntrySize = 0x7FFFFFFF;
// Deflate cannot expand beyond about 1032 to 1.
inline constexpr uint64_t kGzipMaxRatio = 1032;

using bytes::Le32;

// The zero-terminated name in a fixed-width record field.
std::string NameInField(const uint8_t* field, size_t width);
// Entry and directory names match ignoring ASCII case.
inline bool SameName(const std::string& a, const std::string& b) { return bytes::EqualIgnoringAsciiCase(a, b); }
std::unique_ptr<uint8_t[]> NewBuffer(size_t size);
// Decodes an LZRW3-A block into a new buffer that must come out exactly decodedSize long.
std::unique_ptr<uint8_t[]> DecodeLzrw3a(const uint8_t* stored, size_t storedSize, uint32_t decodedSize);
// A size word as handed out: 0 when it is too large to be one.
int32_t SizeField(uint32_t value);
