#include "engine/pack/resource_pack.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

#include "engine/pack/gzip_files.h"
#include "engine/pack/lzrw3a.h"
#include "platform/os/files.h"

// Reads the pack file by absolute position. Every size and offset taken from the file is
// checked against the file's length before anything is allocated or read.
class PackFileReader {
public:
    explicit PackFileReader(const std::string& name) {
        file_ = os::OpenFile(name, "rb");
        if (file_ && (fseeko(file_, 0, SEEK_END) != 0 || (size_ = ftello(file_)) < 0)) {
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
    bool Holds(std::uint64_t offset, std::uint64_t length) const {
        std::uint64_t size = std::uint64_t(size_);
        return offset <= size && length <= size - offset;
    }

    // Reads exactly length bytes at offset; false when they are not all there. Positional
    // reads leave the stream untouched and cost one system call each, which keeps mounting
    // (one size word per entry) fast.
    bool ReadAt(std::uint64_t offset, void* destination, std::size_t length) {
        if (!file_ || !Holds(offset, length)) {
            return false;
        }
        auto* out = static_cast<std::uint8_t*>(destination);
        while (length > 0) {
            ssize_t n = pread(fileno(file_), out, length, off_t(offset));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return false;
            }
            out += n;
            offset += std::uint64_t(n);
            length -= std::size_t(n);
        }
        return true;
    }

private:
    std::FILE* file_ = nullptr;
    off_t size_ = 0;
};

namespace {

constexpr std::size_t kRecord103 = 60;
constexpr std::size_t kName103 = 48;
constexpr std::size_t kRecord210 = 264;
constexpr std::size_t kName210 = 260;
constexpr std::size_t kNodeHeader = 12;
constexpr std::size_t kDataHeader = 9;
constexpr std::uint32_t kMaxEntrySize = 0x7FFFFFFF;
// Deflate cannot expand beyond about 1032 to 1.
constexpr std::uint64_t kGzipMaxRatio = 1032;

std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

std::string NameInField(const std::uint8_t* field, std::size_t width) {
    const char* text = reinterpret_cast<const char*>(field);
    return std::string(text, strnlen(text, width));
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

std::unique_ptr<std::uint8_t[]> NewBuffer(std::size_t size) {
    // A loaded empty entry still has a buffer, so that "loaded" and "none" differ.
    return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[size ? size : 1]);
}

// Decodes an LZRW3-A block into a new buffer that must come out exactly decodedSize long.
std::unique_ptr<std::uint8_t[]> DecodeLzrw3a(const std::uint8_t* stored, std::size_t storedSize,
                                             std::uint32_t decodedSize) {
    if (decodedSize > Lzrw3aDecodedLimit(storedSize)) {
        return nullptr;
    }
    auto out = NewBuffer(decodedSize);
    std::unique_ptr<std::uint8_t[]> work(new (std::nothrow) std::uint8_t[CompressWorkAreaSize]);
    if (!out || !work) {
        return nullptr;
    }
    std::size_t produced = 0;
    if (!CompressBlock(DecompressAction, work.get(), stored, storedSize, out.get(), decodedSize,
                       produced) ||
        produced != decodedSize) {
        return nullptr;
    }
    return out;
}

struct Record103 {
    std::uint64_t dataOffset = 0;
    std::string name;
    std::uint32_t storedSize = 0;
    std::uint32_t decodedSize = 0;
    int method = 0;
};

bool ReadRecord103(PackFileReader& file, std::int32_t index, Record103& record) {
    std::uint8_t word[4];
    if (!file.ReadAt(12 + 4 * std::uint64_t(index), word, 4)) {
        return false;
    }
    std::uint64_t offset = Le32(word);
    std::uint8_t raw[kRecord103];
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
std::unique_ptr<std::uint8_t[]> LoadData103(PackFileReader& file, const Record103& record) {
    if (record.decodedSize > kMaxEntrySize) {
        return nullptr;
    }
    if (record.method == PackMethodPlain) {
        if (!file.Holds(record.dataOffset, record.decodedSize)) {
            return nullptr;
        }
        auto data = NewBuffer(record.decodedSize);
        if (!data || !file.ReadAt(record.dataOffset, data.get(), record.decodedSize)) {
            return nullptr;
        }
        return data;
    }
    if (record.method == PackMethodLzrw3a) {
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
    return nullptr;
}

std::int32_t SizeField(std::uint32_t value) {
    return value > kMaxEntrySize ? 0 : std::int32_t(value);
}

} // namespace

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
    PackFileReader file(name);
    if (!file.IsOpen()) {
        openError_ = "cannot open the file";
        return;
    }
    std::uint8_t signature[8];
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
    if (!mounted) {
        std::string reason = openError_;
        Release();
        openError_ = reason;
        return;
    }
    fileName_ = name;
}

bool ResourcePack::Mount103(PackFileReader& file) {
    std::uint8_t header[12];
    if (!file.ReadAt(0, header, sizeof header)) {
        openError_ = "header cut short";
        return false;
    }
    std::int32_t count = std::int32_t(Le32(header + 8));
    if (count < 0 || !file.Holds(12, 4 * std::uint64_t(count))) {
        openError_ = "entry table runs past the end of the file";
        return false;
    }
    count_ = count;
    data_.resize(std::size_t(count));
    names_.resize(std::size_t(count));
    sizes_.assign(std::size_t(count), 0);
    return true;
}

bool ResourcePack::Mount210(PackFileReader& file) {
    std::uint8_t header[20];
    if (!file.ReadAt(0, header, sizeof header)) {
        openError_ = "header cut short";
        return false;
    }
    std::int32_t count = std::int32_t(Le32(header + 16));
    if (count < 0 || !file.Holds(20, kRecord210 * std::uint64_t(count))) {
        openError_ = "file count larger than the directory can hold";
        return false;
    }
    count_ = count;
    entries_.resize(std::size_t(count));
    names_.resize(std::size_t(count));
    sizes_.assign(std::size_t(count), 0);

    std::uint64_t position = 20;
    std::int32_t next = 0;
    std::vector<std::uint8_t> records;

    // Reads the node at `position` as a child of `parent`; -1 when it is damaged.
    auto readNode = [&](int parent) -> int {
        std::uint8_t node[kNodeHeader];
        if (!file.ReadAt(position, node, sizeof node)) {
            openError_ = "directory cut short";
            return -1;
        }
        position += kNodeHeader;
        std::uint32_t subdirs = Le32(node + 4);
        std::uint32_t files = Le32(node + 8);
        std::uint64_t recordBytes = (std::uint64_t(subdirs) + files) * kRecord210;
        // Every child node needs at least its own header after the records.
        if (!file.Holds(position, recordBytes + std::uint64_t(subdirs) * kNodeHeader)) {
            openError_ = "directory cut short";
            return -1;
        }
        if (files > std::uint32_t(count - next)) {
            openError_ = "directory holds more files than the header says";
            return -1;
        }
        records.resize(std::size_t(recordBytes));
        if (!file.ReadAt(position, records.data(), records.size())) {
            openError_ = "directory cut short";
            return -1;
        }
        position += recordBytes;

        int index = int(directories_.size());
        directories_.emplace_back();
        PackDirectory& dir = directories_.back();
        dir.nodeWord = Le32(node);
        dir.parent = parent;
        dir.subdirCount = subdirs;
        dir.fileCount = files;
        dir.firstEntry = next;
        dir.subdirNames.reserve(subdirs);
        dir.subdirWords.reserve(subdirs);
        const std::uint8_t* record = records.data();
        for (std::uint32_t s = 0; s < subdirs; ++s, record += kRecord210) {
            dir.subdirNames.push_back(NameInField(record, kName210));
            dir.subdirWords.push_back(Le32(record + kName210));
        }
        dir.fileNames.reserve(files);
        dir.fileOffsets.reserve(files);
        dir.fileData.resize(files);
        for (std::uint32_t f = 0; f < files; ++f, record += kRecord210) {
            std::uint32_t offset = Le32(record + kName210);
            dir.fileNames.push_back(NameInField(record, kName210));
            dir.fileOffsets.push_back(offset);
            entries_[std::size_t(next)] = {index, f};
            names_[std::size_t(next)] = dir.fileNames.back();
            // A data record beyond the end leaves the entry with size 0; it never loads.
            std::uint8_t word[4];
            if (file.ReadAt(offset, word, 4)) {
                sizes_[std::size_t(next)] = SizeField(Le32(word));
            }
            ++next;
        }
        if (parent >= 0) {
            directories_[std::size_t(parent)].children.push_back(index);
        }
        return index;
    };

    if (readNode(-1) < 0) {
        return false;
    }
    // Depth first without recursion: a hostile pack may nest directories very deeply.
    struct Pending {
        int directory;
        std::uint32_t nextChild;
    };
    std::vector<Pending> stack{{0, 0}};
    while (!stack.empty()) {
        Pending& top = stack.back();
        if (top.nextChild >= directories_[std::size_t(top.directory)].subdirCount) {
            stack.pop_back();
            continue;
        }
        ++top.nextChild;
        int child = readNode(top.directory);
        if (child < 0) {
            return false;
        }
        stack.push_back({child, 0});
    }
    if (next != count) {
        openError_ = "directory holds fewer files than the header says";
        return false;
    }
    return true;
}

bool ResourcePack::Load210(PackFileReader& file, int directory, std::uint32_t position) {
    PackDirectory& dir = directories_[std::size_t(directory)];
    std::uint64_t offset = dir.fileOffsets[position];
    std::uint8_t header[kDataHeader];
    if (!file.ReadAt(offset, header, sizeof header)) {
        return false;
    }
    std::uint32_t decodedSize = Le32(header);
    std::uint32_t storedSize = Le32(header + 4);
    int method = header[8];
    std::int32_t known = sizes_[std::size_t(dir.firstEntry) + position];
    // The size handed out with the data must never exceed the data.
    if (decodedSize > kMaxEntrySize || (known != 0 && std::uint32_t(known) != decodedSize) ||
        !file.Holds(offset + kDataHeader, storedSize)) {
        return false;
    }
    bool plausible = (method == PackMethodPlain && storedSize == decodedSize) ||
                     (method == PackMethodLzrw3a &&
                      decodedSize <= Lzrw3aDecodedLimit(storedSize)) ||
                     (method == PackMethodGzip && decodedSize <= storedSize * kGzipMaxRatio);
    if (!plausible) {
        return false;
    }
    auto stored = NewBuffer(storedSize);
    if (!stored || !file.ReadAt(offset + kDataHeader, stored.get(), storedSize)) {
        return false;
    }
    std::unique_ptr<std::uint8_t[]> data;
    if (method == PackMethodPlain) {
        data = std::move(stored);
    } else if (method == PackMethodLzrw3a) {
        data = DecodeLzrw3a(stored.get(), storedSize, decodedSize);
    } else {
        std::size_t produced = 0;
        data = GunzipMemory(stored.get(), storedSize, produced, decodedSize);
        if (produced != decodedSize) {
            data.reset();
        }
    }
    if (!data) {
        return false;
    }
    dir.fileData[position] = std::move(data);
    return true;
}

int ResourcePack::FindFile210(const std::string& path, std::uint32_t& position) const {
    std::string name = path;
    if (!name.empty() && name.front() == '\\') {
        name.erase(0, 1);
    }
    if (!name.empty() && name.back() == '\\') {
        name.pop_back();
    }
    int dir = 0;
    std::size_t start = 0;
    for (std::size_t slash = name.find('\\'); slash != std::string::npos;
         slash = name.find('\\', start)) {
        std::string part = name.substr(start, slash - start);
        const PackDirectory& current = directories_[std::size_t(dir)];
        int found = -1;
        for (std::size_t s = 0; s < current.children.size(); ++s) {
            if (SameName(current.subdirNames[s], part)) {
                found = current.children[s];
                break;
            }
        }
        if (found < 0) {
            return -1;
        }
        dir = found;
        start = slash + 1;
    }
    std::string last = name.substr(start);
    const PackDirectory& current = directories_[std::size_t(dir)];
    for (std::uint32_t f = 0; f < current.fileNames.size(); ++f) {
        if (SameName(current.fileNames[f], last)) {
            position = f;
            return dir;
        }
    }
    return -1;
}

std::int32_t ResourcePack::FindEntry(const String& name) {
    if (!IsMounted()) {
        return -1;
    }
    if (version_ == 103) {
        if (count_ == 0) {
            return -1;
        }
        PackFileReader file(fileName_);
        std::string wanted = name.Text();
        Record103 record;
        for (std::int32_t i = 0; i < count_; ++i) {
            if (!ReadRecord103(file, i, record) || !SameName(record.name, wanted)) {
                continue;
            }
            data_[std::size_t(i)].reset();
            names_[std::size_t(i)] = record.name;
            sizes_[std::size_t(i)] = SizeField(record.decodedSize);
            data_[std::size_t(i)] = LoadData103(file, record);
            return i;
        }
        return -1;
    }
    if (version_ == 210) {
        std::uint32_t position = 0;
        int dir = FindFile210(name.Text(), position);
        if (dir < 0) {
            return -1;
        }
        if (!directories_[std::size_t(dir)].fileData[position]) {
            PackFileReader file(fileName_);
            Load210(file, dir, position);
        }
        return directories_[std::size_t(dir)].firstEntry + std::int32_t(position);
    }
    return -1;
}

bool ResourcePack::Read103(PackFileReader& file, std::int32_t index, bool setSize) {
    std::size_t i = std::size_t(index);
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
        sizes_[i] = SizeField(record.decodedSize);
    } else if (sizes_[i] != 0 && std::uint32_t(sizes_[i]) != record.decodedSize) {
        // The size already handed out must never exceed the data.
        return false;
    }
    data_[i] = LoadData103(file, record);
    return data_[i] != nullptr;
}

std::int32_t ResourcePack::LoadEntry(std::int32_t index) {
    if (!IsMounted()) {
        return -1;
    }
    if (version_ == 103) {
        if (count_ == 0) {
            return -1;
        }
        if (index == AllEntries) {
            PackFileReader file(fileName_);
            for (std::int32_t i = 0; i < count_; ++i) {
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
    if (version_ == 210) {
        if (index == AllEntries) {
            PackFileReader file(fileName_);
            for (std::size_t d = 0; d < directories_.size(); ++d) {
                for (std::uint32_t f = 0; f < directories_[d].fileCount; ++f) {
                    if (!directories_[d].fileData[f]) {
                        Load210(file, int(d), f);
                    }
                }
            }
            return AllEntries;
        }
        if (index < 0 || index >= count_) {
            return -1;
        }
        EntryPlace place = entries_[std::size_t(index)];
        if (!directories_[std::size_t(place.directory)].fileData[place.file]) {
            PackFileReader file(fileName_);
            Load210(file, place.directory, place.file);
        }
        return index;
    }
    return -1;
}

const std::uint8_t* ResourcePack::GetEntryData(std::int32_t index) {
    if (!IsMounted() || count_ == 0 || index < 0 || index >= count_) {
        return nullptr;
    }
    if (version_ == 103) {
        if (!data_[std::size_t(index)]) {
            PackFileReader file(fileName_);
            Read103(file, index, false);
        }
        return data_[std::size_t(index)].get();
    }
    EntryPlace place = entries_[std::size_t(index)];
    return directories_[std::size_t(place.directory)].fileData[place.file].get();
}

String ResourcePack::GetEntryName(std::int32_t index) const {
    if (!IsMounted() || index < 0 || index >= count_ || !names_[std::size_t(index)]) {
        return String();
    }
    return String(names_[std::size_t(index)]->c_str());
}

std::int32_t ResourcePack::GetEntrySize(std::int32_t index) const {
    if (!IsMounted() || index < 0 || index >= count_) {
        return 0;
    }
    return sizes_[std::size_t(index)];
}

void ResourcePack::FreeEntryData(std::int32_t index) {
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
        data_[std::size_t(index)].reset();
        names_[std::size_t(index)].reset();
        sizes_[std::size_t(index)] = 0;
        return;
    }
    EntryPlace place = entries_[std::size_t(index)];
    directories_[std::size_t(place.directory)].fileData[place.file].reset();
}

bool ResourcePack::DescribeEntry(std::int32_t index, EntryInfo& info) const {
    if (!IsMounted() || index < 0 || index >= count_) {
        return false;
    }
    PackFileReader file(fileName_);
    if (version_ == 103) {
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
    EntryPlace place = entries_[std::size_t(index)];
    const PackDirectory* dir = &directories_[std::size_t(place.directory)];
    std::uint8_t header[kDataHeader];
    if (!file.ReadAt(dir->fileOffsets[place.file], header, sizeof header)) {
        return false;
    }
    info.decodedSize = Le32(header);
    info.storedSize = Le32(header + 4);
    info.method = header[8];
    info.path = dir->fileNames[place.file];
    for (int at = place.directory; directories_[std::size_t(at)].parent >= 0;) {
        const PackDirectory& parent = directories_[std::size_t(directories_[std::size_t(at)].parent)];
        for (std::size_t s = 0; s < parent.children.size(); ++s) {
            if (parent.children[s] == at) {
                info.path = parent.subdirNames[s] + "\\" + info.path;
                break;
            }
        }
        at = directories_[std::size_t(at)].parent;
    }
    return true;
}
