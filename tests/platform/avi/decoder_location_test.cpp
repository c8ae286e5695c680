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
    // folder, an absolute path, may remain.
    for (const std::string& candidate : avi::DecoderProgramCandidates(""))
        EXPECT_EQ(candidate.front(), '/') << candidate;
}

}  // namespace
