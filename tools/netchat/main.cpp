// kestrix-netchat: a line chat on the engine's peer sessions.
//
//   kestrix-netchat host NAME [PORT]       host a session as NAME
//   kestrix-netchat join NAME HOST [PORT]  join the session on HOST as NAME
//   kestrix-netchat find [PORT]            list the sessions on the local network
//
// Typed lines go to every player; received texts, players coming and going (a player that
// went silent is given up on within seconds, as if it had left), a new host, and each
// player's send interval (set from its round trip by the pings) are printed. "/players"
// lists the players, "/quit" or end of input leaves. KESTRIX_DISCOVERY_ADDRESS, when set,
// is where "find" asks instead of the local network's broadcast address.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/kestrix.h"

namespace {

constexpr auto kFrame = std::chrono::milliseconds(20);

int Usage() {
    std::fprintf(stderr,
                 "usage: kestrix-netchat host NAME [PORT]\n"
                 "       kestrix-netchat join NAME HOST [PORT]\n"
                 "       kestrix-netchat find [PORT]\n");
    return 2;
}

bool ParsePort(const char* text) {
    char* end = nullptr;
    long port = std::strtol(text, &end, 10);
    if (!*text || *end || port < 1 || port > 65535) {
        std::fprintf(stderr, "netchat: '%s' is not a port\n", text);
        return false;
    }
    SetNetPort(int32_t(port));
    return true;
}

// What was last printed for a player, so each packet's texts are printed once.
struct Seen {
    std::vector<std::string> texts;
    float interval = 0.0f;
    bool host = false;
};

std::vector<std::string> TextsOf(int32_t player) {
    std::vector<std::string> texts;
    for (int32_t i = 0; i < GetPlayerTextCount(player); ++i) texts.push_back(GetPlayerText(player, i).Text());
    return texts;
}

void ShowChanges(std::map<std::string, Seen>& seen, bool& wasHost) {
    std::map<std::string, Seen> now;
    for (int32_t i = 0; i < GetPlayerCount(); ++i) {
        std::string who = std::string(GetPlayerName(i).Text()) + "@" + GetPlayerHostName(i).Text();
        auto before = seen.find(who);
        Seen& s = now[who];
        s.texts = TextsOf(i);
        s.interval = GetPlayerSendInterval(i);
        s.host = IsPlayerHost(i);
        if (before == seen.end()) std::printf("* %s joined%s\n", who.c_str(), s.host ? " (the host)" : "");
        if (before != seen.end() && s.host && !before->second.host)
            std::printf("* %s is now the host\n", who.c_str());
        if (!s.texts.empty() && (before == seen.end() || before->second.texts != s.texts))
            for (const std::string& text : s.texts) std::printf("<%s> %s\n", GetPlayerName(i).Text(), text.c_str());
        if (before != seen.end() && before->second.interval != s.interval)
            std::printf("* %s: sending every %.2f s\n", who.c_str(), double(s.interval));
    }
    for (const auto& [who, s] : seen)
        if (!now.count(who)) std::printf("* %s left%s\n", who.c_str(), s.host ? " (the host)" : "");
    bool host = IsLocalPlayerHost();
    if (host && !wasHost) std::printf("* you are now the host\n");
    wasHost = host;
    seen.swap(now);
    std::fflush(stdout);
}

void ListPlayers() {
    std::printf("* %d player(s)\n", GetPlayerCount());
    for (int32_t i = 0; i < GetPlayerCount(); ++i)
        std::printf("*   %s at %s%s, sending every %.2f s\n", GetPlayerName(i).Text(), GetPlayerHostName(i).Text(),
                    IsPlayerHost(i) ? " (the host)" : "", double(GetPlayerSendInterval(i)));
    std::fflush(stdout);
}

// Typed lines, read on a thread of their own so that the frame loop never waits for them.
class Keyboard {
public:
    Keyboard()
        : reader_([this] {
              std::string line;
              while (std::getline(std::cin, line)) {
                  if (!line.empty() && line.back() == '\r') line.pop_back();
                  std::lock_guard<std::mutex> lock(mu_);
                  lines_.push_back(line);
                  if (line == "/quit") break;
              }
              std::lock_guard<std::mutex> lock(mu_);
              ended_ = true;
          }) {}
    ~Keyboard() { reader_.join(); }  // only once the input ended or "/quit" was typed

    // The next line, or false when there is none now; `ended` once no more will come.
    bool Next(std::string& line, bool& ended) {
        std::lock_guard<std::mutex> lock(mu_);
        ended = ended_ && lines_.empty();
        if (lines_.empty()) return false;
        line = lines_.front();
        lines_.pop_front();
        return true;
    }

private:
    std::mutex mu_;
    std::deque<std::string> lines_;
    bool ended_ = false;
    std::thread reader_;
};

int Chat() {
    std::map<std::string, Seen> seen;
    bool wasHost = IsLocalPlayerHost();
    Keyboard keyboard;
    for (;;) {
        std::string line;
        bool ended = false;
        if (keyboard.Next(line, ended)) {
            if (line == "/quit") break;
            if (line == "/players")
                ListPlayers();
            else if (!line.empty() && !SendTextToAll(String(line.c_str())))
                std::printf("* not sent to everyone: %s\n", GetNetworkError().Text());
        } else if (ended) {
            break;
        }
        UpdateNetwork();
        ShowChanges(seen, wasHost);
        std::this_thread::sleep_for(kFrame);
    }
    LeaveNetwork();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string command = argv[1];
    if (command == "find" && argc <= 3) {
        if (argc == 3 && !ParsePort(argv[2])) return 2;
        int32_t found = FindSessions();
        for (int32_t i = 0; i < found; ++i) std::printf("%s\n", GetSessionHostName(i).Text());
        if (found == 0) std::printf("no sessions found\n");
        ShutdownNetwork();
        return 0;
    }
    if (command == "host" && (argc == 3 || argc == 4)) {
        if (argc == 4 && !ParsePort(argv[3])) return 2;
        std::string session = std::string(argv[2]) + "'s chat";
        if (!HostSession(argv[2], session.c_str(), 0)) {
            std::fprintf(stderr, "netchat: cannot host (%s)\n", GetNetworkError().Text());
            return 1;
        }
        std::printf("* hosting \"%s\" on port %d\n", session.c_str(), GetNetPort());
        std::fflush(stdout);
        return Chat();
    }
    if (command == "join" && (argc == 4 || argc == 5)) {
        if (argc == 5 && !ParsePort(argv[4])) return 2;
        if (!JoinSession(argv[2], argv[3])) {
            std::fprintf(stderr, "netchat: cannot join %s (%s)\n", argv[3], GetNetworkError().Text());
            ShutdownNetwork();
            return 1;
        }
        std::printf("* joined the session on %s\n", argv[3]);
        std::fflush(stdout);
        return Chat();
    }
    return Usage();
}
