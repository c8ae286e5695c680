// kxpack: makes and inspects VPAK resource packs.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/pack/pack_writer.h"
#include "engine/pack/resource_pack.h"
#include "platform/bytes.h"
#include "platform/os/files.h"

namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "usage:\n"
    "  kxpack create [-v 1.03|2.10] [-m plain|lzrw3a|gzip|auto] PACK [METHOD:]PATH...\n"
    "  kxpack list PACK\n"
    "  kxpack extract PACK [-C DIR] [NAME...]\n"
    "  kxpack verify PACK\n"
    "\n"
    "create   Makes PACK (default version 2.10, method auto). A file PATH is stored under its\n"
    "         base name; a directory PATH puts its files at the root and, in 2.10, its\n"
    "         subdirectories as pack directories (1.03 has no directories). Entries keep\n"
    "         the order given; a directory's files and subdirectories go in name order.\n"
    "         auto stores an entry plain unless LZRW3-A or gzip makes it smaller, and then\n"
    "         takes the smaller (gzip only in 2.10). A PATH written METHOD:PATH (METHOD one\n"
    "         of plain, lzrw3a, gzip, auto) uses that method for everything it adds, e.g.\n"
    "         plain:music.mp3 lzrw3a:sounds/; write ./plain:x for a file named \"plain:x\".\n"
    "list     One line per entry: index, decoded size, stored size, method, path.\n"
    "extract  Writes the entries (all, or those NAMEd; a NAME may be a path such as\n"
    "         sounds\\shot.wav) under DIR (default: the current directory).\n"
    "verify   Decodes every entry and checks its size; prints \"ok N entries\".\n";

// Carries a user-facing error message from Fail to main, which prints it after "kxpack: " and
// exits with 1.
struct Failure {
    std::string message;
};

[[noreturn]] void Fail(const std::string& message) { throw Failure{message}; }

// The whole file is read into memory; a failed read throws a Failure naming the path.
std::vector<std::uint8_t> ReadFile(const fs::path& path) {
    std::vector<std::uint8_t> bytes;
    if (!os::ReadWholeFile(path.string(), bytes)) {
        Fail("cannot read " + path.string());
    }
    return bytes;
}

// Entry names are compared case-insensitively for ASCII, so "Shot.wav" and "shot.wav" count as the
// same name.
bool SameName(const std::string& a, const std::string& b) { return bytes::EqualIgnoringAsciiCase(a, b); }

// -2 means the text is not a method name; Create tests for it both on the -m value and on a
// METHOD: prefix.
int ParseMethod(const std::string& text) {
    if (text == "plain") return kPackMethodPlain;
    if (text == "lzrw3a") return kPackMethodLzrw3a;
    if (text == "gzip") return kPackMethodGzip;
    if (text == "auto") return kPackMethodAuto;
    return -2;
}

// Names any other method value, auto included, as "unknown".
const char* MethodName(int method) {
    switch (method) {
    case kPackMethodPlain: return "plain";
    case kPackMethodLzrw3a: return "lzrw3a";
    case kPackMethodGzip: return "gzip";
    default: return "unknown";
    }
}

// Gathers files and directories into a PackSourceDirectory tree through Add calls, and then Build
// encodes that tree as a version 1.03 or 2.10 pack.
class PackBuilder {
public:
    PackBuilder(int version, const fs::path& output) : version_(version) {
        std::error_code ec;
        // weakly_canonical also resolves a pack that does not exist yet; on error output_ stays
        // empty and AddFile skips no file.
        output_ = fs::weakly_canonical(output, ec);
    }

    void Add(const fs::path& path, int method) {
        std::error_code ec;
        fs::file_status status = fs::status(path, ec);
        if (ec || !fs::exists(status)) {
            Fail("no such file or directory: " + path.string());
        }
        // A directory's contents go straight into the root, so "sounds/" adds sounds' files at the
        // root rather than under a "sounds" directory.
        if (fs::is_directory(status)) {
            AddDirectoryContents(path, method, root_);
        } else if (fs::is_regular_file(status)) {
            AddFile(path, method, root_);
        } else {
            Fail("not a file or directory: " + path.string());
        }
    }

    std::vector<std::uint8_t> Build() {
        std::vector<std::uint8_t> pack;
        std::string error;
        // Version 1.03 is built from the root's files alone; any other version builds the full
        // tree as 2.10.
        bool ok = version_ == 103 ? BuildPack103(root_.files, pack, error) : BuildPack210(root_, pack, error);
        if (!ok) {
            Fail(error);
        }
        return pack;
    }

private:
    void AddFile(const fs::path& path, int method, PackSourceDirectory& dir) {
        std::error_code ec;
        // When a directory holding the output pack is added, a pack file left over from an earlier
        // run is not read into the new one.
        if (!output_.empty() && fs::weakly_canonical(path, ec) == output_) {
            return;  // never pack the pack being made
        }
        std::string name = path.filename().string();
        // Duplicates are checked against this directory only; the same name may appear in
        // different pack directories.
        for (const PackSourceFile& file : dir.files) {
            if (SameName(file.name, name)) {
                Fail("two entries named " + name + " in one pack directory");
            }
        }
        dir.files.push_back(PackSourceFile{name, ReadFile(path), method});
    }

    void AddDirectoryContents(const fs::path& path, int method, PackSourceDirectory& dir) {
        std::vector<fs::path> files, subdirs;
        std::error_code ec;
        // The error code stops the loop on the first listing error, which is then reported below.
        for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
            // Anything that is not a directory is listed as a file here and then rejected below
            // unless it is a regular file.
            if (it->is_directory(ec)) {
                subdirs.push_back(it->path());
            } else {
                files.push_back(it->path());
            }
        }
        if (ec) {
            Fail("cannot list " + path.string() + ": " + ec.message());
        }
        // Sorting by file name fixes the entry order, whatever order the directory listing
        // returns.
        auto byName = [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); };
        std::sort(files.begin(), files.end(), byName);
        std::sort(subdirs.begin(), subdirs.end(), byName);
        for (const fs::path& file : files) {
            if (!fs::is_regular_file(file, ec)) {
                Fail("not a regular file: " + file.string());
            }
            AddFile(file, method, dir);
        }
        // Checked after this directory's files are added, but any subdirectory still aborts the
        // whole 1.03 run.
        if (!subdirs.empty() && version_ == 103) {
            Fail("version 1.03 has no directories: " + subdirs.front().string());
        }
        for (const fs::path& sub : subdirs) {
            std::string name = sub.filename().string();
            // Directories of one name from several PATHs become one pack directory.
            PackSourceDirectory* target = nullptr;
            for (PackSourceDirectory& existing : dir.directories) {
                if (SameName(existing.name, name)) {
                    target = &existing;
                }
            }
            if (!target) {
                dir.directories.push_back(PackSourceDirectory{name, {}, {}});
                target = &dir.directories.back();
            }
            // The recursion only grows target's own lists, not dir.directories, so target keeps
            // pointing at a live element.
            AddDirectoryContents(sub, method, *target);
        }
    }

    int version_;
    fs::path output_;
    PackSourceDirectory root_;
};

int Create(std::vector<std::string> args) {
    int version = 210;
    int method = kPackMethodAuto;
    std::size_t i = 0;
    // Options are read only before PACK; a lone "-" is taken as the pack path.
    for (; i < args.size() && args[i].size() > 1 && args[i][0] == '-'; ++i) {
        // Each option takes the next argument as its value, so an option in the last position has
        // none.
        if (i + 1 >= args.size()) {
            Fail("option " + args[i] + " needs a value");
        }
        if (args[i] == "-v") {
            std::string v = args[++i];
            if (v != "1.03" && v != "2.10") {
                Fail("unknown pack version " + v + " (1.03 or 2.10)");
            }
            version = v == "1.03" ? 103 : 210;
        } else if (args[i] == "-m") {
            method = ParseMethod(args[++i]);
            if (method == -2) {
                Fail("unknown method " + args[i] + " (plain, lzrw3a, gzip or auto)");
            }
        } else {
            Fail("unknown option " + args[i]);
        }
    }
    // Needs PACK and at least one PATH after the options; with i options consumed, args.size() - i
    // counts what is left.
    if (args.size() - i < 2) {
        Fail("create needs a pack and at least one path");
    }
    // This catches a gzip default from -m; the check in the loop below catches a gzip prefix on a
    // single PATH.
    if (version == 103 && method == kPackMethodGzip) {
        Fail("version 1.03 has no gzip entries");
    }
    std::string packPath = args[i++];
    PackBuilder builder(version, packPath);
    for (; i < args.size(); ++i) {
        std::string path = args[i];
        int entryMethod = method;
        std::size_t colon = path.find(':');
        // The prefix counts only when it names a method: "lzrw3a:sounds/" becomes lzrw3a with
        // "sounds/", while "./plain:x" and "C:\data" stay as written.
        if (colon != std::string::npos && ParseMethod(path.substr(0, colon)) != -2) {
            entryMethod = ParseMethod(path.substr(0, colon));
            path = path.substr(colon + 1);
        }
        if (version == 103 && entryMethod == kPackMethodGzip) {
            Fail("version 1.03 has no gzip entries: " + path);
        }
        builder.Add(path, entryMethod);
    }
    std::string error;
    if (!WritePackFile(packPath, builder.Build(), error)) {
        Fail(error);
    }
    return 0;
}

// Open reports failure only through IsMounted, so a pack that cannot be opened becomes a Failure
// carrying OpenError's text.
void Mount(ResourcePack& pack, const std::string& path) {
    pack.Open(path.c_str());
    if (!pack.IsMounted()) {
        Fail(path + ": " + pack.OpenError());
    }
}

int List(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        Fail("list needs exactly one pack");
    }
    ResourcePack pack;
    Mount(pack, args[0]);
    for (std::int32_t i = 0; i < pack.Count(); ++i) {
        ResourcePack::EntryInfo info;
        if (!pack.DescribeEntry(i, info)) {
            Fail("entry " + std::to_string(i) + " cannot be read");
        }
        // Fields in the order the usage text gives: index, decoded size, stored size, method,
        // path.
        std::printf("%d %u %u %s %s\n", i, info.decodedSize, info.storedSize, MethodName(info.method),
                    info.path.c_str());
    }
    return 0;
}

// The entry path as relative path components, or a reason it must not be written.
bool SafeComponents(const std::string& path, std::vector<std::string>& parts, std::string& why) {
    // The path is split on backslashes, so "sounds\shot.wav" gives "sounds" and "shot.wav", and
    // "a\" gives a trailing empty part.
    parts.clear();
    std::size_t start = 0;
    for (;;) {
        std::size_t slash = path.find('\\', start);
        parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    // A leading backslash makes the first part empty, as in "\x".
    if (path.empty() || parts.front().empty()) {
        why = "an absolute or empty path";
        return false;
    }
    // "C:\x" is refused because its first part has ':' as its second character.
    if (parts.front().size() >= 2 && parts.front()[1] == ':') {
        why = "a drive letter";
        return false;
    }
    for (const std::string& part : parts) {
        // An empty part comes from a doubled or trailing backslash; "." and ".." are refused so no
        // target leaves DIR.
        if (part.empty() || part == "." || part == "..") {
            why = "an empty, \".\" or \"..\" component";
            return false;
        }
        // A forward slash would split a name into directories on the host.
        if (part.find('/') != std::string::npos) {
            why = "a \"/\" in a name";
            return false;
        }
    }
    return true;
}

int Extract(std::vector<std::string> args) {
    std::string packPath;
    fs::path dir = ".";
    std::vector<std::string> names;
    // -C may come anywhere; the first other argument is the pack and the rest are entry names.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-C") {
            if (i + 1 >= args.size()) {
                Fail("option -C needs a directory");
            }
            dir = args[++i];
        } else if (packPath.empty()) {
            packPath = args[i];
        } else {
            names.push_back(args[i]);
        }
    }
    if (packPath.empty()) {
        Fail("extract needs a pack");
    }
    ResourcePack pack;
    Mount(pack, packPath);
    std::vector<std::int32_t> chosen;
    // With no names, every entry is chosen in index order.
    if (names.empty()) {
        for (std::int32_t i = 0; i < pack.Count(); ++i) chosen.push_back(i);
    }
    for (const std::string& name : names) {
        std::int32_t index = pack.FindEntry(name.c_str());
        if (index < 0) {
            Fail("no entry named " + name);
        }
        pack.FreeEntryData(index);
        chosen.push_back(index);
    }
    // Check every name before writing anything, so a refused pack leaves nothing behind.
    std::vector<fs::path> targets;
    // Every chosen entry's path is checked first, so one refused path stops the command before any
    // file is written.
    for (std::int32_t index : chosen) {
        ResourcePack::EntryInfo info;
        if (!pack.DescribeEntry(index, info)) {
            Fail("entry " + std::to_string(index) + " cannot be read");
        }
        std::vector<std::string> parts;
        std::string why;
        if (!SafeComponents(info.path, parts, why)) {
            Fail("refusing entry \"" + info.path + "\": " + why);
        }
        fs::path target = dir;
        // Joins the checked parts under DIR with the host's separator.
        for (const std::string& part : parts) target /= part;
        targets.push_back(target);
    }
    // Decodes one entry at a time and frees it after writing, so only one entry's data is held at
    // once.
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        std::int32_t index = chosen[k];
        pack.LoadEntry(index);
        const std::uint8_t* data = pack.GetEntryData(index);
        if (!data) {
            Fail("entry " + std::to_string(index) + " cannot be decoded");
        }
        std::error_code ec;
        // A failure to create directories is not reported here; it shows up when the file below
        // cannot be opened and written.
        fs::create_directories(targets[k].parent_path(), ec);
        std::ofstream out(targets[k], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), pack.GetEntrySize(index));
        out.close();
        // The stream state is tested after close, so an open, write or close failure is reported;
        // files written earlier in the loop stay on disk.
        if (!out) {
            Fail("cannot write " + targets[k].string());
        }
        pack.FreeEntryData(index);
    }
    return 0;
}

// Decodes every entry in turn and requires its decoded length to equal the size recorded in the
// entry's description; the first mismatch or decoding failure stops the run.
int Verify(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        Fail("verify needs exactly one pack");
    }
    ResourcePack pack;
    Mount(pack, args[0]);
    for (std::int32_t i = 0; i < pack.Count(); ++i) {
        ResourcePack::EntryInfo info;
        bool described = pack.DescribeEntry(i, info);
        pack.LoadEntry(i);
        bool ok =
            described && pack.GetEntryData(i) != nullptr && std::uint32_t(pack.GetEntrySize(i)) == info.decodedSize;
        // Freed before the result is checked, so the entry's data is released whether it passed or
        // failed.
        pack.FreeEntryData(i);
        if (!ok) {
            // The entry's path is added to the message only when its description could be read.
            Fail("bad entry " + std::to_string(i) + (described ? " " + info.path : ""));
        }
    }
    std::printf("ok %d entries\n", pack.Count());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The program name is dropped; the first remaining argument is the command.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::fprintf(stderr, "kxpack: no command (try kxpack --help)\n");
        return 1;
    }
    std::string command = args.front();
    args.erase(args.begin());
    try {
        if (command == "--help" || command == "-h" || command == "help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (command == "create") return Create(args);
        if (command == "list") return List(args);
        if (command == "extract") return Extract(args);
        if (command == "verify") return Verify(args);
        // Fail throws, so control goes to the Failure handler below.
        Fail("unknown command " + command + " (try kxpack --help)");
    } catch (const Failure& failure) {
        std::fprintf(stderr, "kxpack: %s\n", failure.message.c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kxpack: %s\n", e.what());
        return 1;
    }
}
