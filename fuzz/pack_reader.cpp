// The pack reader on arbitrary files of both versions: mount, describe, load, look up
// and free every entry.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/pack/resource_pack.h"
#include "platform/os/temp_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    // One file per process in the private temporary directory, removed at exit.
    static const std::string path = os::CreateUniqueTempFile();
    if (path.empty()) {
        std::abort();
    }
    // The first byte picks the signature so that the fuzzer spends its time past it.
    const char* signature = (data[0] & 3) == 0 ? "VPAK1.03" : (data[0] & 3) == 1 ? "VPAK2.10" : "";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(signature, 1, std::strlen(signature), f);
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);

    ResourcePack pack;
    pack.Open(path.c_str());
    if (!pack.IsMounted()) {
        return 0;
    }
    volatile unsigned sum = 0;
    auto touch = [&](std::int32_t i) {
        const std::uint8_t* bytes = pack.GetEntryData(i);
        if (bytes) {
            // Every byte the reported size promises must be there.
            for (std::int32_t k = 0; k < pack.GetEntrySize(i); ++k) sum += bytes[k];
        }
        std::string name = pack.GetEntryName(i).Text();
        sum += unsigned(name.size());
    };
    pack.LoadEntry(AllEntries);
    std::int32_t count = pack.Count();
    for (std::int32_t i = 0; i < count && i < 16; ++i) {
        ResourcePack::EntryInfo info;
        pack.DescribeEntry(i, info);
        touch(i);
        std::string name = pack.GetEntryName(i).Text();
        if (!name.empty()) {
            std::int32_t found = pack.FindEntry(name.c_str());
            if (found >= 0) touch(found);
        }
        pack.FreeEntryData(i);
        touch(i);
    }
    pack.FindEntry("a\\b\\c");
    pack.FindEntry("\\\\");
    pack.LoadEntry(count);
    pack.FreeEntryData(AllEntries);
    return 0;
}
