/*
 * Checks the engine's file table. Integer handles 1 to 256 name slots holding an open file stream,
 * a directory search or a temporary file. The slots support typed reads and writes, positions,
 * seeking, transfers to and from banks, and shutdown through FreeFileTable. Each test makes its
 * input files with Spit, works through the handle calls, then checks the bytes on disk with Slurp
 * and the slots in use with Count. The recurring rules are that a failed open returns 0 and takes
 * no slot, that calls on a handle that is not a live slot of the right kind do nothing and report
 * 0 or empty, and that freed slots are reused lowest first.
 */
#include <sys/stat.h>
#include <climits>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "platform/os/temp_dir.h"
#include "tests/engine/util/file_test_support.h"

namespace {

using utiltest::FileTableTest;
using utiltest::Slurp;
using utiltest::Spit;

using FileTable = FileTableTest;

// The sizes are a byte 1, a short 2, an int 4, a float 4, "hi" plus its zero terminator 3, and
// "ok" plus CR LF 4, for 18 in all. The short keeps only the low 16 bits, so 0x12345 is stored as
// 0x2345.
TEST_F(FileTable, TypedWritesReadBackWithTheirPositions) {
    int h = OpenFileWrite("data.bin");
    ASSERT_NE(h, 0);
    EXPECT_EQ(GetFileName(h), "data.bin");
    WriteByte(h, 0x1FF);
    WriteShort(h, 0x12345);
    WriteInt(h, -2);
    WriteFloat(h, 1.5f);
    WriteString(h, "hi");
    WriteLine(h, "ok");
    EXPECT_EQ(GetFilePos(h), 1 + 2 + 4 + 4 + 3 + 4);
    // Opened for writing, the size at open is 0: the end is reached at once.
    EXPECT_EQ(GetOpenFileSize(h), 0);
    EXPECT_TRUE(IsEndOfFile(h));

    // SeekFile answers with the new position, and the one write handle reads everything back in
    // the same order.
    EXPECT_EQ(SeekFile(h, 0), 0);  // the same handle reads back what it wrote
    EXPECT_EQ(ReadByte(h), 0xFF);
    EXPECT_EQ(ReadShort(h), 0x2345);
    EXPECT_EQ(ReadInt(h), -2);
    EXPECT_EQ(ReadFloat(h), 1.5f);
    EXPECT_EQ(ReadString(h), "hi");
    EXPECT_EQ(ReadLine(h), "ok");
    EXPECT_EQ(GetFilePos(h), 18);
    CloseFile(h);

    // The float's four bytes are copied from memory because the file holds its in-memory
    // representation. Multi-byte values appear in little-endian order, so 0x2345 is stored as 45
    // 23.
    float f = 1.5f;
    std::string expected("\xFF\x45\x23\xFE\xFF\xFF\xFF", 7);
    expected.append(reinterpret_cast<const char*>(&f), 4);
    expected.append("hi\0ok\r\n", 7);
    EXPECT_EQ(Slurp("data.bin"), expected);
}

// A short read counts only the bytes that were there: the second short found one byte, moving from
// 2 to 3. At the end, an int or float read counts nothing, while a byte, string or line read still
// counts one. So the position can pass the size, and GetBytesLeft becomes 3 - 6 = -3. ReadBytes at
// the end returns 0 and leaves the position.
TEST_F(FileTable, ReadsPastTheEndCountAsSpecifiedAndGiveZero) {
    Spit("three.bin", "\x01\x02\x03");
    int h = OpenFileRead("three.bin");
    ASSERT_NE(h, 0);
    EXPECT_EQ(GetOpenFileSize(h), 3);
    EXPECT_EQ(GetBytesLeft(h), 3);
    EXPECT_EQ(ReadShort(h), 0x0201);
    EXPECT_EQ(ReadShort(h), 0x03);  // one byte was there
    EXPECT_EQ(GetFilePos(h), 3);
    EXPECT_TRUE(IsEndOfFile(h));
    EXPECT_EQ(ReadInt(h), 0);  // nothing read, nothing counted
    EXPECT_EQ(ReadFloat(h), 0.0f);
    EXPECT_EQ(GetFilePos(h), 3);
    EXPECT_EQ(ReadByte(h), 0);  // a byte read always counts one
    EXPECT_EQ(GetFilePos(h), 4);
    EXPECT_EQ(ReadString(h), "");  // and a string its terminator
    EXPECT_EQ(ReadLine(h), "");    // and a line its end
    EXPECT_EQ(GetFilePos(h), 6);
    EXPECT_EQ(GetBytesLeft(h), -3);
    char buffer[4] = {};
    EXPECT_EQ(ReadBytes(buffer, h, 0, 4), 0);
    EXPECT_EQ(GetFilePos(h), 6);
    CloseFile(h);
}

// CR LF, a lone CR and a lone LF each end one line, so LF followed by CR ends two lines. The end
// of the file also counts one byte as a line end. "ab\rcd" is 5 bytes, yet the position after its
// second line is 6.
TEST_F(FileTable, ReadLineEndsAtCrLfOrCrLf) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
        std::vector<int> positions;
    };
    const Case cases[] = {
        {"ab\r\ncd", {"ab", "cd"}, {4, 7}}, {"ab\rcd", {"ab", "cd"}, {3, 6}},
        {"ab\ncd\n", {"ab", "cd"}, {3, 6}}, {"ab\n\rcd", {"ab", "", "cd"}, {3, 4, 7}},  // LF then CR: two line ends
        {"\r\r\n", {"", ""}, {1, 3}},       {"ab\r", {"ab", ""}, {3, 4}},  // CR at the end, then nothing left
    };
    for (const Case& c : cases) {
        Spit("lines.txt", c.bytes);
        int h = OpenFileRead("lines.txt");
        ASSERT_NE(h, 0);
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(ReadLine(h), c.lines[i].c_str()) << "line " << i;
            EXPECT_EQ(GetFilePos(h), c.positions[i]) << "line " << i;
        }
        EXPECT_TRUE(IsEndOfFile(h));
        CloseFile(h);
    }
}

// 5000 characters, a 2-byte CR LF, 5000 more and a zero byte make 10003, so neither read is cut
// short.
TEST_F(FileTable, LongLinesAndStringsComeBackWhole) {
    std::string longText(5000, 'x');
    Spit("long.txt", longText + "\r\n" + longText + std::string(1, '\0'));
    int h = OpenFileRead("long.txt");
    EXPECT_EQ(ReadLine(h), longText.c_str());
    EXPECT_EQ(ReadString(h), longText.c_str());
    EXPECT_EQ(GetFilePos(h), 10003);
    CloseFile(h);
}

// "hi" and its zero take 3 bytes. "there" runs to the end without a zero, which still counts as
// its terminator: 3 + 5 + 1 = 9.
TEST_F(FileTable, ReadStringStopsAtZeroOrTheEnd) {
    Spit("s.bin", std::string("hi\0there", 8));
    int h = OpenFileRead("s.bin");
    EXPECT_EQ(ReadString(h), "hi");
    EXPECT_EQ(GetFilePos(h), 3);
    EXPECT_EQ(ReadString(h), "there");
    EXPECT_EQ(GetFilePos(h), 9);
    CloseFile(h);
}

// Each record is 15 letters, a zero terminator, a 4-byte score and a 1-byte rank: 16 + 4 + 1 = 21
// bytes, and 8 * 21 = 168. The CRC-32 of those 168 bytes is then appended as an int, making 172.
TEST_F(FileTable, HighScoreFileIsWrittenByteForByte) {
    int h = OpenFileWrite("HISCORES.DAT");
    for (int i = 0; i < 8; ++i) {
        WriteString(h, String(15, char('A' + i)));
        WriteInt(h, 1000 * (8 - i));
        WriteByte(h, i + 1);
    }
    EXPECT_EQ(GetFilePos(h), 168);
    CloseFile(h);
    std::uint32_t crc = CrcFile("HISCORES.DAT");
    // Update mode keeps the contents, and seeking to the size at open puts the appended checksum
    // after the last record.
    h = OpenFileUpdate("HISCORES.DAT");
    EXPECT_EQ(SeekFile(h, GetOpenFileSize(h)), 168);
    WriteInt(h, std::int32_t(crc));
    CloseFile(h);

    std::string bytes = Slurp("HISCORES.DAT");
    ASSERT_EQ(bytes.size(), 172u);
    for (int i = 0; i < 8; ++i) {
        std::string record = bytes.substr(std::size_t(21 * i), 21);
        EXPECT_EQ(record.substr(0, 15), std::string(15, char('A' + i)));
        EXPECT_EQ(record[15], '\0');
        std::int32_t score;
        std::memcpy(&score, record.data() + 16, 4);
        EXPECT_EQ(score, 1000 * (8 - i));
        EXPECT_EQ(record[20], char(i + 1));
    }
    // The stored checksum is the CRC-32 of the first 168 bytes, computed bit by bit here.
    std::uint32_t reference = 0xFFFFFFFFu;
    for (int i = 0; i < 168; ++i) {
        reference ^= std::uint8_t(bytes[std::size_t(i)]);
        for (int k = 0; k < 8; ++k) {
            // 0u - (reference & 1u) is all ones when the low bit is set and zero otherwise, so the
            // polynomial is XORed in only on those steps.
            reference = (reference >> 1) ^ (0xEDB88320u & (0u - (reference & 1u)));
        }
    }
    reference = ~reference;
    std::uint32_t stored;
    std::memcpy(&stored, bytes.data() + 168, 4);
    EXPECT_EQ(stored, reference);
    EXPECT_EQ(crc, reference);

    // Reading it back the way the start-up check does.
    h = OpenFileUpdate("hiscores.dat");
    // The bank is sized 172 - 4 = 168 so that ReadBank stops just before the checksum, which
    // ReadInt then reads. The lower-case name finds the upper-case file.
    int bank = CreateBank(GetOpenFileSize(h) - 4);
    EXPECT_EQ(ReadBank(bank, h, 0, GetBankSize(bank)), 168);
    EXPECT_EQ(std::uint32_t(ReadInt(h)), CrcBank(bank));
    EXPECT_EQ(CrcBankPart(bank, 168), reference);
    CloseFile(h);
}

// ReadBank clamps the count to the room after the bank offset: 6 - 4 = 2, so only the file's first
// two bytes arrive, and the position becomes 2. An offset at the bank's end, a negative offset and
// bank 0 each read nothing and leave the position.
TEST_F(FileTable, BanksAreReadAndWrittenWithinTheirRoom) {
    Spit("src.bin", "0123456789");
    int bank = CreateBank(6);
    int h = OpenFileRead("src.bin");
    EXPECT_EQ(ReadBank(bank, h, 4, 100), 2);
    EXPECT_EQ(GetFilePos(h), 2);
    EXPECT_EQ(ReadBank(bank, h, 6, 1), 0);
    EXPECT_EQ(ReadBank(bank, h, -1, 1), 0);
    EXPECT_EQ(ReadBank(0, h, 0, 1), 0);
    EXPECT_EQ(GetFilePos(h), 2);
    CloseFile(h);
    h = OpenFileWrite("dst.bin");
    // WriteBank writes from bank offset 3 to the end: 6 - 3 = 3 bytes, a zero followed by the "01"
    // placed earlier. WriteBytes then writes raw[1] and raw[2].
    EXPECT_EQ(WriteBank(bank, h, 3, 100), 3);
    EXPECT_EQ(GetFilePos(h), 3);
    const char raw[] = "xyz";
    EXPECT_EQ(WriteBytes(raw, h, 1, 2), 2);
    CloseFile(h);
    EXPECT_EQ(Slurp("dst.bin"), std::string("\0"
                                            "01"
                                            "yz",
                                            5));
}

TEST_F(FileTable, ShortWritesCountWhatTheStreamTook) {
    Spit("ro.bin", "abcd");
    int h = OpenFileRead("ro.bin");
    WriteInt(h, 7);  // a read-only stream takes nothing
    EXPECT_EQ(GetFilePos(h), 0);
    WriteString(h, "zz");  // but the terminator counts regardless
    EXPECT_EQ(GetFilePos(h), 1);
    CloseFile(h);
    EXPECT_EQ(Slurp("ro.bin"), "abcd");
}

// A failed read or update open never creates the file. A directory or a missing parent directory
// also makes the open fail. None of these failures uses a slot.
TEST_F(FileTable, OpeningFailsQuietly) {
    Spit("present.txt", "x");
    std::filesystem::create_directory("adir");
    EXPECT_EQ(OpenFileRead("missing.txt"), 0);
    EXPECT_EQ(OpenFileUpdate("missing.txt"), 0);
    EXPECT_FALSE(std::filesystem::exists("missing.txt"));
    EXPECT_EQ(OpenFileRead("adir"), 0);
    EXPECT_EQ(OpenFileWrite("adir"), 0);
    EXPECT_EQ(OpenFileWrite("nodir/x.txt"), 0);
    EXPECT_EQ(Count(), 0);
}

// After reading 'c' at index 2, the write must land at index 3, and the next read must continue at
// 4. A seek to -5 fails and SeekFile reports the position it kept. A seek past the end succeeds
// but adds nothing to the file, since nothing is written there.
TEST_F(FileTable, UpdateModeKeepsTheContentsAndSeeksFromTheStart) {
    Spit("u.bin", "abcdef");
    int h = OpenFileUpdate("u.bin");
    EXPECT_EQ(GetOpenFileSize(h), 6);
    EXPECT_EQ(SeekFile(h, 2), 2);
    EXPECT_EQ(ReadByte(h), 'c');
    WriteByte(h, 'X');  // a write straight after a read lands where it should
    EXPECT_EQ(GetFilePos(h), 4);
    EXPECT_EQ(ReadByte(h), 'e');
    EXPECT_EQ(SeekFile(h, -5), 5);     // a failed seek stays where the stream is
    EXPECT_EQ(SeekFile(h, 100), 100);  // the stream allows seeking past the end
    CloseFile(h);
    EXPECT_EQ(Slurp("u.bin"), "abcXef");
}

// 255 read handles and one temporary file fill slots 1 to 256. After that, both a file open and a
// directory open return 0. A closed temporary file keeps its slot, so nothing opens until real
// slots 7 and 3 are freed, and they come back lowest first.
TEST_F(FileTable, The257thOpenFailsAndFreedSlotsAreReusedLowestFirst) {
    Spit("f.txt", "x");
    std::set<int> handles;
    for (int i = 0; i < 255; ++i) {
        handles.insert(OpenFileRead("f.txt"));
    }
    int temp = CreateTempFile();
    handles.insert(temp);
    EXPECT_EQ(handles.size(), 256u);
    EXPECT_EQ(*handles.begin(), 1);
    EXPECT_EQ(*handles.rbegin(), 256);
    EXPECT_EQ(OpenFileRead("f.txt"), 0);
    EXPECT_EQ(OpenDir("."), 0);
    EXPECT_EQ(Count(), 256);
    CloseFile(temp);  // a temporary file keeps its slot
    EXPECT_EQ(Count(), 256);
    EXPECT_EQ(OpenFileRead("f.txt"), 0);
    CloseFile(7);
    CloseFile(3);
    EXPECT_EQ(Count(), 254);
    EXPECT_EQ(OpenFileRead("f.txt"), 3);
    EXPECT_EQ(OpenFileRead("f.txt"), 7);
}

// The temporary name is appended straight onto os::PrivateTempDir, so that path ends with a
// separator. After CloseFile, the temporary slot keeps its name but has no stream, so position,
// size and reads give 0. CreateTempFile gives each call its own name under the directory's fixed
// prefix. The three temporary slots stay counted. FreeFileTable removes the whole temporary
// directory, including a plain file written into it and temporary files that are still open.
TEST_F(FileTable, TemporaryFilesStayRegisteredUntilShutdown) {
    int named = OpenTempFile("sound.wav");
    ASSERT_NE(named, 0);
    std::string namedPath = GetFileName(named).Text();
    EXPECT_EQ(namedPath, os::PrivateTempDir() + "sound.wav");
    WriteInt(named, 5);
    CloseFile(named);
    EXPECT_EQ(GetFileName(named).Text(), namedPath);
    EXPECT_EQ(GetFilePos(named), 0);
    EXPECT_EQ(GetOpenFileSize(named), 0);
    EXPECT_EQ(ReadInt(named), 0);  // no stream behind it any more
    EXPECT_EQ(Slurp(namedPath).size(), 4u);

    int unique = CreateTempFile();
    ASSERT_NE(unique, 0);
    std::string uniquePath = GetFileName(unique).Text();
    EXPECT_EQ(uniquePath.rfind(os::PrivateTempDir() + "KSX", 0), 0u);
    EXPECT_EQ(GetOpenFileSize(unique), 0);
    int other = CreateTempFile();
    EXPECT_NE(std::string(GetFileName(other).Text()), uniquePath);
    CloseFile(unique);
    EXPECT_EQ(Count(), 3);
    EXPECT_TRUE(std::filesystem::exists(uniquePath));

    std::string tempDir = os::PrivateTempDir();
    int loose = OpenFileWrite((tempDir + "entry.bin").c_str());  // not a temporary slot
    CloseFile(loose);

    FreeFileTable();
    EXPECT_FALSE(std::filesystem::exists(tempDir));  // with everything in it
    EXPECT_FALSE(std::filesystem::exists(namedPath));
    EXPECT_FALSE(std::filesystem::exists(uniquePath));
    EXPECT_FALSE(std::filesystem::exists(GetFileName(other).Text()));  // open ones too
}

// Names with a separator, an empty name, "." and "..", and absolute paths are all refused and take
// no slot.
TEST_F(FileTable, TemporaryNamesCannotLeaveTheTemporaryDirectory) {
    for (const char* name : {"../escape.txt", "a/b", "", ".", "..", "/etc/x"}) {
        EXPECT_EQ(OpenTempFile(name), 0) << name;
    }
    EXPECT_EQ(Count(), 0);
}

// A directory slot keeps the name it was opened with and reports size 0. "." and ".." come first.
// The other entries come in no fixed order, so they are gathered in a set, and the 200-character
// name comes back whole. After the last entry, each call gives empty text.
TEST_F(FileTable, DirectoriesListEveryEntryDotsFirst) {
    std::string longName(200, 'n');
    for (const std::string& name : {std::string("b.txt"), std::string("a.txt"), longName}) {
        Spit(name, "");
    }
    std::filesystem::create_directory("sub");
    int h = OpenDir(".");
    ASSERT_NE(h, 0);
    EXPECT_EQ(GetFileName(h), ".");
    EXPECT_EQ(GetOpenFileSize(h), 0);
    EXPECT_EQ(NextFile(h), ".");
    EXPECT_EQ(NextFile(h), "..");
    std::set<std::string> rest;
    for (int i = 0; i < 4; ++i) {
        rest.insert(NextFile(h).Text());
    }
    EXPECT_EQ(rest, (std::set<std::string>{"a.txt", "b.txt", "sub", longName}));
    EXPECT_EQ(NextFile(h), "");
    EXPECT_EQ(NextFile(h), "");
    EXPECT_EQ(ReadByte(h), 0);  // not a file slot
    CloseFile(h);               // does not free a directory
    EXPECT_EQ(Count(), 1);
    CloseDir(h);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(NextFile(h), "");
}

// OpenDir refuses a file and a missing path. A search whose directory was removed before the first
// NextFile stays empty even once the directory exists again.
TEST_F(FileTable, DirectoryHandlesNeedADirectory) {
    Spit("file.txt", "x");
    EXPECT_EQ(OpenDir("file.txt"), 0);
    EXPECT_EQ(OpenDir("nowhere"), 0);
    std::filesystem::create_directory("gone");
    int h = OpenDir("gone");
    ASSERT_NE(h, 0);
    std::filesystem::remove("gone");  // the search cannot start: it reports nothing, ever
    EXPECT_EQ(NextFile(h), "");
    std::filesystem::create_directory("gone");
    EXPECT_EQ(NextFile(h), "");
    CloseDir(h);
}

// The bad handles are zero, negative, past 256, the largest int, a closed slot and an unused slot.
// Each call reports 0, empty or end-of-file. The file on disk is never touched, and no slot is
// taken.
TEST_F(FileTable, HandlesThatAreNotFileSlotsDoNothing) {
    Spit("f.txt", "abc");
    int h = OpenFileRead("f.txt");
    CloseFile(h);
    for (int bad : {0, -1, 257, INT_MAX, h, 200}) {
        EXPECT_EQ(ReadByte(bad), 0) << bad;
        EXPECT_EQ(ReadShort(bad), 0);
        EXPECT_EQ(ReadInt(bad), 0);
        EXPECT_EQ(ReadFloat(bad), 0.0f);
        EXPECT_EQ(ReadString(bad), "");
        EXPECT_EQ(ReadLine(bad), "");
        char buffer[4];
        EXPECT_EQ(ReadBytes(buffer, bad, 0, 4), 0);
        EXPECT_EQ(WriteBytes(buffer, bad, 0, 4), 0);
        WriteByte(bad, 1);
        WriteLine(bad, "x");
        EXPECT_EQ(GetFilePos(bad), 0);
        EXPECT_EQ(SeekFile(bad, 2), 0);
        EXPECT_EQ(GetOpenFileSize(bad), 0);
        EXPECT_EQ(GetBytesLeft(bad), 0);
        EXPECT_TRUE(IsEndOfFile(bad));
        EXPECT_EQ(GetFileName(bad), "");
        EXPECT_EQ(NextFile(bad), "");
        CloseFile(bad);
        CloseDir(bad);
    }
    EXPECT_EQ(Slurp("f.txt"), "abc");
    EXPECT_EQ(Count(), 0);
}

TEST_F(FileTable, ShutdownClosesEverythingAndOpensMakeATableAgain) {
    Spit("keep.txt", "k");
    int h = OpenFileWrite("w.txt");
    WriteString(h, "unflushed");
    OpenDir(".");
    // The directory got slot 2 because w.txt holds slot 1. Reading one entry means shutdown meets
    // a search that is under way.
    NextFile(2);
    FreeFileTable();
    // Shutdown flushes and closes open streams, so the buffered text and its zero (10 bytes) reach
    // the disk.
    EXPECT_EQ(Slurp("w.txt"), std::string("unflushed\0", 10));
    EXPECT_EQ(ReadByte(h), 0);
    // After shutdown the old handle reads 0, and the next open builds a fresh table starting at
    // handle 1.
    EXPECT_EQ(OpenFileRead("keep.txt"), 1);
    EXPECT_EQ(Count(), 1);
}

}  // namespace
