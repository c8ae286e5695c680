/*
 * Helpers for the pack tests. They turn strings into byte vectors and source entries, and build
 * 1.03 and 2.10 packs in memory through the pack writer, throwing std::runtime_error with the
 * writer's message on failure. They also save bytes to disk, patch little-endian words so a test
 * can damage a pack, and read an entry back as text.
 */
#pragma once
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/pack/pack_writer.h"
#include "engine/pack/resource_pack.h"

namespace packtest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline PackSourceFile File(const std::string& name, const std::string& content, int method = kPackMethodPlain) {
    return PackSourceFile{name, Text(content), method};
}

inline void Save(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline Bytes Pack103(const std::vector<PackSourceFile>& files) {
    Bytes pack;
    std::string error;
    if (!BuildPack103(files, pack, error)) throw std::runtime_error(error);
    return pack;
}

inline Bytes Pack210(const PackSourceDirectory& root) {
    Bytes pack;
    std::string error;
    if (!BuildPack210(root, pack, error)) throw std::runtime_error(error);
    return pack;
}

// Writes v low byte first into b[at] through b[at + 3]; nothing checks that those four bytes
// exist, so the caller must stay inside the vector.
inline void SetLe32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

inline std::uint32_t Le32(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

inline std::string DataOf(ResourcePack& pack, std::int32_t index) {
    const std::uint8_t* data = pack.GetEntryData(index);
    if (!data) return "<none>";
    return std::string(reinterpret_cast<const char*>(data), std::size_t(pack.GetEntrySize(index)));
}

}  // namespace packtest
