#include "platform/avi/decoder_location.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

void PutProgram(const fs::path& path, bool executable) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
    chmod(path.c_str(), executable ? 0755 : 0644);
}

// Beside the program first, then the game's private folder of the prefix, then the
// engine's; a file that cannot be run is passed over.
TEST(DecoderLocation, FirstRunnableCandidateInOrder) {
    kxtest::TempDir prefix;
    const std::string bin = (prefix.path() / "games").string() + "/";
    fs::create_directories(bin);
    EXPECT_EQ(avi::FindDecoderProgram(bin), "");

    PutProgram(prefix.path() / "libexec/kestrix/kestrix-avi-decoder", true);
    EXPECT_EQ(avi::FindDecoderProgram(bin), bin + "../libexec/kestrix/kestrix-avi-decoder");
    PutProgram(prefix.path() / "libexec/zelvorin/kestrix-avi-decoder", true);
    EXPECT_EQ(avi::FindDecoderProgram(bin), bin + "../libexec/zelvorin/kestrix-avi-decoder");
    PutProgram(bin + "kestrix-avi-decoder", false);
    EXPECT_EQ(avi::FindDecoderProgram(bin), bin + "../libexec/zelvorin/kestrix-avi-decoder");
    PutProgram(bin + "kestrix-avi-decoder", true);
    EXPECT_EQ(avi::FindDecoderProgram(bin), bin + "kestrix-avi-decoder");

    // Without a program folder nothing relative is guessed; only the engine's own install
    // folders, absolute paths, remain.
    for (const std::string& candidate : avi::DecoderProgramCandidates(""))
        EXPECT_EQ(candidate.front(), '/') << candidate;
}

// A decoder named in the environment wins over every folder; an empty name is no name.
TEST(DecoderLocation, TheEnvironmentNamesTheDecoderFirst) {
    kxtest::TempDir prefix;
    const std::string bin = (prefix.path() / "bin").string() + "/";
    PutProgram(bin + "kestrix-avi-decoder", true);
    const std::string named = (prefix.path() / "elsewhere/decoder").string();
    PutProgram(named, true);
    setenv("KESTRIX_AVI_DECODER", named.c_str(), 1);
    EXPECT_EQ(avi::FindDecoderProgram(bin), named);
    setenv("KESTRIX_AVI_DECODER", "", 1);
    EXPECT_EQ(avi::FindDecoderProgram(bin), bin + "kestrix-avi-decoder");
    unsetenv("KESTRIX_AVI_DECODER");
}

}  // namespace
