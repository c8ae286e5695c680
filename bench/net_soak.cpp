// Peer sessions soaked on a bad network: four players on 127.0.0.1 with a fifth of all
// datagrams dropped and 50 ms added each way. The first three newcomers join at once; then,
// round after round, every player sends every other a numbered reliable text ten times a
// second and a per-frame packet twenty times a second; the traffic stops until everything
// is delivered, the host leaves (announced and silent by turns), the rest agree on the next
// host, and a newcomer joins it.
//
// The figures are counters: texts sent and received, any lost, duplicated or out of order,
// frames sent and received, migrations and joins with their mean and longest times, and
// live players given up on by mistake. KESTRIX_NET_SOAK_SECONDS sets the length (180 s).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/peer/session.h"
#include "tests/platform/peer/peer_harness.h"

namespace {

using Clock = std::chrono::steady_clock;
using peer::PlayerId;

constexpr int kPlayers = 4;
constexpr auto kTrafficPhase = std::chrono::seconds(20);
constexpr auto kTextEvery = std::chrono::milliseconds(100);
constexpr auto kFrameEvery = std::chrono::milliseconds(50);
constexpr uint32_t kJoinTimeoutMs = 20000;

// What one player heard from one other.
struct Heard {
    uint64_t next = 0;  // the text number expected next
    uint64_t texts = 0, duplicates = 0, outOfOrder = 0, frames = 0;
};

class SoakPeer {
public:
    explicit SoakPeer(const std::string& name) : session_([this](peer::Message& m) { OnMessage(m); }) {
        session_.SetPeerInfo(name);
    }
    peer::Session& Session() { return session_; }
    PlayerId Id() const { return session_.LocalPlayer(); }
    size_t Others() const {
        std::lock_guard<std::mutex> lock(mu_);
        return players_;
    }
    std::map<PlayerId, Heard> HeardFrom() const {
        std::lock_guard<std::mutex> lock(mu_);
        return heard_;
    }
    // Sent to each player: texts and frames.
    std::map<PlayerId, uint64_t> textsSent;
    uint64_t framesSent = 0;

private:
    void OnMessage(peer::Message& m) {
        std::lock_guard<std::mutex> lock(mu_);
        if (m.type == peer::MessageType::CreatePlayer && m.player != session_.LocalPlayer()) ++players_;
        if (m.type == peer::MessageType::DestroyPlayer && m.player != session_.LocalPlayer() && players_) --players_;
        if (m.type != peer::MessageType::Receive || m.size < 1) return;
        std::string text(reinterpret_cast<const char*>(m.data), m.size);
        Heard& h = heard_[m.player];
        if (text[0] == 'F') {
            ++h.frames;
            return;
        }
        uint64_t number = std::strtoull(text.c_str() + 1, nullptr, 10);
        if (number == h.next) {
            ++h.texts;
            ++h.next;
        } else if (number < h.next) {
            ++h.duplicates;
        } else {
            ++h.outOfOrder;
            ++h.texts;
            h.next = number + 1;
        }
    }

    mutable std::mutex mu_;
    size_t players_ = 0;
    std::map<PlayerId, Heard> heard_;
    peer::Session session_;  // last: it may still call in while it closes
};

struct Figures {
    uint64_t textsSent = 0, textsReceived = 0, duplicates = 0, outOfOrder = 0;
    uint64_t framesSent = 0, framesReceived = 0;
    std::vector<double> migrations, joins;
    int64_t falseLosses = 0, failures = 0;
};

bool AllAgree(const std::vector<std::unique_ptr<SoakPeer>>& peers, PlayerId host) {
    for (auto& p : peers)
        if (p->Session().HostPlayer() != host) return false;
    return true;
}

bool Send(SoakPeer& from, PlayerId to, const std::string& text, peer::SendMode mode) {
    return from.Session().SendTo(to, text.data(), text.size(), mode);
}

bool AllLinked(const std::vector<std::unique_ptr<SoakPeer>>& peers) {
    for (auto& p : peers)
        if (p->Others() != peers.size() - 1) return false;
    return true;
}

// One traffic phase, then the wait until every text sent has been received.
void Traffic(std::vector<std::unique_ptr<SoakPeer>>& peers, Figures& f) {
    auto end = Clock::now() + kTrafficPhase;
    auto nextText = Clock::now(), nextFrame = Clock::now();
    while (Clock::now() < end) {
        auto now = Clock::now();
        for (auto& from : peers)
            for (auto& to : peers) {
                if (from == to) continue;
                if (now >= nextText) {
                    uint64_t& n = from->textsSent[to->Id()];
                    if (Send(*from, to->Id(), "T" + std::to_string(n), peer::SendMode::Reliable)) ++n;
                }
                if (now >= nextFrame && Send(*from, to->Id(), "F", peer::SendMode::UnreliableSequenced))
                    ++from->framesSent;
            }
        if (now >= nextText) nextText += kTextEvery;
        if (now >= nextFrame) nextFrame += kFrameEvery;
        std::this_thread::sleep_until(std::min(nextText, nextFrame));
    }
    auto delivered = [&] {
        for (auto& to : peers) {
            auto heard = to->HeardFrom();
            for (auto& from : peers)
                if (from != to && heard[from->Id()].next != from->textsSent[to->Id()]) return false;
        }
        return true;
    };
    if (!peer_harness::WaitUntil(delivered, 15000)) ++f.failures;
    for (auto& p : peers)
        if (p->Others() != size_t(kPlayers - 1)) ++f.falseLosses;
}

// Adds what a player sent and heard to the figures, before it leaves.
void Tally(const SoakPeer& p, Figures& f) {
    for (auto& [to, n] : p.textsSent) f.textsSent += n;
    f.framesSent += p.framesSent;
    for (auto& [from, h] : p.HeardFrom()) {
        f.textsReceived += h.texts;
        f.duplicates += h.duplicates;
        f.outOfOrder += h.outOfOrder;
        f.framesReceived += h.frames;
    }
}

double Mean(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return v.empty() ? 0 : sum / double(v.size());
}

double Longest(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

void BM_LossySessionSoak(benchmark::State& state) {
    const char* setting = std::getenv("KESTRIX_NET_SOAK_SECONDS");
    const auto length = std::chrono::seconds(setting ? std::atoi(setting) : 180);
    Figures f;
    for (auto _ : state) {
        peer::test::SetLinkConditions({20, 50, 11});
        const uint16_t port = peer_harness::FreeUdpPort();
        std::vector<std::unique_ptr<SoakPeer>> peers;
        int named = 0;
        // `n` newcomers join the host at `at` all at once, their hellos crossing there.
        auto join = [&](uint16_t at, int n) {
            std::vector<std::unique_ptr<SoakPeer>> newcomers;
            std::vector<double> took(size_t(n), -1.0);
            std::vector<std::thread> joining;
            for (int i = 0; i < n; ++i) newcomers.push_back(std::make_unique<SoakPeer>("P" + std::to_string(named++)));
            for (size_t i = 0; i < newcomers.size(); ++i)
                joining.emplace_back([&, i] {
                    auto start = Clock::now();
                    if (newcomers[i]->Session().Connect(peer_harness::TestApp(), "127.0.0.1", at, kJoinTimeoutMs))
                        took[i] = std::chrono::duration<double>(Clock::now() - start).count();
                });
            for (auto& t : joining) t.join();
            bool all = true;
            for (size_t i = 0; i < newcomers.size(); ++i) {
                if (took[i] < 0) {
                    all = false;
                    continue;
                }
                f.joins.push_back(took[i]);
                peers.push_back(std::move(newcomers[i]));
            }
            return all;
        };
        auto first = std::make_unique<SoakPeer>("P" + std::to_string(named++));
        peer::HostSettings settings;
        settings.app = peer_harness::TestApp();
        settings.sessionName = "soak";
        settings.port = port;
        if (!first->Session().Host(settings)) {
            state.SkipWithError("cannot host");
            return;
        }
        peers.push_back(std::move(first));
        if (!join(port, kPlayers - 1)) {
            state.SkipWithError("cannot join");
            return;
        }
        peer_harness::WaitUntil([&] { return AllLinked(peers); }, 10000);

        auto until = Clock::now() + length;
        for (int round = 0; Clock::now() < until; ++round) {
            Traffic(peers, f);
            // The host leaves, announced and silent by turns.
            auto host = std::find_if(peers.begin(), peers.end(),
                                     [](auto& p) { return p->Session().HostPlayer() == p->Id(); });
            if (host == peers.end()) {
                ++f.failures;
                break;
            }
            std::unique_ptr<SoakPeer> leaving = std::move(*host);
            peers.erase(host);
            Tally(*leaving, f);
            PlayerId next = peers.front()->Id();
            for (auto& p : peers) next = std::min(next, p->Id());
            auto start = Clock::now();
            if (round % 2) peer::test::Vanish(leaving->Session());
            leaving.reset();
            if (peer_harness::WaitUntil([&] { return AllAgree(peers, next); }, 15000))
                f.migrations.push_back(std::chrono::duration<double>(Clock::now() - start).count());
            else
                ++f.failures;

            auto newHost = std::find_if(peers.begin(), peers.end(), [&](auto& p) { return p->Id() == next; });
            if (newHost == peers.end() || !join((*newHost)->Session().LocalPort(), 1)) {
                ++f.failures;
                break;
            }
            if (!peer_harness::WaitUntil([&] { return AllLinked(peers); }, 10000)) ++f.failures;
        }
        for (auto& p : peers) Tally(*p, f);
        peers.clear();
        peer::test::SetLinkConditions({});
    }
    state.counters["texts_sent"] = double(f.textsSent);
    state.counters["texts_received"] = double(f.textsReceived);
    state.counters["texts_lost"] = double(f.textsSent - std::min(f.textsSent, f.textsReceived));
    state.counters["duplicates"] = double(f.duplicates);
    state.counters["out_of_order"] = double(f.outOfOrder);
    state.counters["frames_sent"] = double(f.framesSent);
    state.counters["frames_received"] = double(f.framesReceived);
    state.counters["migrations"] = double(f.migrations.size());
    state.counters["migrate_s_mean"] = Mean(f.migrations);
    state.counters["migrate_s_max"] = Longest(f.migrations);
    state.counters["joins"] = double(f.joins.size());
    state.counters["join_s_mean"] = Mean(f.joins);
    state.counters["join_s_max"] = Longest(f.joins);
    state.counters["false_losses"] = double(f.falseLosses);
    state.counters["failures"] = double(f.failures);
}
BENCHMARK(BM_LossySessionSoak)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
