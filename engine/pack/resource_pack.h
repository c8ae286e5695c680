#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/text/kx_string.h"

class PackFileReader;

// Stands for every entry in LoadEntry and FreeEntryData.
constexpr int32_t AllEntries = 2147483647;

// Storage methods of a pack entry.
constexpr int kPackMethodPlain = 0;
constexpr int kPackMethodLzrw3a = 1;
constexpr int kPackMethodGzip = 2;

// One directory node of a "2.10" pack. Nodes live in ResourcePack::directories in the
// order they are read (depth first), so the tree is walked and freed without recursion.
struct PackDirectory {
    uint32_t nodeWord = 12;
    int parent = -1;                       // index in directories; -1 for the root
    std::vector<int> children;             // indices in directories, in file order
    std::vector<std::string> subdirNames;  // same order as children
    std::vector<uint32_t> subdirWords;
    std::vector<std::string> fileNames;  // in file order
    std::vector<uint32_t> fileOffsets;
    std::vector<std::unique_ptr<uint8_t[]>> fileData;  // null until loaded
    int firstEntry = 0;                                // entry index of the first file
    uint32_t subdirCount = 0;
    uint32_t fileCount = 0;
};

// A mounted resource pack ("VPAK", versions "1.03" and "2.10"). The pack file is opened
// only for the duration of each operation that needs bytes from it.
class ResourcePack {
public:
    ResourcePack() = default;
    ~ResourcePack() = default;
    ResourcePack(const ResourcePack&) = delete;
    ResourcePack& operator=(const ResourcePack&) = delete;

    // Mounts a pack, first releasing whatever was held. A file that is missing, foreign or
    // damaged leaves the object unmounted; OpenError() then says why.
    void Open(const String& fileName);

    int32_t FindEntry(const String& name);       // index, or -1
    int32_t LoadEntry(int32_t index);            // index (or AllEntries), or -1
    const uint8_t* GetEntryData(int32_t index);  // null when not readable
    String GetEntryName(int32_t index) const;    // "" when unknown
    int32_t GetEntrySize(int32_t index) const;   // decoded size, or 0
    void FreeEntryData(int32_t index);

    bool IsMounted() const { return !fileName_.empty(); }
    int Version() const { return version_; }  // 0, 103 or 210
    int32_t Count() const { return count_; }
    const std::string& FileName() const { return fileName_; }
    const std::string& OpenError() const { return openError_; }
    const std::vector<PackDirectory>& Directories() const { return directories_; }

    // What a pack tool shows of an entry: its path (directories joined with backslashes),
    // both sizes and the storage method, read from the file. False when the entry's
    // record cannot be read.
    struct EntryInfo {
        std::string path;
        uint32_t decodedSize = 0;
        uint32_t storedSize = 0;
        int method = 0;
    };
    bool DescribeEntry(int32_t index, EntryInfo& info) const;

    // "2.10": where entry i lives (directory index, file position).
    struct EntryPlace {
        int directory = -1;
        uint32_t file = 0;
    };

private:
    void Release();
    bool Mount103(PackFileReader& file);
    bool Mount210(PackFileReader& file);
    bool Read103(PackFileReader& file, int32_t index, bool setSize);
    bool Load210(PackFileReader& file, int directory, uint32_t position);
    int FindFile210(const std::string& path, uint32_t& position) const;
    int32_t Find103(const std::string& wanted);
    int32_t Find210(const std::string& path);
    int32_t LoadEntry103(int32_t index);
    int32_t LoadEntry210(int32_t index);
    bool Describe103(PackFileReader& file, int32_t index, EntryInfo& info) const;
    bool Describe210(PackFileReader& file, int32_t index, EntryInfo& info) const;

    int version_ = 0;
    std::string fileName_;
    std::string openError_;
    int32_t count_ = 0;
    std::vector<EntryPlace> entries_;               // "2.10"
    std::vector<std::unique_ptr<uint8_t[]>> data_;  // "1.03"
    std::vector<std::optional<std::string>> names_;
    std::vector<int32_t> sizes_;
    std::vector<PackDirectory> directories_;  // "2.10": [0] is the root
};
