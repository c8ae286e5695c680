/*
 * Implements ResourcePack's shared front end and the helpers both format files use. Open checks
 * the signature, picks the 1.03 or 2.10 mount routine, and stores fileName_ only on success; a
 * failure releases everything and keeps only openError_. Each public call checks IsMounted and
 * dispatches on version_ to the per-version routines. Each call that touches the file opens its
 * own PackFileReader on fileName_.
 */
#include "engine/pack/resource_pack.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/pack/lzrw3a.h"
#include "engine/pack/pack_file_reader.h"
#include "platform/os/last_error.h"

// Stops at the first zero byte or at width, so a field with no zero byte still yields at most
// width characters.
std::string NameInField(const uint8_t* field, size_t width) {
    const char* text = reinterpret_cast<const char*>(field);
    return std::string(text, strnlen(text, width));
}

// Returns null instead of throwing when allocation fails; callers treat null as a failed load.
std::unique_ptr<uint8_t[]> NewBuffer(size_t size) {
    // A loaded empty entry still has a buffer, so that "loaded" and "none" differ.
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size ? size : 1]);
}

// Repeats the size bound so it holds for any caller. Succeeds only when decompression produces
// exactly decodedSize bytes.
std::unique_ptr<uint8_t[]> DecodeLzrw3a(const uint8_t* stored, size_t storedSize, uint32_t decodedSize) {
    if (decodedSize > Lzrw3aDecodedLimit(storedSize)) {
        return nullptr;
    }
    auto out = NewBuffer(decodedSize);
    std::unique_ptr<uint8_t[]> work(new (std::nothrow) uint8_t[kCompressWorkAreaSize]);
    if (!out || !work) {
        return nullptr;
    }
    size_t produced = 0;
    if (!CompressBlock(kDecompressAction, work.get(), stored, storedSize, out.get(), decodedSize, produced) ||
        produced != decodedSize) {
        return nullptr;
    }
    return out;
}

// A size that is too large reads as 0, the same as an unknown size.
int32_t SizeField(uint32_t value) { return value > kMaxEntrySize ? 0 : int32_t(value); }

// Empties all per-pack state except openError_.
void ResourcePack::Release() {
    version_ = 0;
    fileName_.clear();
    count_ = 0;
    entries_.clear();
    data_.clear();
    names_.clear();
    sizes_.clear();
    directories_.clear();
}

void ResourcePack::Open(const String& fileName) {
    Release();
    openError_.clear();
    std::string name = fileName.Text();
    // The last OS error is cleared first, so WithLastError reports one raised by this open.
    os::ClearLastError();
    PackFileReader file(name);
    if (!file.IsOpen()) {
        openError_ = os::WithLastError("cannot open the file");
        return;
    }
    uint8_t signature[8];
    if (!file.ReadAt(0, signature, 8) || std::memcmp(signature, "VPAK", 4) != 0) {
        openError_ = "not a VPAK pack";
        return;
    }
    bool mounted = false;
    if (std::memcmp(signature + 4, "1.03", 4) == 0) {
        version_ = 103;
        mounted = Mount103(file);
    } else if (std::memcmp(signature + 4, "2.10", 4) == 0) {
        version_ = 210;
        mounted = Mount210(file);
    } else {
        openError_ = "unsupported pack version";
    }
    // A failed mount releases any half-built tables while the failure reason is kept.
    if (!mounted) {
        std::string reason = openError_;
        Release();
        openError_ = reason;
        return;
    }
    // Set last: every later load reopens the file by this name.
    fileName_ = name;
}

int32_t ResourcePack::FindEntry(const String& name) {
    if (!IsMounted()) {
        return -1;
    }
    if (version_ == 103) {
        return Find103(name.Text());
    }
    if (version_ == 210) {
        return Find210(name.Text());
    }
    return -1;
}

int32_t ResourcePack::LoadEntry(int32_t index) {
    if (!IsMounted()) {
        return -1;
    }
    if (version_ == 103) {
        return LoadEntry103(index);
    }
    if (version_ == 210) {
        return LoadEntry210(index);
    }
    return -1;
}

// For 1.03, data loads lazily here with setSize false, so a size reported earlier is kept. For
// 2.10, this only returns what FindEntry or LoadEntry already loaded, and null otherwise.
const uint8_t* ResourcePack::GetEntryData(int32_t index) {
    if (!IsMounted() || count_ == 0 || index < 0 || index >= count_) {
        return nullptr;
    }
    if (version_ == 103) {
        if (!data_[size_t(index)]) {
            PackFileReader file(fileName_);
            Read103(file, index, false);
        }
        return data_[size_t(index)].get();
    }
    EntryPlace place = entries_[size_t(index)];
    return directories_[size_t(place.directory)].fileData[place.file].get();
}

// A null name (never read, or freed) gives an empty String.
String ResourcePack::GetEntryName(int32_t index) const {
    if (!IsMounted() || index < 0 || index >= count_ || !names_[size_t(index)]) {
        return String();
    }
    return String(names_[size_t(index)]->c_str());
}

int32_t ResourcePack::GetEntrySize(int32_t index) const {
    if (!IsMounted() || index < 0 || index >= count_) {
        return 0;
    }
    return sizes_[size_t(index)];
}

// AllEntries also clears the names and sizes of either version. A single 2.10 entry keeps its name
// and size, which came from the mount. A single 1.03 entry loses all three and rereads them on its
// next load.
void ResourcePack::FreeEntryData(int32_t index) {
    if (!IsMounted() || count_ == 0) {
        return;
    }
    if (index == AllEntries) {
        for (auto& name : names_) {
            name.reset();
        }
        std::fill(sizes_.begin(), sizes_.end(), 0);
        for (auto& data : data_) {
            data.reset();
        }
        for (auto& dir : directories_) {
            for (auto& data : dir.fileData) {
                data.reset();
            }
        }
        return;
    }
    if (index < 0 || index >= count_) {
        return;
    }
    if (version_ == 103) {
        data_[size_t(index)].reset();
        names_[size_t(index)].reset();
        sizes_[size_t(index)] = 0;
        return;
    }
    EntryPlace place = entries_[size_t(index)];
    directories_[size_t(place.directory)].fileData[place.file].reset();
}

// Reads from the file every time, whether or not the data is loaded. Any version other than 103
// goes to Describe210.
bool ResourcePack::DescribeEntry(int32_t index, EntryInfo& info) const {
    if (!IsMounted() || index < 0 || index >= count_) {
        return false;
    }
    PackFileReader file(fileName_);
    return version_ == 103 ? Describe103(file, index, info) : Describe210(file, index, info);
}
