/*
 * Tests the loaders that turn entries of a mounted resource pack into engine objects: images,
 * sprite sheets, sounds, videos, fonts and banks, looked up by entry name or by index. Each
 * fixture builds a fresh pack with BuildPack210, mixing plain, LZRW3-A and gzip entries with a
 * subdirectory and hostile names. It points TMPDIR into the test folder, so the private temporary
 * directory lives there. Every loader returns 0 when no pack is current, the entry is missing or
 * the data is unusable. Sounds and videos pass through a file in the temporary directory, which
 * must be gone afterwards; entry names reach that file only through SafeTempFileName.
 */
#include "tests/engine/graphics/image_test_fixture.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/audio/sound.h"
#include "engine/audio/sound_list.h"
#include "engine/frame/special_folders.h"
#include "engine/graphics/image_internal.h"
#include "engine/pack/pack_loaders.h"
#include "engine/pack/pack_mount.h"
#include "engine/pack/pack_writer.h"
#include "engine/pack/resource_pack.h"
#include "engine/text/fonts_internal.h"
#include "engine/util/bank_list.h"
#include "platform/os/temp_dir.h"
#include "tests/engine/audio/audio_files.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Keeps every byte of `s`, including embedded zeros when it was built with an explicit length.
Bytes TextBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Uses the error_code overload, so a missing directory yields an empty list instead of throwing.
std::vector<std::string> Listing(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
    return names;
}

// True only for a buffered sound whose PCM buffer was filled; an unknown handle or another sound
// class gives false.
bool SoundHasPcm(int handle) {
    auto* s = dynamic_cast<BufferSound*>(FindSound(handle));
    return s && s->buffer != nullptr;
}

class LoaderTest : public kxtest::EngineTest {
protected:
    void SetUp() override {
        // The run's private temporary directory made afresh inside the test's own folder,
        // so that anything an entry name tried to write beside it would show.
        if (const char* old = getenv("TMPDIR")) savedTmpDir = old;
        // TMPDIR must change before the old private directory is removed and the engine starts, so
        // the directory is recreated inside this test's folder.
        setenv("TMPDIR", dir.path().c_str(), 1);
        os::RemovePrivateTempDir();
        EngineTest::SetUp();
        tempDir = GetSpecialFolder("tempdir").Text();
        // rfind with position 0 is a prefix test: the temporary directory must lie under the
        // test's folder.
        ASSERT_EQ(tempDir.rfind(dir.path(), 0), 0u);

        // An 8×6 image split into two colours by column, then a 64×16 sheet whose colour steps
        // every 16 columns, so it holds four 16×16 frames.
        png = kxtest::PngBytes(8, 6, [](uint32_t x, uint32_t) { return x < 4 ? 0xFFFF0000u : 0xFF0000FFu; });
        sheet = kxtest::PngBytes(64, 16, [](uint32_t x, uint32_t) { return 0xFF000000u | (x / 16) * 0x40; });
        wav = audiotest::PcmWav(22050, 2205);

        PackSourceDirectory root;
        // Besides normal entries, these hold text that is not an image, font texts with edge-case
        // sizes, and names containing "../" meant to escape the temporary directory.
        root.files = {
            {"pic.png", png, kPackMethodPlain},
            {"sheet.png", sheet, kPackMethodLzrw3a},
            {"ZV_Shot.wav", wav, kPackMethodGzip},
            {"data.bin", TextBytes(std::string("bank\0bytes", 10)), kPackMethodPlain},
            {"font.txt", TextBytes("Verdana, 20"), kPackMethodPlain},
            {"bare.txt", TextBytes("17"), kPackMethodPlain},
            {"zero.txt", TextBytes(std::string("Courier, 15\0junk 99", 19)), kPackMethodPlain},
            {"junk.png", TextBytes("not a picture at all"), kPackMethodPlain},
            {"huge.txt", TextBytes("Impact, 99999999999"), kPackMethodPlain},
            {"least.txt", TextBytes("Ghost, -2147483648"), kPackMethodPlain},
            {"clip.avi", TextBytes("RIFF....AVI "), kPackMethodPlain},
            {"../escape.wav", wav, kPackMethodPlain},
            {"a/../../escape2.wav", wav, kPackMethodPlain},
        };
        // The Ogg entry exists only when the oggenc tool is installed and succeeds; tests check
        // IndexOf before using it.
        if (audiotest::HaveTool("oggenc")) {
            std::string w = audiotest::WriteFile(dir.file("tone.wav"), wav);
            if (audiotest::RunTool("oggenc -Q -o " + dir.file("tone.ogg") + " " + w))
                root.files.push_back({"tune.ogg", audiotest::ReadFile(dir.file("tone.ogg")), kPackMethodPlain});
        }
        // The subdirectory's entry is addressed as "sounds\inner.wav".
        PackSourceDirectory sub;
        sub.name = "sounds";
        sub.files = {{"inner.wav", wav, kPackMethodPlain}};
        root.directories = {sub};
        Bytes bytes;
        std::string error;
        ASSERT_TRUE(BuildPack210(root, bytes, error)) << error;
        packPath = dir.file("test.zpk");
        std::ofstream(packPath, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // The pack is closed while the engine is still up; the private directory is then removed
    // before TMPDIR is restored or unset.
    void TearDown() override {
        ClosePack();
        EngineTest::TearDown();
        os::RemovePrivateTempDir();
        if (savedTmpDir.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", savedTmpDir.c_str(), 1);
    }
    // Looks up an entry by name and frees any data cached for it, so index loads start from a
    // clean entry. It needs a current pack, because that pointer is dereferenced.
    int32_t IndexOf(const char* name) {
        ResourcePack* p = gEngine.pack.current;
        int32_t i = p->FindEntry(name);
        p->FreeEntryData(i);
        return i;
    }

    Bytes png, sheet, wav;
    std::string packPath, tempDir, savedTmpDir;
};

TEST_F(LoaderTest, EveryLoaderGivesZeroWithoutAPackAndAfterClosePack) {
    auto all = [] {
        return std::vector<int64_t>{LoadPackImage("pic.png"),
                                    LoadPackImageByIndex(0),
                                    LoadPackSpriteSheet("sheet.png", 16, 16, 0, 4),
                                    LoadPackSpriteSheetByIndex(1, 16, 16, 0, 4),
                                    LoadPackSound("ZV_Shot.wav"),
                                    LoadPackSoundByIndex(2),
                                    LoadPackVideo("clip.avi"),
                                    LoadPackVideoByIndex(8),
                                    LoadPackFont("font.txt"),
                                    LoadPackFontByIndex(4),
                                    LoadPackBank("data.bin"),
                                    LoadPackBankByIndex(3)};
    };
    // With no pack open, every loader returns 0; the indices are not checked against any entry.
    for (int64_t h : all()) EXPECT_EQ(h, 0);
    OpenPack(packPath.c_str());
    EXPECT_NE(LoadPackImage("pic.png"), 0u);
    ClosePack();
    // ClosePack clears the current pack, so the same loads return 0 again.
    EXPECT_EQ(gEngine.pack.current, nullptr);
    for (int64_t h : all()) EXPECT_EQ(h, 0);
}

TEST_F(LoaderTest, MissingPackStaysCurrentUntilClosedThenTheRealOneMounts) {
    testing::internal::CaptureStderr();
    // Opening a missing file prints exactly one line naming it to stderr.
    OpenPack(dir.file("nothere.zpk").c_str());
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("nothere.zpk"), std::string::npos);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
    // The failed pack still becomes current, unmounted, and it blocks later opens until ClosePack.
    ASSERT_NE(gEngine.pack.current, nullptr);
    EXPECT_FALSE(gEngine.pack.current->IsMounted());
    OpenPack(packPath.c_str());  // a pack is current already: nothing changes
    EXPECT_FALSE(gEngine.pack.current->IsMounted());
    EXPECT_EQ(LoadPackImage("pic.png"), 0u);
    ClosePack();
    OpenPack(packPath.c_str());
    EXPECT_TRUE(gEngine.pack.current->IsMounted());
    EXPECT_NE(LoadPackImage("pic.png"), 0u);
}

TEST_F(LoaderTest, ImagesAndSheetsComeFromTheEntryBytesAndEachLoadIsANewImage) {
    OpenPack(packPath.c_str());
    // Name lookup ignores case, and each load makes a separate image.
    uint32_t a = LoadPackImage("PIC.PNG");
    uint32_t b = LoadPackImage("pic.png");
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(FindImage(a)->width, 8.0f);
    EXPECT_EQ(FindImage(a)->height, 6.0f);
    EXPECT_EQ(gEngine.pack.current->GetEntryData(0), nullptr);  // freed after each load
    EXPECT_NE(LoadPackImageByIndex(IndexOf("pic.png")), 0u);

    uint32_t s = LoadPackSpriteSheet("sheet.png", 16, 16, 0, 4);
    ASSERT_NE(s, 0u);
    EXPECT_EQ(FindImage(s)->frameCount, 4u);
    EXPECT_EQ(FindImage(s)->width, 16.0f);
    // 32×16 frames starting at frame 1, two frames in all.
    uint32_t t = LoadPackSpriteSheetByIndex(IndexOf("sheet.png"), 32, 16, 1, 2);
    ASSERT_NE(t, 0u);
    EXPECT_EQ(FindImage(t)->firstFrame, 1);
    // Entries that are missing, out of range or not pictures.
    EXPECT_EQ(LoadPackImage("nope.png"), 0u);
    EXPECT_EQ(LoadPackImageByIndex(-1), 0u);
    EXPECT_EQ(LoadPackImageByIndex(gEngine.pack.current->Count()), 0u);
    // The AllEntries value is refused like any other out-of-range index.
    EXPECT_EQ(LoadPackImageByIndex(AllEntries), 0u);
    EXPECT_EQ(LoadPackImage("junk.png"), 0u);
}

TEST_F(LoaderTest, SoundsLoadThroughATemporaryFileThatIsGoneAfterwards) {
    OpenPack(packPath.c_str());
    int shot = LoadPackSound("ZV_Shot.wav");
    EXPECT_TRUE(SoundHasPcm(shot));
    int inner = LoadPackSound("sounds\\inner.wav");
    EXPECT_TRUE(SoundHasPcm(inner));
    int byIndex = LoadPackSoundByIndex(IndexOf("ZV_Shot.wav"));
    EXPECT_TRUE(SoundHasPcm(byIndex));
    // Loading the same entry twice gives two separate sounds.
    EXPECT_NE(shot, byIndex);
    if (IndexOf("tune.ogg") >= 0) {
        int tune = LoadPackSound("tune.ogg");
        EXPECT_NE(dynamic_cast<OggSound*>(FindSound(tune)), nullptr);
        EXPECT_TRUE(SoundHasPcm(tune));
    }
    // A sound entry that is not a sound still gets its handle, and its file goes too.
    int junk = LoadPackSound("junk.png");
    EXPECT_NE(junk, 0);
    EXPECT_FALSE(SoundHasPcm(junk));
    EXPECT_EQ(LoadPackSound("missing.wav"), 0);
    // Every temporary sound file, including the one for the non-sound entry, is removed.
    EXPECT_TRUE(Listing(tempDir).empty());
}

TEST_F(LoaderTest, EntryNamesNeverReachOutsideTheTemporaryDirectory) {
    // Files an escaping name would overwrite and then delete.
    std::string outside1 = fs::path(tempDir).parent_path().parent_path() / "escape.wav";
    std::string outside2 = fs::path(tempDir).parent_path().parent_path().parent_path() / "escape2.wav";
    audiotest::WriteFile(outside1, TextBytes("keep"));
    OpenPack(packPath.c_str());
    EXPECT_TRUE(SoundHasPcm(LoadPackSound("../escape.wav")));
    EXPECT_TRUE(SoundHasPcm(LoadPackSoundByIndex(IndexOf("a/../../escape2.wav"))));
    EXPECT_EQ(audiotest::ReadFile(outside1), TextBytes("keep"));
    EXPECT_FALSE(fs::exists(outside2));
    EXPECT_TRUE(Listing(tempDir).empty());
    fs::remove(outside1);

    struct Case {
        const char* name;
        const char* file;
    } cases[] = {{"ZV_Shot.wav", "ZV_Shot.wav"},
                 {"../x.wav", "x.wav"},
                 {"a\\..\\..\\y.ogg", "y.ogg"},
                 {"/etc/passwd", "passwd"},
                 {"..", "entry"},
                 {"dir/", "entry"},
                 {"", "entry"},
                 {"..wav", "..wav"}};
    // Only the last path component survives, whether "/" or "\" separated; empty, "..", or names
    // ending in a separator become "entry". "..wav" is kept because it is a whole file name.
    for (const Case& c : cases) EXPECT_EQ(SafeTempFileName(c.name), c.file) << c.name;
}

TEST_F(LoaderTest, VideoEntriesLeaveNoTemporaryFileWhilePlaybackIsMissing) {
    OpenPack(packPath.c_str());
    // The load fails, and the temporary file written for the video must still be removed.
    EXPECT_EQ(LoadPackVideo("clip.avi"), 0u);
    EXPECT_EQ(LoadPackVideoByIndex(IndexOf("clip.avi")), 0u);
    EXPECT_TRUE(Listing(tempDir).empty());
}

TEST_F(LoaderTest, BanksHoldTheEntryBytes) {
    OpenPack(packPath.c_str());
    for (int bank : {LoadPackBank("data.bin"), LoadPackBankByIndex(IndexOf("data.bin"))}) {
        ASSERT_NE(bank, 0);
        // The bank's size is the full 10 bytes, including the embedded zero.
        ASSERT_EQ(GetBankSize(bank), 10);
        std::string got;
        for (int i = 0; i < 10; ++i) got += char(PeekByte(bank, i));
        EXPECT_EQ(got, std::string("bank\0bytes", 10));
    }
    EXPECT_EQ(LoadPackBank("none.bin"), 0);
}

TEST_F(LoaderTest, FontEntriesGiveFaceAndSize) {
    OpenPack(packPath.c_str());
    struct Case {
        const char* entry;
        const char* face;
        int size;
    } cases[] = {
        {"font.txt", "Verdana", 20},              // the comma before the space is not part of the name
        {"bare.txt", "", 17},                     // no space: no face, the size from the whole text
        {"zero.txt", "Courier", 15},              // the text ends at a zero byte
        {"huge.txt", "Impact", 2147483647},       // saturated, and drawn at a bounded size
        {"least.txt", "Ghost", -2147483647 - 1},  // not installed either
    };
    for (const Case& c : cases) {
        int32_t h = LoadPackFont(c.entry);
        ASSERT_NE(h, 0) << c.entry;
        Font* f = gEngine.text.fonts.Find(h);
        EXPECT_EQ(f->face, c.face) << c.entry;
        EXPECT_EQ(f->size, c.size) << c.entry;
        // A font entry never sets bold.
        EXPECT_EQ(f->bold, 0);
        // A face that is not a face still draws with a default.
        SelectFont(h);
        EXPECT_GT(GetTextWidth("Abc"), 0) << c.entry;
    }
    int32_t byIndex = LoadPackFontByIndex(IndexOf("font.txt"));
    EXPECT_EQ(gEngine.text.fonts.Find(byIndex)->face, "Verdana");
    // Not a font text at all: an empty face at size 0, which still works.
    SelectFont(LoadPackFont("junk.png"));
    EXPECT_GT(GetTextWidth("Abc"), 0);
}

}  // namespace
