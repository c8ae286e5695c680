// Mounting a "2.10" pack of 100 entries, and finding and loading one entry in it.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/pack/pack_writer.h"
#include "engine/pack/resource_pack.h"

namespace {

// A pack of 100 entries (80 at the root, 20 in two directories) in a directory of its own,
// removed when the program ends.
class BenchPack {
public:
    // mkdtemp replaces the XXXXXX in place, hence the string's own buffer; without the directory
    // no benchmark can run, so the program aborts.
    BenchPack() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kxbench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        dir_ = pattern;
        PackSourceDirectory root;
        // Entry i holds 2000 + 10i copies of one letter and is packed with LZRW3-A when i is odd;
        // entry 99, for example, is 2990 bytes of 'v', stored compressed.
        auto file = [](int i) {
            std::string text(2000 + i * 10, char('a' + i % 26));
            return PackSourceFile{"ZV_entry" + std::to_string(i) + ".png",
                                  {text.begin(), text.end()},
                                  i % 2 ? kPackMethodLzrw3a : kPackMethodPlain};
        };
        for (int i = 0; i < 80; ++i) root.files.push_back(file(i));
        // dir0 holds entries 80 to 89 and dir1 entries 90 to 99, so the numbers run on across
        // directories.
        for (int d = 0; d < 2; ++d) {
            PackSourceDirectory sub{"dir" + std::to_string(d), {}, {}};
            for (int i = 0; i < 10; ++i) sub.files.push_back(file(80 + d * 10 + i));
            root.directories.push_back(sub);
        }
        std::vector<std::uint8_t> bytes;
        std::string error;
        if (!BuildPack210(root, bytes, error) || !WritePackFile(path(), bytes, error)) std::abort();
    }
    ~BenchPack() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string path() const { return (dir_ / "ZV.ZPK").string(); }

private:
    std::filesystem::path dir_;
};

// The pack is built on the first call and its destructor runs when the program ends.
const BenchPack& Pack() {
    static BenchPack pack;
    return pack;
}

void BM_Mount210With100Entries(benchmark::State& state) {
    String name = Pack().path().c_str();
    for (auto _ : state) {
        ResourcePack pack;
        pack.Open(name);
        // The count includes the 20 entries in the two directories, so 100 shows the whole tree
        // was read.
        if (pack.Count() != 100) state.SkipWithError("mount failed");
        benchmark::DoNotOptimize(pack.Count());
    }
}

void BM_FindAndLoadOneEntry(benchmark::State& state) {
    ResourcePack pack;
    pack.Open(Pack().path().c_str());
    // The pack is opened once outside the loop, so only lookup, load and release are timed; a
    // backslash joins directory and file name, and 99 is the index expected for the last entry.
    String name = "dir1\\ZV_entry99.png";
    for (auto _ : state) {
        std::int32_t i = pack.FindEntry(name);
        if (i != 99 || !pack.GetEntryData(i)) state.SkipWithError("lookup failed");
        pack.FreeEntryData(i);
    }
}

BENCHMARK(BM_Mount210With100Entries)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindAndLoadOneEntry)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
