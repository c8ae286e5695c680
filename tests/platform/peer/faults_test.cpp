// Sessions under the faults of a real network: players that vanish without a word, frozen
// processes, slow and lossy links. Everything talks to 127.0.0.1; the loss and delay come
// from the sessions' own test network.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/last_error.h"
#include "platform/peer/discovery.h"
#include "platform/peer/session.h"
#include "tests/platform/peer/peer_harness.h"

using peer_harness::FreeUdpPort;
using peer_harness::SecondsUntil;
using peer_harness::TestApp;
using peer_harness::TestPeer;
using peer_harness::WaitUntil;

namespace {

// Every remaining player must agree within this; the assertions allow a loaded machine's
// scheduling on top (the measured figures are printed).
constexpr double kGoalSeconds = 3.0;
constexpr double kLoadSlackSeconds = 1.5;

class PeerFaults : public ::testing::Test {
protected:
    void TearDown() override { peer::test::SetLinkConditions({}); }

    static bool Send(TestPeer& from, const TestPeer& to, const std::string& text,
                     peer::SendMode mode = peer::SendMode::Reliable) {
        return from.Session().SendTo(to.Id(), text.data(), text.size(), mode);
    }
    // The texts `at` received from `from` that start with `prefix`, in arrival order.
    static std::vector<std::string> TextsFrom(const TestPeer& at, const TestPeer& from, const std::string& prefix) {
        std::vector<std::string> texts;
        for (const auto& r : at.ReceivedPackets()) {
            std::string text(r.bytes.begin(), r.bytes.end());
            if (r.from == from.Id() && text.rfind(prefix, 0) == 0) texts.push_back(text);
        }
        return texts;
    }
    static bool AllKnow(const std::vector<TestPeer*>& peers, size_t others) {
        for (TestPeer* p : peers)
            if (p->Players().size() != others) return false;
        return true;
    }
};

TEST_F(PeerFaults, AVanishedPlayerIsNoticedAndANewHostAgreedOnWithinSeconds) {
    struct Case {
        const char* name;
        bool host;         // the host vanishes, not a player
        uint32_t stallMs;  // frozen this long first
    };
    for (Case c : {Case{"player", false, 0}, Case{"host", true, 0}, Case{"player frozen first", false, 1000},
                   Case{"host frozen first", true, 1000}}) {
        SCOPED_TRACE(c.name);
        uint16_t port = FreeUdpPort();
        std::vector<std::unique_ptr<TestPeer>> peers;
        for (const char* name : {"Ann", "Bob", "Cid", "Dee"}) peers.push_back(std::make_unique<TestPeer>(name));
        ASSERT_TRUE(peers[0]->Host(port));
        for (size_t i = 1; i < peers.size(); ++i) ASSERT_TRUE(peers[i]->Join(port));
        std::vector<TestPeer*> all = {peers[0].get(), peers[1].get(), peers[2].get(), peers[3].get()};
        ASSERT_TRUE(WaitUntil([&] { return AllKnow(all, 3); }));

        TestPeer& gone = c.host ? *peers[0] : *peers[2];
        const peer::PlayerId goneId = gone.Id();
        std::vector<TestPeer*> rest;
        for (TestPeer* p : all)
            if (p != &gone) rest.push_back(p);
        // The earliest joined takes over from a lost host.
        const peer::PlayerId expectedHost = c.host ? peers[1]->Id() : peers[0]->Id();

        if (c.stallMs) {
            peer::test::Stall(gone.Session(), c.stallMs);
            std::this_thread::sleep_for(std::chrono::milliseconds(c.stallMs / 2));
        }
        peer::test::Vanish(gone.Session());  // returns once it is gone

        auto noticed = [&] {
            for (TestPeer* p : rest)
                if (p->Knows(goneId)) return false;
            return true;
        };
        auto agreed = [&] {
            for (TestPeer* p : rest)
                if (p->Session().HostPlayer() != expectedHost) return false;
            return noticed();
        };
        const int limitMs = 10000;
        double noticedIn = SecondsUntil(noticed, limitMs);
        ASSERT_GE(noticedIn, 0.0);
        double agreeing = SecondsUntil(agreed, limitMs);
        ASSERT_GE(agreeing, 0.0);
        double agreedIn = noticedIn + agreeing;

        // Chat flows again between everyone left, the new host included.
        for (TestPeer* from : rest)
            for (TestPeer* to : rest) {
                if (from != to) {
                    ASSERT_TRUE(Send(*from, *to, "after"));
                }
            }
        auto chatting = [&] {
            for (TestPeer* from : rest)
                for (TestPeer* to : rest)
                    if (from != to && TextsFrom(*to, *from, "after").size() != 1) return false;
            return true;
        };
        double untilChat = SecondsUntil(chatting, limitMs);
        ASSERT_GE(untilChat, 0.0);
        double chatIn = agreedIn + untilChat;
        std::printf("[ figures  ] %s vanished: noticed by all in %.2f s, new host agreed in %.2f s, chat in %.2f s\n",
                    c.name, noticedIn, agreedIn, chatIn);
        EXPECT_LT(agreedIn, kGoalSeconds + kLoadSlackSeconds);
        EXPECT_LT(chatIn, kGoalSeconds + kLoadSlackSeconds);
        for (TestPeer* p : rest) {
            EXPECT_EQ(p->Players().size(), 2u);
            // One migration for a lost host, none for a lost player.
            EXPECT_EQ(p->Migrations(), c.host ? std::vector<peer::PlayerId>{expectedHost}
                                              : std::vector<peer::PlayerId>{});
        }
    }
}

TEST_F(PeerFaults, APlayerWhoseJoiningTheLostHostNeverConfirmedStaysIn) {
    // On a slow link the host is gone before it hears that the last newcomer linked with
    // everyone, so nobody hears from it that the newcomer is in.
    peer::test::SetLinkConditions({0, 150, 1});
    uint16_t port = FreeUdpPort();
    TestPeer a("Ann"), b("Bob"), c("Cid");
    ASSERT_TRUE(a.Host(port));
    ASSERT_TRUE(b.Join(port, 10000));
    ASSERT_TRUE(WaitUntil([&] { return a.Knows(b.Id()); }, 5000));
    ASSERT_TRUE(c.Join(port, 10000));
    peer::test::Vanish(a.Session());
    EXPECT_TRUE(WaitUntil(
        [&] {
            return b.Knows(c.Id()) && c.Knows(b.Id()) && b.Session().HostPlayer() == b.Id() &&
                   c.Session().HostPlayer() == b.Id();
        },
        int(kGoalSeconds * 1000 + 5000)));
    ASSERT_TRUE(Send(c, b, "in"));
    EXPECT_TRUE(WaitUntil([&] { return TextsFrom(b, c, "in").size() == 1; }, 5000));
}

TEST_F(PeerFaults, ASlowLinkOrAFrozenSecondIsNotTakenForALoss) {
    uint16_t port = FreeUdpPort();
    TestPeer a("Ann"), b("Bob"), c("Cid");
    ASSERT_TRUE(a.Host(port));
    ASSERT_TRUE(b.Join(port));
    ASSERT_TRUE(c.Join(port));
    ASSERT_TRUE(WaitUntil([&] { return AllKnow({&a, &b, &c}, 2); }));

    peer::test::SetLinkConditions({0, 300, 1});  // 600 ms round trips
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    peer::test::Stall(a.Session(), 1000);  // the host freezes
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    peer::test::Stall(c.Session(), 1000);  // and then a player
    ASSERT_TRUE(Send(b, a, "slow"));
    ASSERT_TRUE(Send(c, b, "slow"));
    // Longer than the silence that would count as a loss.
    std::this_thread::sleep_for(std::chrono::milliseconds(peer::kSilenceLimitMs + 1500));

    for (TestPeer* p : {&a, &b, &c}) {
        EXPECT_EQ(p->Players().size(), 2u) << p->Name();
        EXPECT_TRUE(p->Migrations().empty()) << p->Name();
        EXPECT_EQ(p->Session().HostPlayer(), a.Id()) << p->Name();
    }
    EXPECT_EQ(TextsFrom(a, b, "slow").size(), 1u);
    EXPECT_EQ(TextsFrom(b, c, "slow").size(), 1u);
}

TEST_F(PeerFaults, OnALossySlowLinkTextsArriveOnceInOrderAndJoinsAndMigrationComplete) {
    peer::test::SetLinkConditions({20, 50, 7});
    const uint32_t joinMs = 20000;
    uint16_t port = FreeUdpPort();
    auto a = std::make_unique<TestPeer>("Ann");
    TestPeer b("Bob"), c("Cid");
    ASSERT_TRUE(a->Host(port));
    ASSERT_TRUE(b.Join(port, joinMs)) << os::LastError();
    ASSERT_TRUE(c.Join(port, joinMs)) << os::LastError();
    ASSERT_TRUE(WaitUntil([&] { return AllKnow({a.get(), &b, &c}, 2); }, joinMs))
        << "players known: Ann " << a->Players().size() << ", Bob " << b.Players().size() << ", Cid "
        << c.Players().size();

    const int kTexts = 60, kFrames = 100;
    std::vector<std::string> expected;
    for (int i = 0; i < kTexts; ++i) {
        expected.push_back("text " + std::to_string(i));
        ASSERT_TRUE(Send(b, c, expected.back()));
        ASSERT_TRUE(Send(c, b, expected.back()));
        ASSERT_TRUE(Send(*a, b, expected.back()));
        if (i % 10 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (int i = 0; i < kFrames; ++i) {
        ASSERT_TRUE(Send(*a, c, "frame " + std::to_string(i), peer::SendMode::UnreliableSequenced));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(WaitUntil(
        [&] {
            return TextsFrom(c, b, "text").size() >= size_t(kTexts) && TextsFrom(b, c, "text").size() >= size_t(kTexts) &&
                   TextsFrom(b, *a, "text").size() >= size_t(kTexts);
        },
        joinMs));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // room for a duplicate to show
    EXPECT_EQ(TextsFrom(c, b, "text"), expected);
    EXPECT_EQ(TextsFrom(b, c, "text"), expected);
    EXPECT_EQ(TextsFrom(b, *a, "text"), expected);
    // Frames may be lost, never reordered; most arrive.
    std::vector<std::string> frames = TextsFrom(c, *a, "frame");
    for (size_t i = 1; i < frames.size(); ++i)
        EXPECT_LT(std::stoi(frames[i - 1].substr(6)), std::stoi(frames[i].substr(6)));
    EXPECT_GE(frames.size(), size_t(kFrames / 2));

    // The host leaves; the rest agree on the next, which takes a newcomer.
    auto leaving = std::chrono::steady_clock::now();
    a.reset();  // says goodbye, waiting a moment for it to be taken
    ASSERT_TRUE(WaitUntil([&] { return b.Session().HostPlayer() == b.Id() && c.Session().HostPlayer() == b.Id(); },
                          10000));
    double migratedIn = std::chrono::duration<double>(std::chrono::steady_clock::now() - leaving).count();
    std::printf("[ figures  ] host left on a lossy link: new host agreed in %.2f s, %zu of %d frames arrived\n",
                migratedIn, frames.size(), kFrames);
    EXPECT_LT(migratedIn, kGoalSeconds + kLoadSlackSeconds);
    uint16_t bobPort = 0;
    std::string ignored;
    ASSERT_TRUE(c.Session().GetPeerAddress(b.Id(), &ignored, &bobPort));
    TestPeer d("Dee");
    ASSERT_TRUE(d.Join(bobPort, joinMs)) << os::LastError();
    EXPECT_TRUE(WaitUntil([&] { return AllKnow({&b, &c, &d}, 2); }, joinMs));
    ASSERT_TRUE(Send(d, c, "hello"));
    EXPECT_TRUE(WaitUntil([&] { return TextsFrom(c, d, "hello").size() == 1; }, joinMs));
    EXPECT_TRUE(b.Knows(c.Id()) && c.Knows(b.Id()));  // nobody live was given up on
}

TEST_F(PeerFaults, NewcomersWhoseHellosCrossLinkWithEachOther) {
    // Hellos that reach the host while the newcomer before is still linking with the others.
    peer::test::SetLinkConditions({0, 50, 3});
    uint16_t port = FreeUdpPort();
    TestPeer a("Ann"), b("Bob"), c("Cid"), d("Dee");
    ASSERT_TRUE(a.Host(port));
    bool joined[3] = {};
    std::vector<std::thread> joins;
    TestPeer* newcomers[3] = {&b, &c, &d};
    for (int i = 0; i < 3; ++i) joins.emplace_back([&, i] { joined[i] = newcomers[i]->Join(port, 20000); });
    for (auto& t : joins) t.join();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(joined[i]) << newcomers[i]->Name();
    EXPECT_TRUE(WaitUntil([&] { return AllKnow({&a, &b, &c, &d}, 3); }, 5000))
        << "players known: Ann " << a.Players().size() << ", Bob " << b.Players().size() << ", Cid "
        << c.Players().size() << ", Dee " << d.Players().size();
    ASSERT_TRUE(Send(b, d, "across"));
    ASSERT_TRUE(Send(d, c, "across"));
    EXPECT_TRUE(WaitUntil([&] { return TextsFrom(d, b, "across").size() == 1 && TextsFrom(c, d, "across").size() == 1; },
                          5000));
}

TEST_F(PeerFaults, TheSessionsLimitAndDiscoveryOutliveItsHost) {
    uint16_t port = FreeUdpPort();
    auto a = std::make_unique<TestPeer>("Ann");
    TestPeer b("Bob"), c("Cid");
    ASSERT_TRUE(a->Host(port, 3, "Three only"));
    ASSERT_TRUE(b.Join(port));
    ASSERT_TRUE(c.Join(port));
    TestPeer late("Lat");
    EXPECT_FALSE(late.Join(port));
    EXPECT_EQ(c.Session().Rules().maxPlayers, 3);
    EXPECT_EQ(c.Session().Rules().port, port);

    peer::DiscoverySettings how{"127.0.0.1", 1, 200};
    std::vector<peer::discovery::Answer> answers;
    auto find = [&] {
        answers.clear();
        peer::discovery::Enumerate(TestApp(), "127.0.0.1", port, how, [&](const auto& x) { answers.push_back(x); });
        return !answers.empty();
    };
    ASSERT_TRUE(find());
    const peer::InstanceId instance = answers[0].instance;
    EXPECT_EQ(answers[0].port, port);

    peer::test::Vanish(a->Session());
    a.reset();
    ASSERT_TRUE(WaitUntil([&] { return c.Session().HostPlayer() == b.Id() && b.Session().HostPlayer() == b.Id(); },
                          int(kGoalSeconds * 1000 + 5000)));
    uint16_t bobPort = b.Session().LocalPort();
    ASSERT_NE(bobPort, port);

    // The new host answers on the session's first port, pointing at its own.
    ASSERT_TRUE(WaitUntil(find, 5000));
    EXPECT_EQ(answers[0].instance, instance);
    EXPECT_EQ(answers[0].sessionName, "Three only");
    EXPECT_EQ(answers[0].port, bobPort);

    // And it keeps the limit of three: one more fits, the next does not.
    TestPeer d("Dee"), e("Eve");
    ASSERT_TRUE(d.Join(answers[0].port));
    EXPECT_EQ(d.Session().Rules().maxPlayers, 3);
    EXPECT_EQ(d.Session().Rules().port, port);
    EXPECT_FALSE(e.Join(bobPort));
    EXPECT_NE(os::LastError().find("full"), std::string::npos) << os::LastError();
}

}  // namespace
