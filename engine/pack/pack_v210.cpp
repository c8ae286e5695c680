// Pack version "2.10": a directory tree of 264-byte records (260-byte name, data offset)
// read whole at mount time; each entry's data record holds both sizes and the method.
#include "engine/pack/resource_pack.h"

#include "engine/pack/gzip_files.h"
#include "engine/pack/lzrw3a.h"
#include "engine/pack/pack_file_reader.h"

// Reads the whole directory tree at mount time. The count is at byte 16 of the 20-byte header, and
// nodes start at byte 20, depth first. Each node becomes one PackDirectory, and its files take the
// next entry indexes in order. Entry numbers therefore follow depth-first order, with a node's own
// files numbered before its subdirectories' files. Any damage sets openError_ and fails the mount.
bool ResourcePack::Mount210(PackFileReader& file) {
    uint8_t header[20];
    if (!file.ReadAt(0, header, sizeof header)) {
        openError_ = "header cut short";
        return false;
    }
    int32_t count = int32_t(Le32(header + 16));
    // This is a cheap bound on count against the file size, checked before any node is read.
    if (count < 0 || !file.Holds(20, kRecord210 * uint64_t(count))) {
        openError_ = "file count larger than the directory can hold";
        return false;
    }
    count_ = count;
    entries_.resize(size_t(count));
    names_.resize(size_t(count));
    sizes_.assign(size_t(count), 0);

    // position is the read cursor through the directory block, and next is the next entry index to
    // assign; readNode shares and advances both.
    uint64_t position = 20;
    int32_t next = 0;
    // Reused across nodes to hold one node's records.
    std::vector<uint8_t> records;

    // Reads the node at `position` as a child of `parent`; -1 when it is damaged.
    auto readNode = [&](int parent) -> int {
        uint8_t node[kNodeHeader];
        if (!file.ReadAt(position, node, sizeof node)) {
            openError_ = "directory cut short";
            return -1;
        }
        position += kNodeHeader;
        // The node header holds a word at 0 (kept as nodeWord), the subdirectory count at 4 and
        // the file count at 8.
        uint32_t subdirs = Le32(node + 4);
        uint32_t files = Le32(node + 8);
        // The counts are summed and multiplied in 64 bits, so the byte count cannot wrap.
        uint64_t recordBytes = (uint64_t(subdirs) + files) * kRecord210;
        // Every child node needs at least its own header after the records.
        if (!file.Holds(position, recordBytes + uint64_t(subdirs) * kNodeHeader)) {
            openError_ = "directory cut short";
            return -1;
        }
        // Bounds the file count by the entries not yet assigned, so indexes into entries_ and
        // names_ stay below count. For example, count 5 with 3 already assigned allows at most 2
        // more.
        if (files > uint32_t(count - next)) {
            openError_ = "directory holds more files than the header says";
            return -1;
        }
        records.resize(size_t(recordBytes));
        if (!file.ReadAt(position, records.data(), records.size())) {
            openError_ = "directory cut short";
            return -1;
        }
        position += recordBytes;

        // The index is taken before emplace_back. dir refers into directories_ and stays valid
        // only until the next readNode call grows the vector.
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
        const uint8_t* record = records.data();
        // Subdirectory records come first, then file records, the same order PutNode writes.
        for (uint32_t s = 0; s < subdirs; ++s, record += kRecord210) {
            dir.subdirNames.push_back(NameInField(record, kName210));
            dir.subdirWords.push_back(Le32(record + kName210));
        }
        dir.fileNames.reserve(files);
        dir.fileOffsets.reserve(files);
        dir.fileData.resize(files);
        for (uint32_t f = 0; f < files; ++f, record += kRecord210) {
            uint32_t offset = Le32(record + kName210);
            dir.fileNames.push_back(NameInField(record, kName210));
            dir.fileOffsets.push_back(offset);
            // entries_ maps the global index back to the directory and the position within it.
            entries_[size_t(next)] = {index, f};
            names_[size_t(next)] = dir.fileNames.back();
            // A data record beyond the end leaves the entry with size 0; it never loads.
            uint8_t word[4];
            // Reads the first word of the data record, the decoded size, so sizes are published
            // before any data is loaded.
            if (file.ReadAt(offset, word, 4)) {
                sizes_[size_t(next)] = SizeField(Le32(word));
            }
            ++next;
        }
        // A parent's children are appended in the order their nodes are read, which is the order
        // of its subdirectory records.
        if (parent >= 0) {
            directories_[size_t(parent)].children.push_back(index);
        }
        return index;
    };

    if (readNode(-1) < 0) {
        return false;
    }
    // Depth first without recursion: a hostile pack may nest directories very deeply.
    struct Pending {
        int directory;
        uint32_t nextChild;
    };
    // Each frame holds a directory and how many of its subdirectories have been read; the root is
    // directory 0. Nodes are consumed in file order, so the file must place each node before its
    // subtrees, depth first.
    std::vector<Pending> stack{{0, 0}};
    while (!stack.empty()) {
        Pending& top = stack.back();
        if (top.nextChild >= directories_[size_t(top.directory)].subdirCount) {
            stack.pop_back();
            continue;
        }
        // top refers into stack, so it is updated before push_back can reallocate the vector.
        ++top.nextChild;
        int child = readNode(top.directory);
        if (child < 0) {
            return false;
        }
        stack.push_back({child, 0});
    }
    // Every declared entry must be placed; otherwise some entries_ slots would stay unassigned.
    if (next != count) {
        openError_ = "directory holds fewer files than the header says";
        return false;
    }
    return true;
}

// Loads one file's data into dir.fileData[position]. The data header holds the decoded size at 0,
// the stored size at 4 and a method byte at 8. On false the slot is left unchanged.
bool ResourcePack::Load210(PackFileReader& file, int directory, uint32_t position) {
    PackDirectory& dir = directories_[size_t(directory)];
    uint64_t offset = dir.fileOffsets[position];
    uint8_t header[kDataHeader];
    if (!file.ReadAt(offset, header, sizeof header)) {
        return false;
    }
    uint32_t decodedSize = Le32(header);
    uint32_t storedSize = Le32(header + 4);
    int method = header[8];
    // sizes_ is indexed by firstEntry + position. A value of 0 means no size was published, or it
    // was cleared, and skips the match check.
    int32_t known = sizes_[size_t(dir.firstEntry) + position];
    // The size handed out with the data must never exceed the data.
    if (decodedSize > kMaxEntrySize || (known != 0 && uint32_t(known) != decodedSize) ||
        !file.Holds(offset + kDataHeader, storedSize)) {
        return false;
    }
    // Before any buffer is made, the method must agree with the sizes. Plain needs equal sizes;
    // LZRW3-A and gzip bound the decoded size by what the stored bytes can expand to.
    bool plausible = (method == kPackMethodPlain && storedSize == decodedSize) ||
                     (method == kPackMethodLzrw3a && decodedSize <= Lzrw3aDecodedLimit(storedSize)) ||
                     (method == kPackMethodGzip && decodedSize <= storedSize * kGzipMaxRatio);
    if (!plausible) {
        return false;
    }
    auto stored = NewBuffer(storedSize);
    if (!stored || !file.ReadAt(offset + kDataHeader, stored.get(), storedSize)) {
        return false;
    }
    std::unique_ptr<uint8_t[]> data;
    if (method == kPackMethodPlain) {
        // Plain data is used as read; the buffer is moved, not copied.
        data = std::move(stored);
    } else if (method == kPackMethodLzrw3a) {
        data = DecodeLzrw3a(stored.get(), storedSize, decodedSize);
    } else {
        size_t produced = 0;
        data = GunzipMemory(stored.get(), storedSize, produced, decodedSize);
        // A gzip stream that yields any length other than decodedSize is discarded.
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

int ResourcePack::FindFile210(const std::string& path, uint32_t& position) const {
    std::string name = path;
    if (!name.empty() && name.front() == '\\') {
        name.erase(0, 1);
    }
    if (!name.empty() && name.back() == '\\') {
        name.pop_back();
    }
    int dir = 0;
    size_t start = 0;
    for (size_t slash = name.find('\\'); slash != std::string::npos; slash = name.find('\\', start)) {
        std::string part = name.substr(start, slash - start);
        const PackDirectory& current = directories_[size_t(dir)];
        int found = -1;
        // The match relies on children[s] being the node for subdirNames[s]; names are compared
        // with SameName.
        for (size_t s = 0; s < current.children.size(); ++s) {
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
    const PackDirectory& current = directories_[size_t(dir)];
    for (uint32_t f = 0; f < current.fileNames.size(); ++f) {
        if (SameName(current.fileNames[f], last)) {
            position = f;
            return dir;
        }
    }
    return -1;
}

// Data is read only on the first find; an entry already in memory is not re-read. The entry index
// is returned even when loading fails, so callers check GetEntryData.
int32_t ResourcePack::Find210(const std::string& path) {
    uint32_t position = 0;
    int dir = FindFile210(path, position);
    if (dir < 0) {
        return -1;
    }
    if (!directories_[size_t(dir)].fileData[position]) {
        PackFileReader file(fileName_);
        Load210(file, dir, position);
    }
    return directories_[size_t(dir)].firstEntry + int32_t(position);
}

// AllEntries loads every file not yet in memory, directory by directory, through one shared
// reader, and ignores failures.
int32_t ResourcePack::LoadEntry210(int32_t index) {
    if (index == AllEntries) {
        PackFileReader file(fileName_);
        for (size_t d = 0; d < directories_.size(); ++d) {
            for (uint32_t f = 0; f < directories_[d].fileCount; ++f) {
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
    EntryPlace place = entries_[size_t(index)];
    if (!directories_[size_t(place.directory)].fileData[place.file]) {
        PackFileReader file(fileName_);
        Load210(file, place.directory, place.file);
    }
    return index;
}

// Reads the data header for the sizes and method, then builds the path by prefixing each
// ancestor's subdirectory name up to the root, whose own name is not included. A file b inside the
// root's subdirectory a becomes a\b.
bool ResourcePack::Describe210(PackFileReader& file, int32_t index, EntryInfo& info) const {
    EntryPlace place = entries_[size_t(index)];
    const PackDirectory* dir = &directories_[size_t(place.directory)];
    uint8_t header[kDataHeader];
    if (!file.ReadAt(dir->fileOffsets[place.file], header, sizeof header)) {
        return false;
    }
    info.decodedSize = Le32(header);
    info.storedSize = Le32(header + 4);
    info.method = header[8];
    info.path = dir->fileNames[place.file];
    for (int at = place.directory; directories_[size_t(at)].parent >= 0;) {
        const PackDirectory& parent = directories_[size_t(directories_[size_t(at)].parent)];
        for (size_t s = 0; s < parent.children.size(); ++s) {
            if (parent.children[s] == at) {
                info.path = parent.subdirNames[s] + "\\" + info.path;
                break;
            }
        }
        at = directories_[size_t(at)].parent;
    }
    return true;
}
