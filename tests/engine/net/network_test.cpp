/*
 * Checks the engine's network layer against other peers built from the peer harness on 127.0.0.1.
 * The tests cover hosting, finding and joining sessions, and packets of texts, vectors, matrices
 * and data in both directions. They also cover ping-driven send intervals, the player limit,
 * leaving, host migration, timeouts and malformed packets. Each test takes a free UDP port and
 * points discovery at localhost. TearDown shuts the network down and resets the round-trip
 * override, the virtual clock and the port. Delivery is asynchronous, so results are awaited with
 * WaitUntil, and gNet is read through Net() under its mutex.
 */
#include "engine/net/network.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include "engine/net/net_packet.h"
#include "engine/net/net_state.h"
#include "platform/os/last_error.h"
#include "platform/os/test_seam.h"
#include "tests/platform/peer/peer_harness.h"

using peer_harness::FreeUdpPort;
using peer_harness::TestPeer;
using peer_harness::WaitUntil;

namespace {

// The engine is one peer; the others are sessions of the platform layer speaking the
// engine's packet format, all on 127.0.0.1.
class Network : public ::testing::Test {
protected:
    void SetUp() override {
        port = FreeUdpPort();
        SetNetPort(port);
        peer::SetDiscovery({"127.0.0.1", 2, 300});
    }
    void TearDown() override {
        ShutdownNetwork();
        peer::test::SetRoundTripOverride(0);
        os::test::UseVirtualClock(false);
        SetNetPort(2701);
    }

    static NetState& Net() { return gNet; }
    // Taken under the table's mutex, like every direct read of gNet here.
    static peer::PlayerId EngineId() {
        std::lock_guard<std::mutex> lock(Net().lock);
        return Net().local.playerId;
    }
    // The index counts only active entries, so index 1 is the second active player. Only isHost
    // and playerId are copied, and a default entry comes back when there are fewer active players.
    static NetPlayer EntryOf(int32_t index) {
        std::lock_guard<std::mutex> lock(Net().lock);
        int32_t seen = 0;
        for (const NetPlayer& p : Net().players)
            if (p.active && seen++ == index) {
                NetPlayer copy;
                copy.isHost = p.isHost;
                copy.playerId = p.playerId;
                return copy;
            }
        return NetPlayer{};
    }
    static void SendToEngine(TestPeer& from, const std::vector<uint8_t>& packet) {
        // The ASSERT inside this helper returns only from the helper.
        ASSERT_TRUE(from.Session().SendTo(EngineId(), packet.data(), packet.size(), peer::SendMode::Reliable));
    }
    // The engine packets a peer received, read back.
    static std::vector<NetPacketContents> PacketsAt(const TestPeer& at) {
        std::vector<NetPacketContents> out;
        for (const auto& r : at.ReceivedPackets()) {
            NetPacketContents c;
            if (ReadNetPacket(r.bytes.data(), r.bytes.size(), &c)) out.push_back(std::move(c));
        }
        return out;
    }
    // Hosts as Ann and joins each peer. It succeeds once the player count equals the number of
    // peers, because the count excludes the local player.
    bool HostWith(std::initializer_list<TestPeer*> peers) {
        if (!HostSession("Ann", "Lobby", 0)) return false;
        for (TestPeer* p : peers)
            if (!p->Join(port)) return false;
        return WaitUntil([&] { return GetPlayerCount() == int32_t(peers.size()); });
    }

    uint16_t port = 0;
};

TEST_F(Network, HostingFillsThePlayerTablesOnBothSides) {
    TestPeer bob("Bob");
    ASSERT_TRUE(HostWith({&bob}));
    EXPECT_EQ(GetPlayerName(0), "Bob");
    EXPECT_EQ(GetPlayerHostName(0), "127.0.0.1");
    // An index past the last player gives an empty name.
    EXPECT_EQ(GetPlayerName(1), "");
    {
        std::lock_guard<std::mutex> lock(Net().lock);
        EXPECT_EQ(Net().local.registered, 1);
        EXPECT_EQ(Net().local.isHost, 1);
        EXPECT_STREQ(Net().local.name, "Ann");
    }
    // The reply Bob saw is the host name followed by its terminating NUL.
    EXPECT_EQ(bob.ReplySeen(), std::string("Ann") + '\0');
    peer::PeerInfo info;
    ASSERT_TRUE(bob.Session().GetPeerInfo(EngineId(), &info));
    EXPECT_EQ(info.name, "Ann");
    EXPECT_TRUE(bob.Knows(EngineId()));
}

TEST_F(Network, FindsASessionOnceThoughItAnswersTwiceAndJoinsIt) {
    TestPeer hal("Hal"), cid("Cid");
    ASSERT_TRUE(hal.Host(port, 0, "Friday game"));
    EXPECT_EQ(FindSessions(), 1);
    // Hal's double answer still counts once, and a repeated search rebuilds the list rather than
    // adding to it.
    EXPECT_EQ(FindSessions(), 1);  // a new search starts from nothing
    ASSERT_EQ(GetSessionHostName(0), "127.0.0.1");
    EXPECT_EQ(GetSessionHostName(1), "");
    {
        std::lock_guard<std::mutex> lock(Net().lock);
        EXPECT_STREQ(Net().sessions.at(0).sessionName, "Friday game");
    }

    ASSERT_TRUE(JoinSession("Ann", GetSessionHostName(0)));
    ASSERT_TRUE(cid.Join(port));
    ASSERT_TRUE(WaitUntil([] { return GetPlayerCount() == 2; }));
    EXPECT_EQ(GetPlayerName(0), "Hal");  // the host's name came with the connect reply
    EXPECT_EQ(EntryOf(0).isHost, 1);
    EXPECT_EQ(GetPlayerName(1), "Cid");
    EXPECT_EQ(EntryOf(1).isHost, 0);
    EXPECT_TRUE(WaitUntil([&] { return hal.Knows(EngineId()) && cid.Knows(EngineId()); }));
}

TEST_F(Network, TextsVectorsMatricesAndDataArriveWithTextsCutTo255) {
    TestPeer bob("Bob");
    ASSERT_TRUE(HostWith({&bob}));
    // 300 characters, so the cut at 255 shows.
    const std::string longText(300, 'a');

    std::vector<uint8_t> packet;
    AppendNetText(packet, longText.c_str());
    AppendNetVector(packet, {1, 2, 3});
    NetMatrix m;
    // Only element 5 is set, so the readback checks that one value through the matrix path.
    m.m[5] = 5.5f;
    AppendNetMatrix(packet, m);
    const uint8_t block[4] = {1, 2, 3, 4};
    AppendNetData(packet, block, 4);
    SendToEngine(bob, packet);
    ASSERT_TRUE(WaitUntil([] { return GetPlayerTextCount(0) == 1; }));
    EXPECT_EQ(GetPlayerText(0, 0), String(std::string(255, 'a').c_str()));
    EXPECT_EQ(GetPlayerText(0, 1), "");
    ASSERT_EQ(GetPlayerVectorCount(0), 1);
    EXPECT_EQ(GetPlayerVector(0, 0).z, 3.0f);
    // Reading past the stored vectors gives NaN, while reading past the stored matrices gives
    // zeros.
    EXPECT_TRUE(std::isnan(GetPlayerVector(0, 1).x));
    ASSERT_EQ(GetPlayerMatrixCount(0), 1);
    EXPECT_EQ(GetPlayerMatrix(0, 0).m[5], 5.5f);
    EXPECT_EQ(GetPlayerMatrix(0, 1).m[5], 0.0f);
    std::vector<uint8_t> data;
    ASSERT_TRUE(GetPlayerData(0, data));
    EXPECT_EQ(data, std::vector<uint8_t>(block, block + 4));

    // The next packet replaces what the last one left.
    std::vector<uint8_t> next;
    AppendNetVector(next, {9, 9, 9});
    SendToEngine(bob, next);
    // The second packet carries no text, so the text count drops to 0. Each packet replaces all of
    // a player's items.
    ASSERT_TRUE(WaitUntil([] { return GetPlayerTextCount(0) == 0; }));
    EXPECT_EQ(GetPlayerVector(0, 0).x, 9.0f);
    EXPECT_FALSE(GetPlayerData(0, data));

    // And the other way: one text, sent at once.
    ASSERT_TRUE(SendText(0, String(longText.c_str())));
    ASSERT_TRUE(WaitUntil([&] { return PacketsAt(bob).size() == 1; }));
    EXPECT_EQ(PacketsAt(bob)[0].texts.at(0), std::string(255, 'a'));
    // Index 1 is refused because only one player is present.
    EXPECT_FALSE(SendText(1, "nobody"));
}

TEST_F(Network, APingSetsTheSendIntervalFromTheRoundTrip) {
    TestPeer bob("Bob"), cid("Cid");
    ASSERT_TRUE(HostWith({&bob, &cid}));
    // 0.33 is the interval before any ping has arrived.
    EXPECT_FLOAT_EQ(GetPlayerSendInterval(0), 0.33f);
    std::vector<uint8_t> ping;
    AppendNetPing(ping);

    struct Case {
        uint32_t roundTripMs;
        float interval;
    };
    // Worked pairs: 40 ms gives 0.05 s, 90 ms gives 0.1 s and 400 ms gives 0.66 s. Both 1000 ms
    // and 2500 ms give 1.0 s, so the interval stops at 1.0.
    for (Case c : {Case{40, 0.05f}, Case{400, 0.66f}, Case{90, 0.1f}, Case{1000, 1.0f}, Case{2500, 1.0f}}) {
        peer::test::SetRoundTripOverride(c.roundTripMs);
        SendToEngine(bob, ping);
        EXPECT_TRUE(WaitUntil([&] { return GetPlayerSendInterval(0) == c.interval; })) << c.roundTripMs;
    }
    EXPECT_FLOAT_EQ(GetPlayerSendInterval(1), 0.33f);  // only the sender's own
    // There is no third player, so the result is 0.
    EXPECT_EQ(GetPlayerSendInterval(2), 0.0f);
}

TEST_F(Network, AFramesItemsReachOnlyThePlayersWhoseIntervalElapsed) {
    os::test::UseVirtualClock(true);
    TestPeer fast("Fast"), slow("Slow");
    ASSERT_TRUE(HostWith({&fast, &slow}));
    std::vector<uint8_t> ping;
    AppendNetPing(ping);
    peer::test::SetRoundTripOverride(40);
    SendToEngine(fast, ping);
    ASSERT_TRUE(WaitUntil([] { return GetPlayerSendInterval(0) == 0.05f; }));
    peer::test::SetRoundTripOverride(400);
    SendToEngine(slow, ping);
    ASSERT_TRUE(WaitUntil([] { return GetPlayerSendInterval(1) == 0.66f; }));
    // This first update sets the starting point that later clock advances are measured from.
    UpdateNetwork();  // the clock's starting point

    auto frame = [](double seconds, const char* text) {
        os::test::AdvanceVirtualClock(int64_t(seconds * 1e9));
        for (int i = 0; i < 10; ++i) QueueVector(float(i), 0, 0);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        QueueMatrix(identity);
        QueueMatrix(identity);
        QueueText(text);
        UpdateNetwork();
    };
    // After 0.1 s the fast player (0.05 s) is due and the slow one (0.66 s) is not.
    frame(0.1, "first");
    ASSERT_TRUE(WaitUntil([&] { return PacketsAt(fast).size() == 1; }));
    auto got = PacketsAt(fast)[0];
    EXPECT_EQ(got.vectors.size(), 10u);
    EXPECT_EQ(got.matrices.size(), 2u);
    EXPECT_EQ(got.texts, std::vector<std::string>{"first"});

    // 0.7 s is past the slow player's 0.66 s and the fast player's 0.05 s, so both receive this
    // frame's packet.
    frame(0.6, "second");  // 0.7 s since the slow player was last due
    ASSERT_TRUE(WaitUntil([&] { return PacketsAt(slow).size() == 1 && PacketsAt(fast).size() == 2; }));
    EXPECT_EQ(PacketsAt(slow)[0].texts, std::vector<std::string>{"second"});

    // 0.01 s is below both intervals, so nobody is sent to, yet the queued items are still
    // cleared.
    frame(0.01, "third");  // nobody is due; the packet is emptied all the same
    UpdateNetwork();
    // The fixed sleep gives any stray send time to arrive before the counts are checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(PacketsAt(fast).size(), 2u);
    EXPECT_EQ(PacketsAt(slow).size(), 1u);
    EXPECT_TRUE(Net().packet.empty());
}

TEST_F(Network, TheEleventhPlayerIsRefused) {
    ASSERT_TRUE(HostSession("Ann", "Lobby", 0));
    std::vector<std::unique_ptr<TestPeer>> peers;
    // kMaxNetPlayers remote peers fill the table, and the next join fails.
    for (int i = 0; i < kMaxNetPlayers; ++i) {
        peers.push_back(std::make_unique<TestPeer>("P" + std::to_string(i)));
        ASSERT_TRUE(peers.back()->Join(port)) << i;
    }
    ASSERT_TRUE(WaitUntil([] { return GetPlayerCount() == kMaxNetPlayers; }));
    TestPeer eleventh("Late");
    EXPECT_FALSE(eleventh.Join(port));
    EXPECT_EQ(GetPlayerCount(), kMaxNetPlayers);
    EXPECT_EQ(GetPlayerName(9), "P9");
    EXPECT_EQ(GetPlayerName(10), "");
}

TEST_F(Network, APlayerLeaving) {
    TestPeer bob("Bob");
    auto cid = std::make_unique<TestPeer>("Cid");
    ASSERT_TRUE(HostWith({&bob, cid.get()}));
    // Destroying the peer makes it leave, and the engine drops its entry.
    cid.reset();
    ASSERT_TRUE(WaitUntil([] { return GetPlayerCount() == 1; }));
    EXPECT_EQ(GetPlayerName(0), "Bob");
    EXPECT_EQ(GetPlayerName(1), "");
    EXPECT_TRUE(SendTextToAll("still"));
    EXPECT_TRUE(WaitUntil([&] { return PacketsAt(bob).size() == 1; }));
}

TEST_F(Network, WhenTheHostLeavesTheEarliestPlayerTakesOver) {
    auto hal = std::make_unique<TestPeer>("Hal");
    TestPeer cid("Cid");
    ASSERT_TRUE(hal->Host(port));
    ASSERT_TRUE(JoinSession("Ann", "127.0.0.1"));
    ASSERT_TRUE(cid.Join(port));
    ASSERT_TRUE(WaitUntil([] { return GetPlayerCount() == 2; }));
    // The engine joined before Cid, so once Hal leaves the engine becomes host and Cid is the only
    // other player.
    hal.reset();

    ASSERT_TRUE(WaitUntil([] { return GetPlayerCount() == 1; }));
    EXPECT_EQ(GetPlayerName(0), "Cid");
    EXPECT_TRUE(IsLocalPlayerHost());
    EXPECT_FALSE(IsPlayerHost(0));
    EXPECT_TRUE(WaitUntil([&] { return cid.Session().HostPlayer() == EngineId(); }));

    // The session goes on, and the engine now takes newcomers.
    ASSERT_TRUE(SendTextToAll("on we go"));
    EXPECT_TRUE(WaitUntil([&] { return PacketsAt(cid).size() == 1; }));
    std::string address;
    uint16_t enginePort = 0;
    // Cid learns the engine's port, Dee joins there, and Cid then knows Dee, so the new host
    // passes newcomers on.
    ASSERT_TRUE(cid.Session().GetPeerAddress(EngineId(), &address, &enginePort));
    TestPeer dee("Dee");
    ASSERT_TRUE(dee.Join(enginePort));
    EXPECT_TRUE(WaitUntil([] { return GetPlayerCount() == 2; }));
    EXPECT_TRUE(WaitUntil([&] { return cid.Knows(dee.Id()); }));
}

TEST_F(Network, WhenTheEngineHostLeavesThePlayersMigrate) {
    TestPeer bob("Bob"), cid("Cid");
    ASSERT_TRUE(HostWith({&bob, &cid}));
    // Leaving empties the engine's table. Both peers migrate to Bob, who joined first.
    LeaveNetwork();
    EXPECT_EQ(GetPlayerCount(), 0);
    ASSERT_TRUE(WaitUntil([&] { return bob.Migrations().size() == 1 && cid.Migrations().size() == 1; }));
    EXPECT_EQ(bob.Migrations()[0], bob.Id());
    EXPECT_EQ(cid.Migrations()[0], bob.Id());
}

TEST_F(Network, APlayerNotSentToForTwentySecondsIsDropped) {
    os::test::UseVirtualClock(true);
    TestPeer bob("Bob");
    ASSERT_TRUE(HostWith({&bob}));
    UpdateNetwork();
    // The gap that counts is between updates. After 19 s Bob stays, and after the following 20.5 s
    // he is dropped and his session is terminated.
    os::test::AdvanceVirtualClock(int64_t(19.0 * 1e9));  // a long frame, but not that long
    UpdateNetwork();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(GetPlayerCount(), 1);
    os::test::AdvanceVirtualClock(int64_t(20.5 * 1e9));
    UpdateNetwork();
    EXPECT_TRUE(WaitUntil([] { return GetPlayerCount() == 0; }));
    EXPECT_TRUE(WaitUntil([&] { return bob.Terminated(); }));
}

TEST_F(Network, HostilePacketsChangeNothing) {
    TestPeer bob("Bob");
    ASSERT_TRUE(HostWith({&bob}));
    std::vector<uint8_t> good;
    AppendNetVector(good, {4, 5, 6});
    AppendNetText(good, "hello");
    SendToEngine(bob, good);
    ASSERT_TRUE(WaitUntil([] { return GetPlayerTextCount(0) == 1; }));

    std::vector<std::vector<uint8_t>> hostile;
    // Too short to hold a packet.
    hostile.push_back({1, 2, 3});
    std::vector<uint8_t> lying = good;
    lying[4] += 1;  // payload size one more than sent
    hostile.push_back(lying);
    std::vector<uint8_t> counted = good;
    // Byte 0 is changed to 9.
    counted[0] = 9;
    hostile.push_back(counted);
    std::vector<uint8_t> data;
    AppendNetData(data, "abcd", 4);
    data[12] = 0xFF;  // data length far past the bytes
    hostile.push_back(data);
    for (const auto& packet : hostile) SendToEngine(bob, packet);
    // A fixed sleep is used here because a refused packet changes nothing that could be awaited.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // The good packet's text and vector survive every hostile packet, and no data block was
    // stored.
    EXPECT_EQ(GetPlayerText(0, 0), "hello");
    EXPECT_EQ(GetPlayerVector(0, 0).y, 5.0f);
    std::vector<uint8_t> none;
    EXPECT_FALSE(GetPlayerData(0, none));
}

TEST_F(Network, EveryItemOfTheLargestPacketIsKept) {
    TestPeer bob("Bob");
    ASSERT_TRUE(HostWith({&bob}));
    // Texts to the brim, then a data block that makes it exactly as large as a send may be.
    const size_t texts = (peer::kMaxMessageBytes - kNetHeaderSize - kNetDataHeaderSize) / kNetTextSize;
    std::vector<uint8_t> packet;
    for (size_t i = 0; i < texts; ++i) AppendNetText(packet, std::to_string(i).c_str());
    std::vector<uint8_t> block(peer::kMaxMessageBytes - packet.size() - kNetDataHeaderSize, 7);
    AppendNetData(packet, block.data(), uint32_t(block.size()));
    ASSERT_EQ(packet.size(), peer::kMaxMessageBytes);
    SendToEngine(bob, packet);
    // A longer wait allows for the largest packet.
    ASSERT_TRUE(WaitUntil([&] { return GetPlayerTextCount(0) == int32_t(texts); }, 10000));
    EXPECT_EQ(GetPlayerText(0, int32_t(texts) - 1), String(std::to_string(texts - 1).c_str()));
    std::vector<uint8_t> data;
    ASSERT_TRUE(GetPlayerData(0, data));
    EXPECT_EQ(data, block);
}

TEST_F(Network, WhatCannotBeSentIsRefusedAndSaysSo) {
    os::test::UseVirtualClock(true);
    TestPeer bob("Bob");
    ASSERT_TRUE(HostWith({&bob}));
    UpdateNetwork();

    QueueVector(1, 2, 3);
    const size_t before = Net().packet.size();
    std::vector<uint8_t> block(peer::kMaxMessageBytes, 1);
    QueueData(block.data(), int32_t(block.size()));  // can never fit
    // The oversized block is refused whole, leaving the packet unchanged and the error saying "no
    // room".
    EXPECT_EQ(Net().packet.size(), before);
    EXPECT_NE(std::string(GetNetworkError().Text()).find("no room"), std::string::npos) << GetNetworkError().Text();
    // What exactly fills the packet is taken; nothing more after it.
    const int32_t fill = int32_t(peer::kMaxMessageBytes - before - kNetDataHeaderSize);
    QueueData(block.data(), fill);
    EXPECT_EQ(Net().packet.size(), peer::kMaxMessageBytes);
    // The packet is already full, so the text is dropped.
    QueueText("one too many");
    EXPECT_EQ(Net().packet.size(), peer::kMaxMessageBytes);

    os::test::AdvanceVirtualClock(int64_t(1e9));
    UpdateNetwork();
    ASSERT_TRUE(WaitUntil([&] { return PacketsAt(bob).size() == 1; }, 10000));
    NetPacketContents got = PacketsAt(bob)[0];
    EXPECT_EQ(got.vectors.size(), 1u);
    EXPECT_TRUE(got.texts.empty());
    // What arrives is the vector and the full data block, and not the text.
    EXPECT_EQ(got.data.size(), size_t(fill));

    EXPECT_FALSE(SendText(3, "nobody"));
    EXPECT_EQ(GetNetworkError(), "no such player");
    block.push_back(0);
    // One byte over kMaxMessageBytes is refused by the sender, and its last error names the size.
    EXPECT_FALSE(bob.Session().SendTo(EngineId(), block.data(), block.size(), peer::SendMode::Reliable));
    EXPECT_NE(os::LastError().find(std::to_string(block.size())), std::string::npos) << os::LastError();
}

TEST_F(Network, AfterItsHostVanishesTheSessionIsFoundAndJoinedAtTheNewHost) {
    TestPeer hal("Hal"), bob("Bob"), cid("Cid");
    ASSERT_TRUE(hal.Host(port, 3, "Friday game"));
    ASSERT_TRUE(bob.Join(port));
    ASSERT_TRUE(cid.Join(port));
    // Bob joined first, so he becomes host once Hal vanishes.
    peer::test::Vanish(hal.Session());
    ASSERT_TRUE(WaitUntil([&] { return cid.Session().HostPlayer() == bob.Id(); }, 8000));

    // The search is retried until the session is found again at its new host.
    ASSERT_TRUE(WaitUntil([] { return FindSessions() == 1; }, 5000));
    ASSERT_TRUE(JoinSession("Ann", GetSessionHostName(0)));
    ASSERT_TRUE(WaitUntil([] { return GetPlayerCount() == 2; }))
        << GetPlayerCount() << " players: " << GetPlayerName(0).Text() << ", " << GetPlayerName(1).Text() << ", "
        << GetPlayerName(2).Text();
    EXPECT_EQ(GetPlayerName(0), "Bob");
    EXPECT_TRUE(IsPlayerHost(0));
    EXPECT_FALSE(IsPlayerHost(1));
    EXPECT_FALSE(IsLocalPlayerHost());
    // The session was made for three, and it has three.
    TestPeer dee("Dee");
    // Bob, Cid and the engine make three, the number the session was made for, so Dee is refused.
    EXPECT_FALSE(dee.Join(bob.Session().LocalPort()));
}

TEST_F(Network, NothingIsQueuedOrSentWithoutANetwork) {
    os::ClearLastError();
    QueueText("nobody");
    QueueVector(1, 2, 3);
    // With no network, queueing sets the "no network" error.
    EXPECT_NE(std::string(GetNetworkError().Text()).find("no network"), std::string::npos);
    UpdateNetwork();
    EXPECT_TRUE(Net().packet.empty());
    EXPECT_EQ(GetPlayerCount(), 0);
    EXPECT_FALSE(SendPing(0));
    EXPECT_EQ(GetPlayerName(0), "");
    // Index -1 gives a zero matrix.
    EXPECT_EQ(GetPlayerMatrix(-1, 0).m[0], 0.0f);
}

}  // namespace
