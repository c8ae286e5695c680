/*
 * Runs peer sessions over loopback: several TestPeer objects host and join a session on a port
 * picked for each test, and the tests use WaitUntil to wait for the player sets each peer builds
 * from its own message handler. They then check host identity, peer info, direct sends, discovery
 * answers, refusal, host migration and removal. RawClient speaks ENet directly to send hand-made
 * control messages, so a connection that never proved who it is can be shown to be dropped with
 * nothing delivered. The last test runs the wire Reader over every truncation of a written
 * message.
 */
#include "platform/peer/session.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <memory>

#include "platform/os/last_error.h"
#include "platform/peer/discovery.h"
#include "platform/peer/wire.h"
#include "tests/platform/peer/peer_harness.h"

using peer_harness::FreeUdpPort;
using peer_harness::TestApp;
using peer_harness::TestPeer;
using peer_harness::WaitUntil;

namespace {

class PeerSession : public ::testing::Test {
protected:
    // FreeUdpPort closes its probe socket before returning, so the port is only known to have been
    // free a moment before Host binds it.
    void SetUp() override { port = FreeUdpPort(); }
    // GoogleTest runs TearDown even when an assertion ends a test early, so a round-trip override
    // set by a test is always put back to 0 here.
    void TearDown() override { peer::test::SetRoundTripOverride(0); }

    // Reliable mode lets the receive checks simply wait for delivery instead of allowing for loss.
    static bool Send(TestPeer& from, const TestPeer& to, const std::string& text) {
        return from.Session().SendTo(to.Id(), text.data(), text.size(), peer::SendMode::Reliable);
    }
    // Works on a copy taken under the peer's lock, and requires both the sender id and the exact
    // bytes to match, so the same text sent by another peer does not count.
    static bool Got(const TestPeer& at, const TestPeer& from, const std::string& text) {
        for (const auto& r : at.ReceivedPackets())
            if (r.from == from.Id() && std::string(r.bytes.begin(), r.bytes.end()) == text) return true;
        return false;
    }

    uint16_t port = 0;
};

TEST_F(PeerSession, EveryPlayerLinksWithEveryOtherAndSendsStraightToIt) {
    TestPeer a("Ann"), b("Bob"), c("Cid");
    ASSERT_TRUE(a.Host(port));
    ASSERT_TRUE(b.Join(port));
    ASSERT_TRUE(c.Join(port));
    // A peer's player set leaves out its own id, so a size of 2 means each peer has seen
    // CreatePlayer for both of the others.
    ASSERT_TRUE(
        WaitUntil([&] { return a.Players().size() == 2 && b.Players().size() == 2 && c.Players().size() == 2; }));

    // The host's IndicateConnect handler replies with its name plus one NUL, and the joiner
    // records that reply from a successful ConnectComplete.
    EXPECT_EQ(c.ReplySeen(), std::string("Ann") + '\0');
    for (TestPeer* p : {&a, &b, &c}) EXPECT_EQ(p->Session().HostPlayer(), a.Id());
    peer::PeerInfo info;
    ASSERT_TRUE(c.Session().GetPeerInfo(b.Id(), &info));
    EXPECT_EQ(info.name, "Bob");
    EXPECT_EQ(info.flags, 0u);
    ASSERT_TRUE(c.Session().GetPeerInfo(a.Id(), &info));
    // Only the host carries kPlayerHost, and Bob's flags above are 0.
    EXPECT_EQ(info.flags, peer::kPlayerHost);
    std::string address;
    ASSERT_TRUE(c.Session().GetPeerAddress(b.Id(), &address));
    EXPECT_EQ(address, "127.0.0.1");

    // Cid reaches Bob over its own connection, not through the host.
    ASSERT_TRUE(Send(c, b, "direct"));
    ASSERT_TRUE(Send(b, c, "back"));
    // Unreliable on purpose: on loopback it is still expected to arrive, and it is the only
    // message that Ann should receive.
    ASSERT_TRUE(c.Session().SendTo(a.Id(), "u", 1, peer::SendMode::UnreliableSequenced));
    EXPECT_TRUE(WaitUntil([&] { return Got(b, c, "direct") && Got(c, b, "back") && Got(a, c, "u"); }));
    // Ann counts just Cid's one byte, which shows that the messages between Bob and Cid did not
    // pass through the host.
    EXPECT_EQ(a.ReceivedCount(), 1u);

    uint32_t rtt = 0;
    // A measured round trip only has to be available here, and its value is not checked.
    EXPECT_TRUE(c.Session().GetRoundTrip(b.Id(), &rtt));
    // With the override set, GetRoundTrip reports the forced value instead of the measured one.
    peer::test::SetRoundTripOverride(400);
    ASSERT_TRUE(c.Session().GetRoundTrip(b.Id(), &rtt));
    EXPECT_EQ(rtt, 400u);
}

TEST_F(PeerSession, DiscoveryAnswersEveryRequestOfTheSameProgram) {
    TestPeer a("Ann"), seeker("Sue");
    ASSERT_TRUE(a.Host(port, 0, "Friday game"));
    std::vector<peer::discovery::Answer> answers;
    // The 2 matches the two answers expected below, one for each request.
    peer::DiscoverySettings how{"127.0.0.1", 2, 300};
    ASSERT_TRUE(peer::discovery::Enumerate(TestApp(), "127.0.0.1", port, how,
                                           [&](const peer::discovery::Answer& x) { answers.push_back(x); }));
    ASSERT_EQ(answers.size(), 2u);  // one per request: the same session twice
    EXPECT_EQ(answers[0].instance, answers[1].instance);
    EXPECT_EQ(answers[0].sessionName, "Friday game");
    EXPECT_EQ(answers[0].address, "127.0.0.1");

    peer::AppId other = TestApp();
    // Flipping one bit gives a different program id, and the host must not answer it at all.
    other[0] ^= 1;
    answers.clear();
    peer::discovery::Enumerate(other, "127.0.0.1", port, how, [&](const auto& x) { answers.push_back(x); });
    EXPECT_TRUE(answers.empty());

    // Mangled answers are not taken.
    auto good = peer::discovery::Response(TestApp(), answers.empty() ? peer::InstanceId{} : answers[0].instance, "x");
    peer::discovery::Answer out;
    EXPECT_TRUE(peer::discovery::ReadResponse(good.data(), good.size(), TestApp(), &out));
    // Every proper prefix, including the empty one, must be rejected.
    for (size_t cut = 0; cut < good.size(); ++cut)
        EXPECT_FALSE(peer::discovery::ReadResponse(good.data(), cut, TestApp(), &out)) << cut;
    // Extra bytes past the declared name length make the whole response invalid; they are not
    // skipped.
    good.back() = 'y';
    good.push_back('z');  // length byte says 1, two bytes follow
    EXPECT_FALSE(peer::discovery::ReadResponse(good.data(), good.size(), TestApp(), &out));
}

TEST_F(PeerSession, NewcomersAreTurnedAwayWhenFullOrRefused) {
    TestPeer a("Ann"), b("Bob"), c("Cid");
    // The limit of 2 counts the host, so Ann and Bob fill the session and Cid is turned away.
    ASSERT_TRUE(a.Host(port, 2));
    ASSERT_TRUE(b.Join(port));
    EXPECT_FALSE(c.Join(port));
    // The reason for the refusal is read back through os::LastError.
    EXPECT_NE(os::LastError().find("full"), std::string::npos) << os::LastError();

    TestPeer d("Dee"), e("Eve");
    uint16_t port2 = FreeUdpPort();
    ASSERT_TRUE(d.Host(port2));
    // TestPeer sets m.refuse from this flag while it handles IndicateConnect.
    d.RefuseNewcomers(true);
    EXPECT_FALSE(e.Join(port2));
    // A refused joiner must never appear as a player on the host.
    EXPECT_TRUE(d.Players().empty());
    d.RefuseNewcomers(false);
    EXPECT_TRUE(e.Join(port2));  // a refused peer may try again

    TestPeer f("Fay");
    // The short 300 ms timeout makes the attempt to reach an unbound port fail quickly.
    EXPECT_FALSE(f.Session().Connect(TestApp(), "127.0.0.1", FreeUdpPort(), 300));  // nobody there
}

TEST_F(PeerSession, WhenTheHostLeavesTheEarliestPlayerHostsAndTheSessionGoesOn) {
    // Held by unique_ptr so Ann's session can be destroyed in the middle of the test while Bob and
    // Cid stay up.
    auto a = std::make_unique<TestPeer>("Ann");
    TestPeer b("Bob"), c("Cid");
    ASSERT_TRUE(a->Host(port));
    ASSERT_TRUE(b.Join(port));
    ASSERT_TRUE(c.Join(port));
    ASSERT_TRUE(WaitUntil([&] { return b.Players().size() == 2 && c.Players().size() == 2; }));
    peer::PlayerId annId = a->Id();
    a.reset();

    ASSERT_TRUE(WaitUntil([&] { return b.Migrations().size() == 1 && c.Migrations().size() == 1; }));
    // Bob joined before Cid, so both survivors must name Bob as the new host.
    EXPECT_EQ(b.Migrations()[0], b.Id());
    EXPECT_EQ(c.Migrations()[0], b.Id());
    EXPECT_FALSE(b.Knows(annId));
    EXPECT_FALSE(c.Knows(annId));
    EXPECT_EQ(c.Session().HostPlayer(), b.Id());

    // The new host takes newcomers on its own port, and they link with everyone.
    uint16_t bobPort = 0;
    std::string bobAddress;
    // The overload with a port argument gives Bob's own listening port, which newcomers use once
    // he is host.
    ASSERT_TRUE(c.Session().GetPeerAddress(b.Id(), &bobAddress, &bobPort));
    TestPeer d("Dee");
    ASSERT_TRUE(d.Join(bobPort));
    EXPECT_TRUE(WaitUntil([&] { return c.Knows(d.Id()) && b.Knows(d.Id()) && d.Players().size() == 2; }));
    // Ids keep increasing after migration, so Dee gets an id above Cid's.
    EXPECT_GT(d.Id(), c.Id());
}

TEST_F(PeerSession, OnlyTheHostRemovesAPlayerAndThatPlayerIsOut) {
    TestPeer a("Ann"), b("Bob"), c("Cid");
    ASSERT_TRUE(a.Host(port));
    ASSERT_TRUE(b.Join(port));
    ASSERT_TRUE(c.Join(port));
    ASSERT_TRUE(WaitUntil([&] { return b.Players().size() == 2; }));
    // Bob is not the host, so his request to remove Cid must fail.
    EXPECT_FALSE(b.Session().DestroyPeer(c.Id()));
    ASSERT_TRUE(a.Session().DestroyPeer(c.Id()));
    // The removed player gets TerminateSession, and the others drop him without any host
    // migration.
    EXPECT_TRUE(WaitUntil([&] { return !a.Knows(c.Id()) && !b.Knows(c.Id()) && c.Terminated(); }));
    EXPECT_TRUE(c.Players().empty());
    EXPECT_TRUE(b.Migrations().empty());
}

// A raw ENet connection that speaks the session's control messages, for the cases a real
// peer never produces.
class RawClient {
public:
    // Creates a client host with room for one peer, connects with kConnectMagic as the connect
    // data, and waits up to 2 s for the connect event.
    explicit RawClient(uint16_t port) {
        host_ = enet_host_create(nullptr, 1, peer::wire::kChannelCount, 0, 0);
        ENetAddress to{};
        enet_address_set_host_ip(&to, "127.0.0.1");
        to.port = port;
        peer_ = enet_host_connect(host_, &to, peer::wire::kChannelCount, peer::wire::kConnectMagic);
        connected_ = Pump(ENET_EVENT_TYPE_CONNECT);
    }
    ~RawClient() { enet_host_destroy(host_); }
    bool Connected() const { return connected_; }
    // Flushing sends the packet at once instead of waiting for the next enet_host_service call.
    void Send(uint8_t channel, const std::vector<uint8_t>& bytes) {
        enet_peer_send(peer_, channel, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(host_);
    }
    // True once the other side closed this connection.
    bool Pump(ENetEventType wanted, int milliseconds = 2000) {
        // Returns true as soon as an event of type wanted arrives; received packets are freed and
        // otherwise ignored, and other events are skipped until the deadline.
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        ENetEvent event;
        while (std::chrono::steady_clock::now() < until) {
            // Each service call waits at most 10 ms, so the deadline is checked often; no event
            // and errors both just loop.
            if (enet_host_service(host_, &event, 10) <= 0) continue;
            if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
            if (event.type == wanted) return true;
        }
        return false;
    }

private:
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
    bool connected_ = false;
};

TEST_F(PeerSession, AConnectionSpeaksOnlyForThePlayerItProvedToBe) {
    TestPeer a("Ann"), b("Bob"), c("Cid");
    ASSERT_TRUE(a.Host(port));
    ASSERT_TRUE(b.Join(port));
    ASSERT_TRUE(c.Join(port));
    ASSERT_TRUE(WaitUntil([&] { return b.Players().size() == 2; }));
    uint16_t bobPort = 0;
    std::string ignored;
    // Connects straight to Bob's port, not the host's, to test how a non-host member handles
    // strangers.
    ASSERT_TRUE(a.Session().GetPeerAddress(b.Id(), &ignored, &bobPort));

    // Application bytes before any proof are not delivered, and the stranger is dropped.
    {
        RawClient stranger(bobPort);
        ASSERT_TRUE(stranger.Connected());
        // These application bytes arrive before any proof of identity and must not reach Bob's
        // handler.
        stranger.Send(peer::wire::kReliableChannel, {1, 2, 3});
        // A host-only order from a connection that is not the host's is not obeyed.
        peer::wire::Writer removed(peer::wire::kRemoved);
        // Asks for Cid's removal, an order only the host may give.
        removed.U32(c.Id());
        stranger.Send(peer::wire::kControlChannel, removed.Bytes());
        EXPECT_TRUE(stranger.Pump(ENET_EVENT_TYPE_DISCONNECT));
    }
    // Claiming to be Cid without the host's introduction gets nowhere either.
    {
        RawClient impostor(bobPort);
        ASSERT_TRUE(impostor.Connected());
        // The app id is written where the session instance belongs, so the hello names a session
        // this peer is not in.
        peer::wire::Writer hello(peer::wire::kMeshHello);
        peer::AppId app = TestApp();
        hello.Raw(app.data(), app.size());
        hello.Raw(app.data(), app.size());  // not the session's instance
        hello.U32(c.Id());
        hello.U64(0);
        impostor.Send(peer::wire::kControlChannel, hello.Bytes());
        EXPECT_TRUE(impostor.Pump(ENET_EVENT_TYPE_DISCONNECT));
    }
    // Neither raw connection delivered anything, and Cid is still known, so the false removal
    // order was ignored.
    EXPECT_EQ(b.ReceivedCount(), 0u);
    EXPECT_TRUE(b.Knows(c.Id()));
    EXPECT_EQ(b.Players().size(), 2u);
}

TEST(PeerWire, ReaderNeverReadsPastItsBytes) {
    peer::wire::Writer w(peer::wire::kIntroduce);
    w.U32(7);
    w.Str(std::string(200, 'n'));  // names are cut to their limit on the way out
    const auto& bytes = w.Bytes();
    // One type byte, four id bytes, one length byte and the name cut to kMaxName.
    ASSERT_EQ(bytes.size(), 1 + 4 + 1 + peer::wire::kMaxName);
    // At every cut the reads run out of bytes, and AtEnd must then be false, so a short message is
    // never taken as complete.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        peer::wire::Reader r(bytes.data(), cut);
        r.U8();
        r.U32();
        r.Str();
        EXPECT_FALSE(r.AtEnd()) << cut;
    }
    peer::wire::Reader whole(bytes.data(), bytes.size());
    EXPECT_EQ(whole.U8(), peer::wire::kIntroduce);
    EXPECT_EQ(whole.U32(), 7u);
    EXPECT_EQ(whole.Str().size(), peer::wire::kMaxName);
    EXPECT_TRUE(whole.AtEnd());
}

}  // namespace
