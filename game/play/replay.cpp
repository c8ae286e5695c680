/*
 * Records, replays and traces runs. PrepareRunFiles stores the record, replay and trace paths and
 * parses the replay up front. BeginReplayOrRecording then picks the seed, hands the replay's
 * events to the engine's scheduler, opens the recording and starts the trace. The recording is fed
 * by an engine callback that writes each event with FormatReplayEvent. EndReplayOrRecording closes
 * both files. Parsing works line by line: the first non-comment line must be "seed S", and each
 * later line is split into words and matched against kVerbs.
 */
#include "game/play/replay.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "game/play/trace.h"

namespace {

// The limit is 64 << 20, which is 67108864 bytes.
constexpr size_t kMaxReplayBytes = 64u << 20;

std::FILE* gRecording = nullptr;
RunFiles gRunFiles;
Replay gPreparedReplay;

// Gives each event word its kind, its exact operand count and the allowed range of its numbers.
struct Verb {
    const char* word;
    InputEventKind kind;
    int32_t operands;
    int32_t low, high;  // range of the first operand
};

constexpr Verb kVerbs[] = {
    {"down", InputEventKind::KeyDown, 1, 0, 255},        {"up", InputEventKind::KeyUp, 1, 0, 255},
    {"move", InputEventKind::PointerMove, 2, 0, 65535},  {"press", InputEventKind::ButtonPress, 1, 1, 3},
    {"release", InputEventKind::ButtonRelease, 1, 1, 3}, {"wheel", InputEventKind::Wheel, 1, -100000, 100000},
    {"close", InputEventKind::Close, 0, 0, 0},
};

// A whole decimal number in [low, high], and nothing else.
bool ReadNumber(const std::string& word, int64_t low, int64_t high, int64_t& out) {
    // Twenty characters is enough for "-9223372036854775808", so any longer word cannot be a valid
    // 64-bit number.
    if (word.empty() || word.size() > 20) return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(word.c_str(), &end, 10);
    // A nonzero errno catches overflow, and *end rejects trailing text such as "12x".
    if (errno != 0 || *end != '\0' || v < low || v > high) return false;
    out = v;
    return true;
}

bool ParseEventLine(const std::vector<std::string>& words, InputEvent& event, std::string& why) {
    int64_t frame = 0;
    if (!ReadNumber(words[0], 1, INT64_MAX / 2, frame)) {
        why = "expected a frame number from 1, found \"" + words[0] + "\"";
        return false;
    }
    if (words.size() < 2) {
        why = "no event after the frame number";
        return false;
    }
    for (const Verb& verb : kVerbs) {
        if (words[1] != verb.word) continue;
        // The count must be exact: "5 move 3" and "5 close 1" are both errors.
        if (static_cast<int32_t>(words.size()) != 2 + verb.operands) {
            why = "\"" + words[1] + "\" takes " + std::to_string(verb.operands) + " number(s)";
            return false;
        }
        int64_t values[2] = {0, 0};
        for (int32_t i = 0; i < verb.operands; ++i) {
            // Both operands of "move" are checked against the same range, 0 to 65535.
            if (!ReadNumber(words[2 + i], verb.low, verb.high, values[i])) {
                why = "\"" + words[2 + i] + "\" is not a valid operand of \"" + words[1] + "\"";
                return false;
            }
        }
        // Verbs with fewer operands leave the unused values at 0, so "close" carries a = b = 0.
        event = InputEvent{static_cast<uint64_t>(frame), verb.kind, static_cast<int32_t>(values[0]),
                           static_cast<int32_t>(values[1])};
        return true;
    }
    why = "unknown event \"" + words[1] + "\"";
    return false;
}

void Record(const InputEvent& event) {
    // Does nothing unless a recording file is open. Each line is flushed so the file holds every
    // event recorded so far.
    if (!gRecording) return;
    std::fputs(FormatReplayEvent(event).c_str(), gRecording);
    std::fputc('\n', gRecording);
    std::fflush(gRecording);
}

}  // namespace

bool ParseReplay(const std::string& text, Replay& replay, std::string& error) {
    replay = Replay{};
    std::istringstream lines(text);
    std::string line;
    bool seedSeen = false;
    // number counts every line, comments included, so error messages name the real line of the
    // file.
    for (int32_t number = 1; std::getline(lines, line); ++number) {
        // Drops the carriage return of CRLF line ends, which binary reading keeps.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(w);
        // Words are split on whitespace, so "  # note" is a comment but "5 # note" is parsed as an
        // event.
        if (words.empty() || words[0][0] == '#') continue;
        std::string why;
        if (!seedSeen) {
            int64_t seed = 0;
            // The seed line must be exactly two words, with S from 0 to UINT32_MAX.
            if (words.size() != 2 || words[0] != "seed" || !ReadNumber(words[1], 0, UINT32_MAX, seed)) {
                error = "line " + std::to_string(number) + ": expected \"seed S\" first";
                return false;
            }
            replay.seed = static_cast<uint32_t>(seed);
            seedSeen = true;
            continue;
        }
        InputEvent event;
        if (!ParseEventLine(words, event, why)) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
        replay.events.push_back(event);
    }
    // A file that is empty or holds only comments fails here.
    if (!seedSeen) {
        error = "no \"seed S\" line";
        return false;
    }
    return true;
}

bool ReadReplayFile(const std::string& path, Replay& replay, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = std::string("cannot open it: ") + std::strerror(errno);
        return false;
    }
    std::string text;
    char buffer[65536];
    // A short last chunk makes read() fail, but its gcount is still appended; the loop ends once
    // nothing more is read.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        text.append(buffer, static_cast<size_t>(file.gcount()));
        // The check runs after each chunk, so at most one 64 KiB buffer beyond the limit is held
        // before failing.
        if (text.size() > kMaxReplayBytes) {
            error = "larger than 64 MiB";
            return false;
        }
    }
    if (text.find('\0') != std::string::npos) {
        error = "not a text file";
        return false;
    }
    return ParseReplay(text, replay, error);
}

// Writes the same syntax ParseEventLine reads, so a recording can be replayed. Close, and any
// value outside the listed kinds, falls through to "close".
std::string FormatReplayEvent(const InputEvent& e) {
    const std::string frame = std::to_string(e.frame) + " ";
    switch (e.kind) {
    case InputEventKind::KeyDown: return frame + "down " + std::to_string(e.a);
    case InputEventKind::KeyUp: return frame + "up " + std::to_string(e.a);
    case InputEventKind::PointerMove: return frame + "move " + std::to_string(e.a) + " " + std::to_string(e.b);
    case InputEventKind::ButtonPress: return frame + "press " + std::to_string(e.a);
    case InputEventKind::ButtonRelease: return frame + "release " + std::to_string(e.a);
    case InputEventKind::Wheel: return frame + "wheel " + std::to_string(e.a);
    case InputEventKind::Close: break;
    }
    return frame + "close";
}

bool PrepareRunFiles(const RunFiles& files, std::string& error) {
    gRunFiles = files;
    gPreparedReplay = Replay{};
    if (files.replay.empty()) return true;
    if (ReadReplayFile(files.replay, gPreparedReplay, error)) return true;
    error = files.replay + ": " + error;
    // On failure the replay path is cleared, so BeginReplayOrRecording falls back to timeSeed.
    gRunFiles.replay.clear();
    return false;
}

uint32_t BeginReplayOrRecording(uint32_t timeSeed) {
    uint32_t seed = timeSeed;
    if (!gRunFiles.replay.empty()) {
        seed = gPreparedReplay.seed;
        ScheduleInputEvents(gPreparedReplay.events);
    }
    // The seed is written before any event, so recording during a replay stores the replay's seed.
    if (const char* path = gRunFiles.record.empty() ? nullptr : gRunFiles.record.c_str()) {
        gRecording = std::fopen(path, "w");
        if (gRecording) {
            std::fprintf(gRecording, "seed %u\n", seed);
            std::fflush(gRecording);
            StartInputRecording(Record);
        } else {
            // Failing to open the recording only warns; the run goes on unrecorded.
            std::fprintf(stderr, "zelvorin: cannot record to \"%s\": %s\n", path, std::strerror(errno));
        }
    }
    if (const char* path = gRunFiles.trace.empty() ? nullptr : gRunFiles.trace.c_str()) {
        // The trace file passes to StartFrameTrace, and StopFrameTrace closes it.
        if (std::FILE* trace = std::fopen(path, "w"))
            StartFrameTrace(trace, seed);
        else
            std::fprintf(stderr, "zelvorin: cannot trace to \"%s\": %s\n", path, std::strerror(errno));
    }
    return seed;
}

void EndReplayOrRecording() {
    if (gRecording) {
        // The callback is stopped before the file is closed, so no event is written to a closed
        // stream.
        StopInputRecording();
        std::fclose(gRecording);
        gRecording = nullptr;
    }
    StopFrameTrace();
}
