#include "game/flow/high_score_file.h"

#include <cstdio>
#include <functional>

#include "game/flow/player_folder.h"

const char* const kHighScoreFileName = "HISCORES.DAT";
const char* const kHighScoreTempFileName = "HISCORES.DAT.new";

HighScoreMemory gHighScores;

namespace {

HighScoreWriteObserver gWriteObserver = nullptr;

void StepDone(int32_t step) {
    if (gWriteObserver) gWriteObserver(step);
}

// The new file: the 168 table bytes, then the checksum of what reached the disk, as the
// file's own check computes it.
bool WriteTableFile(const String& path, const std::function<void(int file)>& writeTable) {
    int file = OpenFileWrite(path);
    if (!file) return false;
    StepDone(1);
    writeTable(file);
    StepDone(2);
    CloseFile(file);
    StepDone(3);
    uint32_t crc = CrcFile(path);
    file = OpenFileUpdate(path);
    if (!file) return false;
    SeekFile(file, GetOpenFileSize(file));
    WriteInt(file, static_cast<int32_t>(crc));
    StepDone(4);
    CloseFile(file);
    StepDone(5);
    return true;
}

// The engine's writes report no failure, so the file is read back before it may replace
// the old one: a full disk shows as a short or different file here.
bool HoldsExactly(const String& path, const HighScoreFileBytes& expected) {
    if (GetFileLength(path) != kHighScoreFileSize) return false;
    int file = OpenFileRead(path);
    if (!file) return false;
    HighScoreFileBytes actual{};
    int read = ReadBytes(actual.data(), file, 0, kHighScoreFileSize);
    CloseFile(file);
    return read == kHighScoreFileSize && actual == expected;
}

// Writes a new file beside the old one and renames it over it, so that the old table
// stays whole until the new one is.
bool ReplaceTableFile(const HighScoreTable& table, const HighScoreFileBytes& expected,
                      const std::function<void(int file)>& writeTable) {
    gHighScores.table = table;
    const String temp = PlayerFilePath(kHighScoreTempFileName);
    bool saved = WriteTableFile(temp, writeTable) && HoldsExactly(temp, expected) &&
                 ReplaceFile(temp, PlayerFilePath(kHighScoreFileName));
    if (saved)
        StepDone(6);
    else
        RemoveFile(temp);
    gHighScores.unsaved = !saved;
    if (!saved) {
        String dir = GetPlayerFolder().empty() ? GetCurrentDir() : String(GetPlayerFolder().c_str());
        std::fprintf(stderr, "zelvorin: cannot write %s in %s; the high scores of this run are kept in memory only\n",
                     kHighScoreFileName, dir.Length() ? dir.Text() : "the current directory");
    }
    return saved;
}

}  // namespace

bool ReadHighScoresForEntry(HighScoreTable& table) {
    const String path = PlayerFilePath(kHighScoreFileName);
    int file = OpenFileUpdate(path);
    if (!file) file = OpenFileRead(path);
    if (!file) return false;
    for (HighScoreEntry& entry : table.entries) {
        entry.name = ReadString(file);
        entry.score = static_cast<uint32_t>(ReadInt(file));
        entry.wave = static_cast<uint8_t>(ReadByte(file));
    }
    CloseFile(file);
    return true;
}

bool ReadHighScoresForScreen(HighScoreTable& table) {
    int file = OpenFileRead(PlayerFilePath(kHighScoreFileName));
    if (!file) return false;
    // Missing bytes read as 0, like the fields of a short file.
    uint8_t bytes[kHighScoreTableSize] = {};
    ReadBytes(bytes, file, 0, kHighScoreTableSize);
    CloseFile(file);
    table = DecodeHighScoreTable(bytes);
    return true;
}

bool SaveHighScores(const HighScoreTable& table) {
    return ReplaceTableFile(table, EncodeHighScoreTable(table), [&table](int file) {
        for (const HighScoreEntry& entry : table.entries) {
            WriteString(file, StrPadRight(entry.name, kHighScoreNameLength));
            WriteInt(file, static_cast<int32_t>(entry.score));
            WriteByte(file, entry.wave);
        }
    });
}

bool SaveDefaultHighScores() {
    return ReplaceTableFile(HighScoreTable{}, DefaultHighScoreFile(), [](int file) {
        int zeros = CreateBank(kHighScoreTableSize);
        WriteBank(zeros, file, 0, kHighScoreTableSize);
        FreeBank(zeros);
    });
}

void SetHighScoreWriteObserver(HighScoreWriteObserver observer) { gWriteObserver = observer; }
