// zv-assetgen: makes every picture, sound, the music and the intro video of
// Zelvorin from code, writes them into a folder and, when asked, packs them.
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "assets.h"
#include "contact_sheet.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace assetgen;

namespace {

const char* Usage =
    "usage: zv-assetgen OUTDIR [--sheet FILE.png] [--pack KXPACK PACKFILE]\n"
    "       zv-assetgen --icons DIR\n"
    "  Writes every asset of the game into OUTDIR.\n"
    "  --sheet FILE.png      also write a contact sheet of every picture and sprite frame\n"
    "  --pack KXPACK FILE    then run the kxpack tool KXPACK to pack them into FILE\n"
    "  --icons DIR           write the program's icon as DIR/NxN/apps/zelvorin.png in the\n"
    "                        sizes of the desktop's icon theme, 16 to 512\n";

// The sizes of the hicolor icon theme's folders.
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};

// Written beside the target and renamed over it, so a failed run never leaves a
// half-written asset that a later build would take for a finished one.
bool writeFile(const fs::path& path, const Bytes& bytes) {
    fs::path tmp = path;
    tmp += ".part";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) return false;
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!f) {
            f.close();
            fs::remove(tmp);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) fs::remove(tmp, ec);
    return !ec;
}

const char* methodName(Method m) {
    switch (m) {
    case Method::Plain: return "plain";
    case Method::Lzrw3a: return "lzrw3a";
    case Method::Gzip: return "gzip";
    }
    return "plain";
}

// Runs kxpack with an argument vector (no shell, so no file name is ever parsed as a command).
int runPack(const std::string& kxpack, const std::string& pack, const fs::path& dir,
            const std::vector<OutFile>& files) {
    std::vector<std::string> args = {kxpack, "create", "-v", "2.10", pack};
    for (const OutFile& f : files) args.push_back(std::string(methodName(f.method)) + ":" + (dir / f.name).string());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawn(&pid, kxpack.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        std::fprintf(stderr, "zv-assetgen: cannot run %s: %s\n", kxpack.c_str(), std::strerror(rc));
        return 1;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "zv-assetgen: %s failed to make %s\n", kxpack.c_str(), pack.c_str());
        return 1;
    }
    return 0;
}

int writeIcons(const fs::path& dir) {
    for (int size : kIconSizes) {
        const std::string edge = std::to_string(size);
        const fs::path folder = dir / (edge + "x" + edge) / "apps";
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec || !writeFile(folder / "zelvorin.png", encodePng(drawGameIcon(size), true))) {
            std::fprintf(stderr, "zv-assetgen: cannot write %s\n", (folder / "zelvorin.png").c_str());
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string outDir, sheet, kxpack, pack, icons;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        } else if (a == "--sheet" && i + 1 < argc) {
            sheet = argv[++i];
        } else if (a == "--icons" && i + 1 < argc) {
            icons = argv[++i];
        } else if (a == "--pack" && i + 2 < argc) {
            kxpack = argv[++i];
            pack = argv[++i];
        } else if (!a.empty() && a[0] != '-' && outDir.empty()) {
            outDir = a;
        } else {
            std::fprintf(stderr, "zv-assetgen: unexpected argument '%s'\n%s", a.c_str(), Usage);
            return 2;
        }
    }
    if (!icons.empty() && outDir.empty()) return writeIcons(icons);
    if (outDir.empty() || !icons.empty()) {
        std::fputs(Usage, stderr);
        return 2;
    }

    // Fail before the long work when the folder cannot be made.
    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (ec) {
        std::fprintf(stderr, "zv-assetgen: cannot create %s: %s\n", outDir.c_str(), ec.message().c_str());
        return 1;
    }
    Output out;
    try {
        // The music and the video take the longest; they run beside the pictures and
        // are appended in a fixed order, so the output does not depend on the timing.
        auto music = std::async(std::launch::async, [] {
            Output o;
            makeMusic(o);
            return o;
        });
        auto video = std::async(std::launch::async, [] {
            Output o;
            makeVideo(o);
            return o;
        });
        makeBackgrounds(out);
        makeScreens(out);
        makeMenu(out);
        makePlayerSprites(out);
        makeEnemySprites(out);
        makeMothership(out);
        makeEffects(out);
        makeSounds(out);
        for (Output part : {music.get(), video.get()}) {
            for (OutFile& f : part.files) out.files.push_back(std::move(f));
            for (Review& r : part.reviews) out.reviews.push_back(std::move(r));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zv-assetgen: %s\n", e.what());
        return 1;
    }

    for (const OutFile& f : out.files) {
        if (!writeFile(fs::path(outDir) / f.name, f.bytes)) {
            std::fprintf(stderr, "zv-assetgen: cannot write %s\n", (fs::path(outDir) / f.name).c_str());
            return 1;
        }
    }
    if (!sheet.empty() && !writeContactSheet(out.reviews, sheet)) {
        std::fprintf(stderr, "zv-assetgen: cannot write %s\n", sheet.c_str());
        return 1;
    }
    if (!pack.empty()) return runPack(kxpack, pack, outDir, out.files);
    return 0;
}
