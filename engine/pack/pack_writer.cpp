/*
 * Builds VPAK packs in memory in either layout and writes them to disk. EncodePackEntry turns one
 * file's bytes into stored bytes plus a method. BuildPack103 and BuildPack210 call it for each
 * file while laying out headers and records, and patch each zeroed offset slot once its record's
 * position is known. WritePackFile then writes the finished buffer through a temporary file and a
 * rename. Name checks, size limits and encoding failures each stop a build with a one-line reason.
 */
#include "engine/pack/pack_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/pack/gzip_files.h"
#include "engine/pack/lzrw3a.h"
#include "engine/pack/resource_pack.h"
#include "platform/bytes.h"

namespace {

// Name field widths and the 2.10 record size. A name must be shorter than its field, so at least
// one zero byte follows it.
constexpr size_t kName103 = 48;
constexpr size_t kName210 = 260;
constexpr size_t kRecord210 = 264;
// Offsets are stored as 32-bit words, so no record may start past this value.
constexpr uint64_t kMaxOffset = 0xFFFFFFFFu;

using bytes::PutLe32;
using bytes::SetLe32;

// Appends a zero-filled field of width bytes and copies the name into its start. Callers run
// CheckName first, so the name always fits with room for a zero byte.
void PutName(std::vector<uint8_t>& out, const std::string& name, size_t width) {
    size_t at = out.size();
    out.resize(at + width, 0);
    std::memcpy(out.data() + at, name.data(), name.size());
}

// Requires a nonempty name shorter than width. It may hold no NUL, which would end the name early
// when read, and no backslash unless allowBackslash is set, since 2.10 uses backslash as its path
// separator. With width 48 the longest name is 47 characters.
bool CheckName(const std::string& name, size_t width, bool allowBackslash, std::string& error) {
    if (name.empty()) {
        error = "empty entry name";
        return false;
    }
    if (name.size() >= width) {
        error = "name longer than " + std::to_string(width - 1) + " characters: " + name;
        return false;
    }
    if (name.find('\0') != std::string::npos || (!allowBackslash && name.find('\\') != std::string::npos)) {
        error = "name holds a character a pack name cannot: " + name;
        return false;
    }
    return true;
}

// Gives the compressor bytes.size() + kCompressOverrun bytes of room, then trims the output to
// what was produced.
bool Lzrw3aEncode(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& out) {
    std::vector<uint8_t> work(kCompressWorkAreaSize);
    out.resize(bytes.size() + kCompressOverrun);
    size_t produced = 0;
    if (!CompressBlock(kCompressAction, work.data(), bytes.data(), bytes.size(), out.data(), out.size(), produced)) {
        return false;
    }
    out.resize(produced);
    return true;
}

bool GzipEncode(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& out) {
    size_t produced = 0;
    auto packed = GzipMemory(bytes.data(), bytes.size(), produced);
    if (!packed) {
        return false;
    }
    out.assign(packed.get(), packed.get() + produced);
    return true;
}

}  // namespace

// An explicit method is used as asked, even when its output is larger than the input; only auto
// compares methods. Inputs above 0x7FFFFFFF bytes are rejected so every size fits a signed 32-bit
// field.
bool EncodePackEntry(const std::vector<uint8_t>& bytes, int method, int version, std::vector<uint8_t>& stored,
                     int& chosenMethod, std::string& error) {
    if (bytes.size() > 0x7FFFFFFF) {
        error = "entry larger than 2 GiB";
        return false;
    }
    if (method == kPackMethodGzip && version == 103) {
        error = "version 1.03 has no gzip entries";
        return false;
    }
    if (method == kPackMethodPlain) {
        stored = bytes;
        chosenMethod = kPackMethodPlain;
        return true;
    }
    if (method == kPackMethodLzrw3a || method == kPackMethodGzip) {
        bool ok = method == kPackMethodLzrw3a ? Lzrw3aEncode(bytes, stored) : GzipEncode(bytes, stored);
        if (!ok) {
            error = method == kPackMethodLzrw3a ? "LZRW3-A compression failed" : "gzip compression failed";
            return false;
        }
        chosenMethod = method;
        return true;
    }
    if (method != kPackMethodAuto) {
        error = "unknown storage method";
        return false;
    }
    // Auto always runs LZRW3-A, and also gzip except for 1.03. LZRW3-A wins ties, and plain is
    // used unless the winner is smaller than the input. Example: 1000 input bytes with LZRW3-A at
    // 700 and gzip at 650 picks gzip; if both came to 1000 or more, plain is used.
    std::vector<uint8_t> lz, gz;
    if (!Lzrw3aEncode(bytes, lz)) {
        error = "LZRW3-A compression failed";
        return false;
    }
    if (version != 103 && !GzipEncode(bytes, gz)) {
        error = "gzip compression failed";
        return false;
    }
    bool gzipWins = version != 103 && gz.size() < lz.size();
    size_t best = gzipWins ? gz.size() : lz.size();
    if (best >= bytes.size()) {
        stored = bytes;
        chosenMethod = kPackMethodPlain;
    } else if (gzipWins) {
        stored = std::move(gz);
        chosenMethod = kPackMethodGzip;
    } else {
        stored = std::move(lz);
        chosenMethod = kPackMethodLzrw3a;
    }
    return true;
}

// Layout: 8-byte signature, 4-byte count, count zero-filled offset words, then for each file a
// record (48-byte name, stored size, decoded size, method word) followed by its stored bytes. Each
// offset slot is set once its record's start is known. Two files put the table at 12 and the first
// record at 20.
bool BuildPack103(const std::vector<PackSourceFile>& files, std::vector<uint8_t>& pack, std::string& error) {
    pack.clear();
    if (files.size() > 0x7FFFFFFF) {
        error = "too many entries";
        return false;
    }
    pack.insert(pack.end(), {'V', 'P', 'A', 'K', '1', '.', '0', '3'});
    PutLe32(pack, uint32_t(files.size()));
    size_t table = pack.size();
    pack.resize(table + 4 * files.size(), 0);
    for (size_t i = 0; i < files.size(); ++i) {
        const PackSourceFile& file = files[i];
        if (!CheckName(file.name, kName103, true, error)) {
            return false;
        }
        std::vector<uint8_t> stored;
        int method = 0;
        if (!EncodePackEntry(file.bytes, file.method, 103, stored, method, error)) {
            error += ": " + file.name;
            return false;
        }
        // Checked before the offset is written, because the record starts at the current end of
        // the buffer.
        if (pack.size() > kMaxOffset) {
            error = "pack larger than 4 GiB";
            return false;
        }
        SetLe32(pack, table + 4 * i, uint32_t(pack.size()));
        PutName(pack, file.name, kName103);
        PutLe32(pack, uint32_t(stored.size()));
        PutLe32(pack, uint32_t(file.bytes.size()));
        pack.insert(pack.end(), {uint8_t(method), 0, 0, 0});
        pack.insert(pack.end(), stored.begin(), stored.end());
    }
    return true;
}

namespace {

// The result of the first pass: directories in the depth-first order Mount210 uses to number
// entries, the directory block size used for reserve, and the file count written to the header.
struct Layout210 {
    std::vector<const PackSourceDirectory*> order;  // depth first, as the reader numbers
    size_t directoryBytes = 0;
    size_t fileCount = 0;
};

// Validates every name and records directories recursively, each parent before its children. 12
// bytes is the three-word node header. The recursion depth follows the depth of the source tree.
bool Lay(const PackSourceDirectory& dir, Layout210& layout, std::string& error) {
    layout.order.push_back(&dir);
    layout.directoryBytes += 12 + kRecord210 * (dir.files.size() + dir.directories.size());
    layout.fileCount += dir.files.size();
    for (const PackSourceFile& file : dir.files) {
        if (!CheckName(file.name, kName210, false, error)) {
            return false;
        }
    }
    for (const PackSourceDirectory& child : dir.directories) {
        if (!CheckName(child.name, kName210, false, error) || !Lay(child, layout, error)) {
            return false;
        }
    }
    return true;
}

// Writes a node as Mount210 reads it: three header words (zero, subdirectory count, file count),
// then the subdirectory records with a zero word, then the file records. Each file's offset word
// is left at zero and its position pushed onto offsetSlots. Each subtree follows in turn, so slots
// come out in the same order as the files in Lay's order.
void PutNode(const PackSourceDirectory& dir, std::vector<uint8_t>& pack, std::vector<size_t>& offsetSlots) {
    PutLe32(pack, 0);
    PutLe32(pack, uint32_t(dir.directories.size()));
    PutLe32(pack, uint32_t(dir.files.size()));
    for (const PackSourceDirectory& child : dir.directories) {
        PutName(pack, child.name, kName210);
        PutLe32(pack, 0);
    }
    for (const PackSourceFile& file : dir.files) {
        PutName(pack, file.name, kName210);
        offsetSlots.push_back(pack.size());
        PutLe32(pack, 0);
    }
    for (const PackSourceDirectory& child : dir.directories) {
        PutNode(child, pack, offsetSlots);
    }
}

}  // namespace

bool BuildPack210(const PackSourceDirectory& root, std::vector<uint8_t>& pack, std::string& error) {
    pack.clear();
    Layout210 layout;
    if (!Lay(root, layout, error)) {
        return false;
    }
    if (layout.fileCount > 0x7FFFFFFF) {
        error = "too many entries";
        return false;
    }
    // The signature plus eight zero bytes makes 16 bytes, so the file count lands at byte 16,
    // where Mount210 reads it.
    pack.insert(pack.end(), {'V', 'P', 'A', 'K', '2', '.', '1', '0', 0, 0, 0, 0, 0, 0, 0, 0});
    PutLe32(pack, uint32_t(layout.fileCount));
    pack.reserve(20 + layout.directoryBytes);
    std::vector<size_t> offsetSlots;
    // The whole directory block is written before any data, so every data offset points past it.
    PutNode(root, pack, offsetSlots);
    // Data records follow the directory block, in entry order.
    size_t entry = 0;
    for (const PackSourceDirectory* dir : layout.order) {
        for (const PackSourceFile& file : dir->files) {
            std::vector<uint8_t> stored;
            int method = 0;
            if (!EncodePackEntry(file.bytes, file.method, 210, stored, method, error)) {
                error += ": " + file.name;
                return false;
            }
            if (pack.size() > kMaxOffset) {
                error = "pack larger than 4 GiB";
                return false;
            }
            // entry walks offsetSlots in the order PutNode recorded them. The record holds the
            // decoded size, the stored size, then one method byte, the order Load210 reads them
            // in.
            SetLe32(pack, offsetSlots[entry++], uint32_t(pack.size()));
            PutLe32(pack, uint32_t(file.bytes.size()));
            PutLe32(pack, uint32_t(stored.size()));
            pack.push_back(uint8_t(method));
            pack.insert(pack.end(), stored.begin(), stored.end());
        }
    }
    return true;
}

bool WritePackFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    std::string temp = path + ".part";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        error = "cannot create " + temp + ": " + std::strerror(errno);
        return false;
    }
    // An empty buffer skips fwrite but still produces an empty file. errno is saved right after
    // each failing step, because later calls may overwrite it.
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    int writeErrno = errno;
    // A close failure is counted only when the write succeeded, so the first error is the one
    // reported.
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        writeErrno = errno;
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        writeErrno = errno;
    }
    if (!ok) {
        error = "cannot write " + path + ": " + std::strerror(writeErrno);
        std::remove(temp.c_str());
    }
    return ok;
}
