/*
 * Opens the pack the build wrote beside the executables once, on first use, and hands tests copies
 * of its entries' bytes, so every test shares one mounted pack.
 */
#include "tests/tools/assetgen/pack_fixture.h"

namespace assetgen_test {

ResourcePack& BuiltPack() {
    // The pack is created on first call, never deleted, and Open's result is not checked here;
    // tests that care assert IsMounted.
    static ResourcePack* pack = [] {
        auto* p = new ResourcePack;
        p->Open(String(KX_BIN_DIR "/ZV.ZPK"));
        return p;
    }();
    return *pack;
}

std::vector<std::uint8_t> Entry(const std::string& name) {
    ResourcePack& pack = BuiltPack();
    int index = pack.FindEntry(String(name.c_str()));
    if (index < 0) return {};
    const std::uint8_t* data = pack.GetEntryData(index);
    std::vector<std::uint8_t> bytes;
    if (data) bytes.assign(data, data + pack.GetEntrySize(index));
    // The entry's buffer is released right after copying, so callers own only the vector.
    pack.FreeEntryData(index);
    return bytes;
}

}  // namespace assetgen_test
