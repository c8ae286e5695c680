/*
 * Drives the kxpack command-line tool through the shell, as a user would, and checks its exit
 * codes, output and written files. The Kxpack fixture runs each command with standard output and
 * error redirected into files in one temporary directory, while inputs, packs and extracted trees
 * live in a second. Inputs come from Spit with Text or Noise, or from BuildPack103 and
 * BuildPack210 when a test needs a pack the tool itself would refuse to write. The tests cover the
 * create, list, verify and extract round trip, method and version choices, refusals, path escapes
 * on extraction and corrupt data.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/pack/pack_writer.h"
#include "engine/pack/resource_pack.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct Result {
    // Stays -1 when the shell did not exit normally, for example when it was killed by a signal.
    int code = -1;
    std::string out, err;
};

// A file that cannot be opened reads as an empty string.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Spit(const fs::path& path, const std::string& bytes) {
    // Parent directories are created first so nested inputs such as assets/sounds/deep/x.txt can
    // be written directly.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Quote(const std::string& arg) {
    std::string q = "'";
    // POSIX single-quoting: an embedded quote closes the string, adds an escaped quote and reopens
    // it, so it's becomes 'it'\''s'.
    for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class Kxpack : public testing::Test {
protected:
    Result Run(const std::vector<std::string>& args) {
        std::string command = Quote(std::string(KX_BIN_DIR) + "/kxpack");
        for (const auto& a : args) command += " " + Quote(a);
        // The out and err files are overwritten on each run, so a Result holds only that run's
        // output.
        command += " >" + Quote(io.file("out")) + " 2>" + Quote(io.file("err"));
        int status = std::system(command.c_str());
        Result r;
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = Slurp(io.file("out"));
        r.err = Slurp(io.file("err"));
        return r;
    }
    // A failure is exit code 1 and exactly one line on standard error.
    void ExpectFailure(const Result& r, const std::string& mention) {
        EXPECT_EQ(r.code, 1);
        // Counting newlines requires the message to be a single line that ends with a newline.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(mention), std::string::npos) << r.err;
    }
    std::string Path(const std::string& name) { return work.file(name); }

    kxtest::TempDir io;
    // Kept apart from io so the captured out and err files never land among packed inputs or
    // extracted trees.
    kxtest::TempDir work;
};

std::string Text(std::size_t n) {
    std::string s;
    while (s.size() < n) s += "Wave cleared. Bonus mothership! ";
    return s.substr(0, n);
}

std::string Noise(std::size_t n) {
    // The fixed seed makes every Noise(n) call return the same bytes; truncating each 32-bit draw
    // to a char keeps the data incompressible.
    std::mt19937 rng(3);
    std::string s(n, '\0');
    for (auto& c : s) c = char(rng());
    return s;
}

TEST_F(Kxpack, CreateListVerifyExtractRoundTrip) {
    // assets/: b.txt, a.bin, sounds/{shot.wav, deep/x.txt}, music/tune.mp3 ; plus extra.txt
    Spit(Path("assets/b.txt"), Text(3000));
    Spit(Path("assets/a.bin"), Noise(500));
    Spit(Path("assets/sounds/shot.wav"), Text(2000));
    Spit(Path("assets/sounds/deep/x.txt"), "tiny");
    Spit(Path("assets/music/tune.mp3"), Text(900));
    Spit(Path("extra.txt"), Text(1000));
    std::string pack = Path("out.zpk");

    // The gzip: prefix forces a method for that one file; the directory contributes its contents,
    // without the assets/ prefix.
    Result create = Run({"create", pack, "gzip:" + Path("extra.txt"), Path("assets")});
    ASSERT_EQ(create.code, 0) << create.err;

    Result list = Run({"list", pack});
    ASSERT_EQ(list.code, 0) << list.err;
    std::istringstream lines(list.out);
    struct Row {
        int index;
        unsigned decoded, stored;
        std::string method, path;
    };
    std::vector<Row> rows;
    // Reading stops at the first line that does not parse as five fields.
    for (Row r; lines >> r.index >> r.decoded >> r.stored >> r.method >> r.path;) rows.push_back(r);
    ASSERT_EQ(rows.size(), 6u) << list.out;
    // Root files in the order given (directory contents in name order), then directories
    // in name order, each subtree depth first.
    const char* paths[] = {"extra.txt", "a.bin", "b.txt", "music\\tune.mp3", "sounds\\shot.wav", "sounds\\deep\\x.txt"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(rows[std::size_t(i)].index, i);
        EXPECT_EQ(rows[std::size_t(i)].path, paths[i]);
    }
    EXPECT_EQ(rows[0].method, "gzip");
    EXPECT_EQ(rows[1].method, "plain") << "noise does not compress";
    // The stored size equals the input size, so noise is stored as-is.
    EXPECT_EQ(rows[1].stored, 500u);
    EXPECT_NE(rows[2].method, "plain");
    EXPECT_LT(rows[2].stored, rows[2].decoded);
    // The 4-byte x.txt is also expected to be stored plain.
    EXPECT_EQ(rows[5].method, "plain");

    Result verify = Run({"verify", pack});
    EXPECT_EQ(verify.code, 0) << verify.err;
    EXPECT_EQ(verify.out, "ok 6 entries\n");

    std::string into = Path("unpacked");
    Result extract = Run({"extract", pack, "-C", into});
    ASSERT_EQ(extract.code, 0) << extract.err;
    // Extraction rebuilds pack subdirectories as real directories under -C.
    EXPECT_EQ(Slurp(into + "/extra.txt"), Text(1000));
    EXPECT_EQ(Slurp(into + "/a.bin"), Noise(500));
    EXPECT_EQ(Slurp(into + "/sounds/deep/x.txt"), "tiny");
    EXPECT_EQ(Slurp(into + "/music/tune.mp3"), Text(900));

    std::string some = Path("some");
    // Requested names match regardless of case and ignore a leading backslash; each file still
    // lands at its own pack path.
    Result named = Run({"extract", pack, "-C", some, "SOUNDS\\Shot.WAV", "\\b.txt"});
    ASSERT_EQ(named.code, 0) << named.err;
    EXPECT_EQ(Slurp(some + "/sounds/shot.wav"), Text(2000));
    EXPECT_EQ(Slurp(some + "/b.txt"), Text(3000));
    EXPECT_FALSE(fs::exists(some + "/a.bin"));
    // A name that matches no entry fails, and the error names it.
    ExpectFailure(Run({"extract", pack, "-C", some, "nothing.txt"}), "nothing.txt");
}

TEST_F(Kxpack, MethodsAndVersionsAsAsked) {
    Spit(Path("t.txt"), Text(4000));
    Spit(Path("n.bin"), Noise(300));
    struct Case {
        std::vector<std::string> options;
        const char* version;
        std::string text, noise;
    };
    // Each row gives the options, the header version and the expected methods for t.txt and n.bin;
    // version 2.10 is the default.
    Case cases[] = {
        {{"-v", "1.03"}, "1.03", "lzrw3a", "plain"},
        {{"-m", "lzrw3a"}, "2.10", "lzrw3a", "lzrw3a"},
        {{"-m", "plain", "-v", "1.03"}, "1.03", "plain", "plain"},
        {{"-m", "gzip"}, "2.10", "gzip", "gzip"},
        {{"-m", "plain"}, "2.10", "lzrw3a", "plain"},  // with lzrw3a:t.txt below
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"create"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        // The last case, found by its address, also prefixes t.txt with lzrw3a: to show a per-file
        // method wins over -m plain.
        bool override = &c == &cases[4];
        args.insert(args.end(), {Path("p.zpk"), (override ? "lzrw3a:" : "") + Path("t.txt"), Path("n.bin")});
        Result create = Run(args);
        ASSERT_EQ(create.code, 0) << create.err;
        // The first 8 bytes of the file are VPAK followed by the version text.
        EXPECT_EQ(Slurp(Path("p.zpk")).substr(0, 8), std::string("VPAK") + c.version);
        Result list = Run({"list", Path("p.zpk")});
        std::istringstream lines(list.out);
        std::string index, decoded, stored, textMethod, noiseMethod, path;
        lines >> index >> decoded >> stored >> textMethod >> path;
        EXPECT_EQ(decoded, "4000");
        EXPECT_EQ(path, "t.txt");
        lines >> index >> decoded >> stored >> noiseMethod >> path;
        EXPECT_EQ(textMethod, c.text) << list.out;
        EXPECT_EQ(noiseMethod, c.noise) << list.out;
        EXPECT_EQ(Run({"verify", Path("p.zpk")}).out, "ok 2 entries\n");
    }
}

TEST_F(Kxpack, RefusesWhatItCannotDo) {
    // Each create fails: 1.03 takes no directories and no gzip, 1.04 is unknown, f.txt and
    // dup/f.txt collide at the root, and absent does not exist.
    Spit(Path("dir/sub/x.txt"), "x");
    Spit(Path("f.txt"), "f");
    Spit(Path("dup/f.txt"), "again");
    Spit(Path("junk.zpk"), "not a pack");
    ExpectFailure(Run({"create", "-v", "1.03", Path("p.zpk"), Path("dir")}), "1.03");
    ExpectFailure(Run({"create", "-v", "1.03", Path("p.zpk"), "gzip:" + Path("f.txt")}), "gzip");
    ExpectFailure(Run({"create", "-v", "1.04", Path("p.zpk"), Path("f.txt")}), "1.04");
    ExpectFailure(Run({"create", Path("p.zpk"), Path("f.txt"), Path("dup")}), "f.txt");
    ExpectFailure(Run({"create", Path("p.zpk"), Path("absent")}), "absent");
    // Checked after every refused create, so none of them left a partial pack behind.
    EXPECT_FALSE(fs::exists(Path("p.zpk"))) << "a refused create writes nothing";
    ExpectFailure(Run({"list", Path("junk.zpk")}), "junk.zpk");
    ExpectFailure(Run({"verify", Path("absent.zpk")}), "absent.zpk");
    ExpectFailure(Run({"frobnicate"}), "frobnicate");
    Result help = Run({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("METHOD:PATH"), std::string::npos);
}

TEST_F(Kxpack, ExtractRefusesNamesThatLeaveTheDirectory) {
    // Every entry holds the single byte x, stored plain.
    auto file = [](const std::string& name) { return PackSourceFile{name, {'x'}, kPackMethodPlain}; };
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> packs;
    for (const char* name :
         {"..\\evil.txt", "\\abs.txt", "C:evil.txt", "a\\..\\..\\b.txt", "../slash.txt", "a\\\\b.txt", "."}) {
        std::vector<std::uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(BuildPack103({file("fine.txt"), file(name)}, bytes, error)) << error;
        packs.push_back({name, bytes});
    }
    std::vector<std::uint8_t> tree;
    std::string error;
    // In a 2.10 pack the escape comes from a subdirectory named .. rather than from a file name.
    PackSourceDirectory up{"..", {file("evil.txt")}, {}};
    ASSERT_TRUE(BuildPack210({"", {file("fine.txt")}, {up}}, tree, error)) << error;
    packs.push_back({"..\\evil.txt in 2.10", tree});

    std::string into = Path("target/inside");
    for (const auto& [name, bytes] : packs) {
        Spit(Path("hostile.zpk"), std::string(bytes.begin(), bytes.end()));
        ExpectFailure(Run({"extract", Path("hostile.zpk"), "-C", into}), "refusing");
        EXPECT_FALSE(fs::exists(into + "/fine.txt")) << name << ": nothing is written";
    }
    // The whole pack is checked before anything is written, including the -C directory itself.
    EXPECT_FALSE(fs::exists(Path("target"))) << "not even the directory is made";
    EXPECT_FALSE(fs::exists(Path("evil.txt")));
    EXPECT_FALSE(fs::exists(Path("target/evil.txt")));
}

TEST_F(Kxpack, VerifyNamesTheFirstBadEntry) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    std::string t = Text(2000);
    PackSourceDirectory root{
        "",
        {{"good.txt", {t.begin(), t.end()}, kPackMethodLzrw3a}, {"bad.txt", {t.begin(), t.end()}, kPackMethodLzrw3a}},
        {}};
    ASSERT_TRUE(BuildPack210(root, bytes, error)) << error;
    // The second data record is the last one; raise its decoded size by one.
    std::string pack = Path("bad.zpk");
    Spit(pack, std::string(bytes.begin(), bytes.end()));
    ResourcePack reader;
    // The reader is used only to learn the stored size of entry 1.
    reader.Open(pack.c_str());
    ResourcePack::EntryInfo info;
    ASSERT_TRUE(reader.DescribeEntry(1, info));
    // The last entry's stored bytes end the file, so its record begins storedSize plus 9 bytes
    // from the end, and the byte there is raised.
    std::size_t record = bytes.size() - info.storedSize - 9;
    // A byte of 255 wraps to 0, which still differs from the real value.
    bytes[record] = std::uint8_t(bytes[record] + 1);
    Spit(pack, std::string(bytes.begin(), bytes.end()));
    Result verify = Run({"verify", pack});
    ExpectFailure(verify, "bad.txt");
    EXPECT_NE(verify.err.find("1"), std::string::npos);
}

}  // namespace
