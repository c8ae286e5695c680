/*
 * Writes the frame trace. StartFrameTrace takes over a file and writes the seed line.
 * TraceGamePass appends one FormatTraceLine per game pass and flushes it. The numbers always
 * follow one order: game counters, player fields, kill counts, four per enemy, the mothership,
 * then four per shot.
 */
#include "game/play/trace.h"

#include "engine/kestrix.h"
#include "game/play/enemies.h"
#include "game/play/game_state.h"
#include "game/play/mothership.h"
#include "game/play/shots.h"

namespace {

std::FILE* gTraceFile = nullptr;

// Appends integers separated by single spaces.
struct LineWriter {
    char* out;
    size_t size;
    size_t used = 0;

    // snprintf returns the full length even when it truncates, so used can pass size; later calls
    // then stop at the first check.
    void Put(int64_t v) {
        if (used >= size) return;
        // Only the first number goes without a leading space.
        int n = std::snprintf(out + used, size - used, used ? " %lld" : "%lld", static_cast<long long>(v));
        if (n > 0) used += static_cast<size_t>(n);
    }
};

}  // namespace

void TraceGamePass(uint32_t gameFrame) {
    if (!gTraceFile) return;
    // 25 enemies and 30 shots of four numbers each: well under 4 KiB.
    char line[4096];
    FormatTraceLine(gameFrame, GetEngineFrame(), line, sizeof line);
    std::fputs(line, gTraceFile);
    std::fputc('\n', gTraceFile);
    std::fflush(gTraceFile);  // whole lines on disk even if the program is killed
}

void FormatTraceLine(uint32_t gameFrame, uint64_t engineFrame, char* out, size_t size) {
    if (size == 0) return;
    // The line is empty if nothing fits.
    out[0] = '\0';
    LineWriter w{out, size};
    const GameState& g = gGame;
    const Player& p = g.player;
    for (int64_t v : {int64_t(gameFrame), int64_t(engineFrame), int64_t(g.score), int64_t(g.lives), int64_t(g.charge),
                      int64_t(g.waveNumber), int64_t(g.attackClock), int64_t(g.attackThreshold), int64_t(g.enemyCount),
                      int64_t(g.enemiesKilled)})
        w.Put(v);
    for (int64_t v : {p.x, p.y, p.state, p.fireState, p.frame, p.deathTimer}) w.Put(v);
    for (uint32_t count : g.killCounts) w.Put(count);
    for (const Enemy& e : gEnemies)
        for (int64_t v : {e.state, e.mode, e.x, e.y}) w.Put(v);
    for (int64_t v : {gMothership.state, gMothership.x, gMothership.y}) w.Put(v);
    for (const Shot& s : gShots)
        for (int64_t v : {s.active, s.owner, s.x, s.y}) w.Put(v);
}

void StartFrameTrace(std::FILE* file, uint32_t seed) {
    // Any earlier trace is closed first.
    StopFrameTrace();
    gTraceFile = file;
    // The seed line is not flushed here; it reaches the file with the first pass's flush or at
    // close.
    std::fprintf(gTraceFile, "%u\n", seed);
}

void StopFrameTrace() {
    if (!gTraceFile) return;
    std::fclose(gTraceFile);
    gTraceFile = nullptr;
}
