// Pack version "1.03": a table of record offsets, each record a 48-byte name, both sizes
// and the storage method, followed by the entry's bytes. Records are read on demand.
#include "engine/pack/resource_pack.h"

#include "engine/pack/lzrw3a.h"
#include "engine/pack/pack_file_reader.h"

namespace {

// One entry's record as parsed from the file. dataOffset points just past the fixed-size record,
// where the entry's stored bytes begin.
struct Record103 {
    uint64_t dataOffset = 0;
    std::string name;
    uint32_t storedSize = 0;
    uint32_t decodedSize = 0;
    int method = 0;
};

// Reads the offset word for index at 12 + 4 * index (after the 8-byte signature and the 4-byte
// count), then reads the record that word points to. Returns false when either read falls outside
// the file. For index 2 the word sits at byte 20. Only the low four bits of byte 56 carry the
// method.
bool ReadRecord103(PackFileReader& file, int32_t index, Record103& record) {
    uint8_t word[4];
    if (!file.ReadAt(12 + 4 * uint64_t(index), word, 4)) {
        return false;
    }
    uint64_t offset = Le32(word);
    uint8_t raw[kRecord103];
    if (!file.ReadAt(offset, raw, kRecord103)) {
        return false;
    }
    record.dataOffset = offset + kRecord103;
    record.name = NameInField(raw, kName103);
    record.storedSize = Le32(raw + 48);
    record.decodedSize = Le32(raw + 52);
    record.method = raw[56] & 15;
    return true;
}

// The entry's bytes, or null when they cannot be read or decoded to decodedSize bytes.
std::unique_ptr<uint8_t[]> LoadData103(PackFileReader& file, const Record103& record) {
    // Rejects an oversized entry before anything is allocated, so a corrupt size cannot request a
    // huge buffer.
    if (record.decodedSize > kMaxEntrySize) {
        return nullptr;
    }
    if (record.method == kPackMethodPlain) {
        // Plain entries hold decodedSize bytes as they are; storedSize is not consulted.
        if (!file.Holds(record.dataOffset, record.decodedSize)) {
            return nullptr;
        }
        auto data = NewBuffer(record.decodedSize);
        if (!data || !file.ReadAt(record.dataOffset, data.get(), record.decodedSize)) {
            return nullptr;
        }
        return data;
    }
    if (record.method == kPackMethodLzrw3a) {
        // The decoded size must be within what storedSize bytes of LZRW3-A can expand to, so a
        // corrupt header cannot force a large allocation.
        if (!file.Holds(record.dataOffset, record.storedSize) ||
            record.decodedSize > Lzrw3aDecodedLimit(record.storedSize)) {
            return nullptr;
        }
        auto stored = NewBuffer(record.storedSize);
        if (!stored || !file.ReadAt(record.dataOffset, stored.get(), record.storedSize)) {
            return nullptr;
        }
        return DecodeLzrw3a(stored.get(), record.storedSize, record.decodedSize);
    }
    // Any other method yields null, so the entry never loads.
    return nullptr;
}

}  // namespace

// Checks only the header and that the offset table fits in the file; no record is read yet. A
// count with the top bit set reads as negative and is rejected. names_, sizes_ and data_ are sized
// to count, with empty slots.
bool ResourcePack::Mount103(PackFileReader& file) {
    uint8_t header[12];
    if (!file.ReadAt(0, header, sizeof header)) {
        openError_ = "header cut short";
        return false;
    }
    int32_t count = int32_t(Le32(header + 8));
    if (count < 0 || !file.Holds(12, 4 * uint64_t(count))) {
        openError_ = "entry table runs past the end of the file";
        return false;
    }
    count_ = count;
    data_.resize(size_t(count));
    names_.resize(size_t(count));
    sizes_.assign(size_t(count), 0);
    return true;
}

// Re-reads one entry into its slots. With setSize true, the name and size are also reset and
// refilled. With false (as GetEntryData calls it), the size already handed out is kept, and the
// load fails if the record now disagrees: for example, size 100 was handed out earlier but the
// record now says 120.
bool ResourcePack::Read103(PackFileReader& file, int32_t index, bool setSize) {
    size_t i = size_t(index);
    data_[i].reset();
    if (setSize) {
        names_[i].reset();
        sizes_[i] = 0;
    }
    Record103 record;
    if (!ReadRecord103(file, index, record)) {
        return false;
    }
    names_[i] = record.name;
    if (setSize) {
        // SizeField turns any size above kMaxEntrySize into 0.
        sizes_[i] = SizeField(record.decodedSize);
    } else if (sizes_[i] != 0 && uint32_t(sizes_[i]) != record.decodedSize) {
        // The size already handed out must never exceed the data.
        return false;
    }
    data_[i] = LoadData103(file, record);
    return data_[i] != nullptr;
}

// A linear scan that reads records from the file until a name matches under SameName; the first
// match wins. Its name, size and data are refreshed, and the index is returned even when the data
// fails to load.
int32_t ResourcePack::Find103(const std::string& wanted) {
    if (count_ == 0) {
        return -1;
    }
    PackFileReader file(fileName_);
    Record103 record;
    for (int32_t i = 0; i < count_; ++i) {
        if (!ReadRecord103(file, i, record) || !SameName(record.name, wanted)) {
            continue;
        }
        data_[size_t(i)].reset();
        names_[size_t(i)] = record.name;
        sizes_[size_t(i)] = SizeField(record.decodedSize);
        data_[size_t(i)] = LoadData103(file, record);
        return i;
    }
    return -1;
}

// AllEntries reloads every entry through one shared reader and ignores individual failures. A
// single index is range-checked first. In both cases success shows in GetEntryData, not in this
// return value.
int32_t ResourcePack::LoadEntry103(int32_t index) {
    if (count_ == 0) {
        return -1;
    }
    if (index == AllEntries) {
        PackFileReader file(fileName_);
        for (int32_t i = 0; i < count_; ++i) {
            Read103(file, i, true);
        }
        return AllEntries;
    }
    if (index < 0 || index >= count_) {
        return -1;
    }
    PackFileReader file(fileName_);
    Read103(file, index, true);
    return index;
}

// Fills info straight from the record without loading data. The index is range-checked by
// DescribeEntry, not here.
bool ResourcePack::Describe103(PackFileReader& file, int32_t index, EntryInfo& info) const {
    Record103 record;
    if (!ReadRecord103(file, index, record)) {
        return false;
    }
    info.path = record.name;
    info.decodedSize = record.decodedSize;
    info.storedSize = record.storedSize;
    info.method = record.method;
    return true;
}
