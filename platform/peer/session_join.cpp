/*
 * Runs the join handshake on the service thread from all three sides. The host answers a hello by
 * giving the newcomer the next id past maxSeenId. It sends the newcomer an accept listing each
 * member with its address and a fresh token, and sends each member an introduction that carries
 * the same token. The newcomer connects to every member and shows that token in a mesh hello; a
 * member checks it against the introduction and welcomes the newcomer. Once every outgoing mesh
 * connection is welcomed, the newcomer tells the host it joined, and the host's player-joined
 * notice makes members count it in; a hello that arrives while another newcomer is still pending
 * is parked until that one finishes.
 */
#include "platform/peer/session_impl.h"

#include <algorithm>

// Joining, from both ends: the host that accepts a newcomer and introduces it, the members
// that link with it, and the newcomer that links with everyone before it counts as joined.
namespace peer {

// Host side, for a link still in AwaitHello, reached from OnControl or from a replayed parked
// hello; any bytes left after the app id and name mean a malformed hello and drop the connection.
void Session::Impl::OnHello(Link* link, wire::Reader& in) {
    AppId theirs{};
    in.Raw(theirs.data(), theirs.size());
    std::string name = in.Str();
    if (!in.AtEnd()) return DropLink(link, wire::kReasonProtocol);

    // The refusal is queued before disconnect_later so that it still goes out, and Closing keeps
    // LinkOf and DropLink from treating the link as live again.
    auto refuse = [&](uint8_t reason) {
        wire::Writer no(wire::kRefuse);
        no.U8(reason);
        SendControl(link, no);
        enet_peer_disconnect_later(link->peer, wire::kReasonRefused);
        link->state = LinkState::Closing;
    };
    if (!inSession || !LocalIsHost()) return refuse(wire::kRefuseNotHost);
    if (theirs != app) return refuse(wire::kRefuseWrongApp);
    // With three entries in players and maxPlayers 3, count is 4 and the newcomer is refused as
    // full; a maxPlayers of 0 means no limit.
    int32_t count = int32_t(players.size()) + 1;  // the newcomer too
    if (rules.maxPlayers > 0 && count > rules.maxPlayers) return refuse(wire::kRefuseFull);

    // The handler may veto the newcomer through ask.refuse, and whatever it leaves in ask.reply is
    // passed back to the newcomer in the accept.
    Message ask;
    ask.type = MessageType::IndicateConnect;
    ask.name = name;
    ask.address = Ip(link->peer->address);
    Deliver(ask);
    if (ask.refuse) return refuse(wire::kRefuseByApplication);

    Player newcomer;
    // One past the highest id ever seen, so ids grow with join order and are not reused: with
    // maxSeenId 7 the newcomer gets 8. MigrateHost relies on the smallest id being the earliest
    // player.
    newcomer.id = maxSeenId + 1;
    newcomer.name = name;
    newcomer.address = ask.address;
    newcomer.port = link->peer->address.port;
    // The player is recorded at once, so it counts toward the limit and OnJoined can find it, but
    // it stays uncreated and unannounced until the newcomer says it joined.
    AddPlayer(newcomer);
    link->state = LinkState::Newcomer;
    link->player = newcomer.id;
    // Twice the usual handshake time, since the newcomer must first link with every member; if it
    // runs out, CheckDeadlines drops the link and forgets the player.
    link->deadline = Clock::now() + 2 * kHandshakeTimeout;

    // The same token goes to the members and to the newcomer; a member only accepts a mesh hello
    // whose token matches the host's introduction.
    uint64_t token = RandomWord();
    wire::Writer introduce(wire::kIntroduce);
    introduce.U32(newcomer.id);
    introduce.U64(token);
    introduce.Str(name);

    wire::Writer accept(wire::kAccept);
    accept.U32(newcomer.id);
    accept.U32(localId);
    accept.Raw(instance.data(), instance.size());
    accept.Str(sessionName);
    accept.Blob(ask.reply);
    accept.U64(token);
    // Only members whose player record still exists are listed, so the count written next matches
    // the entries that follow it.
    std::vector<Link*> members;
    for (auto& other : links)
        if (other->state == LinkState::Member && players.count(other->player)) members.push_back(other.get());
    accept.U8(uint8_t(members.size()));
    for (Link* member : members) {
        // The introduction and the newcomer's mesh hello travel on different connections, so a
        // member may hear the mesh hello first; OnMeshHello keeps that claim until OnIntroduce
        // arrives.
        SendControl(member, introduce);
        const Player& p = players.at(member->player);
        accept.U32(p.id);
        accept.Str(p.name);
        // The member's address as this host's ENet sees it, which the newcomer connects to
        // directly.
        accept.U32(member->peer->address.host);
        accept.U16(member->peer->address.port);
    }
    std::string hostName;
    {
        // localName can be written by other threads, so it is read under mu.
        std::lock_guard<std::mutex> lock(mu);
        hostName = localName;
    }
    accept.Str(hostName);
    SendControl(link, accept);
    // Apart from the answer, which players of earlier versions read to its last byte.
    wire::Writer rulesMessage(wire::kRules);
    rulesMessage.U32(uint32_t(rules.maxPlayers));
    rulesMessage.U16(rules.port);
    SendControl(link, rulesMessage);
}

// True while any host-side link is still in Newcomer, that is, accepted but neither joined nor
// timed out.
bool Session::Impl::NewcomerPending() const {
    return std::any_of(links.begin(), links.end(), [](auto& l) { return l->state == LinkState::Newcomer; });
}

// One newcomer at a time: the next parked hello is answered once no newcomer is pending.
void Session::Impl::AnswerParkedHello() {
    if (NewcomerPending()) return;
    for (auto& link : links) {
        // A link whose peer is already gone has nobody left to answer.
        if (link->state != LinkState::AwaitHello || link->parkedHello.empty() || !link->peer) continue;
        // The hello is taken out of the link so that it is answered only once, and only the first
        // one found is answered; the next waits until this newcomer joins (OnJoined) or times out
        // (CheckDeadlines).
        std::vector<uint8_t> hello = std::move(link->parkedHello);
        link->parkedHello.clear();
        wire::Reader in(hello.data(), hello.size());
        return OnHello(link.get(), in);
    }
}

// Reached only for a Newcomer link sending an empty kJoined; if the newcomer's record was removed
// in the meantime, the connection is dropped as a protocol fault.
void Session::Impl::OnJoined(Link* link) {
    auto it = players.find(link->player);
    if (it == players.end()) return DropLink(link, wire::kReasonProtocol);
    link->state = LinkState::Member;
    {
        std::lock_guard<std::mutex> lock(mu);
        // created is read by other threads, so it is set under mu.
        it->second.created = true;
    }
    wire::Writer joined(wire::kPlayerJoined);
    joined.U32(link->player);
    // Each other member then moves its own MeshIn link for this player to Member in
    // OnPlayerJoined.
    for (auto& other : links)
        if (other.get() != link && other->state == LinkState::Member) SendControl(other.get(), joined);
    DeliverPlayer(MessageType::CreatePlayer, link->player);
    // The newcomer is no longer pending, so the next parked hello can be answered.
    AnswerParkedHello();
}

// Accepted only from the host. A malformed introduction, id 0, a player already known or a full
// table is silently ignored; an entry not used within twice the handshake time is erased by
// CheckDeadlines.
void Session::Impl::OnIntroduce(wire::Reader& in) {
    PlayerId id = in.U32();
    Introduction introduction;
    introduction.token = in.U64();
    introduction.name = in.Str();
    if (!in.AtEnd() || id == 0 || players.count(id) || introductions.size() >= wire::kMaxMembers) return;
    introduction.deadline = Clock::now() + 2 * kHandshakeTimeout;
    introductions[id] = introduction;
    // Keeps this peer's own id counter ahead of the newcomer, so that if it becomes host after
    // migration it does not hand out the same id again.
    maxSeenId = std::max(maxSeenId, id);
    // Binds any connection whose mesh hello came before this introduction.
    for (auto& link : links)
        if (link->state == LinkState::AwaitHello && link->claimed == id) TryBindMesh(link.get());
}

// Member side, for a connection that has not yet said who it is. It must name this app and this
// session instance and an id not already a player, otherwise it is dropped.
void Session::Impl::OnMeshHello(Link* link, wire::Reader& in) {
    AppId theirApp{};
    InstanceId theirInstance{};
    in.Raw(theirApp.data(), theirApp.size());
    in.Raw(theirInstance.data(), theirInstance.size());
    PlayerId id = in.U32();
    uint64_t token = in.U64();
    if (!in.AtEnd() || !inSession || theirApp != app || theirInstance != instance || id == 0 || players.count(id))
        return DropLink(link, wire::kReasonProtocol);
    link->claimed = id;
    link->claimedToken = token;
    TryBindMesh(link);  // or later, when the host's introduction arrives
}

// The introduction is erased once used, so a second connection claiming the same id finds nothing
// to bind to; a wrong token drops the connection.
void Session::Impl::TryBindMesh(Link* link) {
    auto it = introductions.find(link->claimed);
    if (it == introductions.end()) return;
    if (it->second.token != link->claimedToken) return DropLink(link, wire::kReasonProtocol);
    Player newcomer;
    newcomer.id = link->claimed;
    newcomer.name = it->second.name;
    newcomer.address = Ip(link->peer->address);
    newcomer.port = link->peer->address.port;
    introductions.erase(it);
    AddPlayer(newcomer);
    // The connection is proved, but the player stays uncreated until the host's player-joined
    // notice, or until AdmitIntroduced if the host is lost first.
    link->state = LinkState::MeshIn;
    link->player = newcomer.id;
    link->deadline = Clock::now() + 2 * kHandshakeTimeout;
    wire::Writer welcome(wire::kMeshWelcome);
    // The welcome carries our id; the newcomer checks that it matches the member it connected to.
    welcome.U32(localId);
    SendControl(link, welcome);
}

// Promotes only a MeshIn connection for that id; any other case is ignored without dropping
// anything.
void Session::Impl::OnPlayerJoined(wire::Reader& in) {
    PlayerId id = in.U32();
    if (!in.AtEnd()) return;
    Link* link = LinkOf(id);
    if (!link || link->state != LinkState::MeshIn) return;
    auto it = players.find(id);
    if (it == players.end()) return;
    link->state = LinkState::Member;
    {
        std::lock_guard<std::mutex> lock(mu);
        it->second.created = true;
    }
    DeliverPlayer(MessageType::CreatePlayer, id);
}

// Ignored while already in a session or joining. app is what the hello and every mesh hello will
// carry.
void Session::Impl::StartJoin(const Command& command) {
    if (inSession || joining) return;
    app = command.app;
    joining = true;
    joinDeadline = command.deadline;
    {
        // Until the host says otherwise (a host of an earlier version does not), the session
        // is where it was joined, without a limit.
        std::lock_guard<std::mutex> lock(mu);
        // rules is written under mu. Its port is the address joined, which ServeDiscoveryPort uses
        // if this peer later becomes host.
        rules = SessionRules{};
        rules.port = command.address.port;
    }
    // The connect magic lets the other end's CONNECT handling accept the connection; the hello
    // itself goes out once HandleEvent sees it connected.
    ENetPeer* peer = enet_host_connect(host, &command.address, wire::kChannelCount, wire::kConnectMagic);
    if (!peer) return FailJoin("no free connection");
    // Player 0 until the accept names the host.
    NewLink(peer, LinkState::ToHost, 0);
}

// Newcomer side. The whole answer is read and checked before any state changes; the member loop
// stops early once a read fails.
void Session::Impl::OnAccept(Link* link, wire::Reader& in) {
    PlayerId mine = in.U32();
    PlayerId hostPlayer = in.U32();
    InstanceId theirInstance{};
    in.Raw(theirInstance.data(), theirInstance.size());
    std::string theirSession = in.Str();
    std::string reply = in.Blob();
    uint64_t token = in.U64();
    size_t count = in.U8();
    struct Member {
        Player player;
        ENetAddress address;
    };
    std::vector<Member> members;
    for (size_t i = 0; i < count && in.Ok(); ++i) {
        Member m{};
        m.player.id = in.U32();
        m.player.name = in.Str();
        m.address.host = in.U32();
        m.address.port = in.U16();
        members.push_back(m);
    }
    std::string hostName = in.Str();
    // Every id must be a real, distinct player other than us.
    bool sound = in.AtEnd() && mine != 0 && hostPlayer != 0 && mine != hostPlayer && count <= wire::kMaxMembers;
    for (size_t i = 0; sound && i < members.size(); ++i) {
        PlayerId id = members[i].player.id;
        sound = id != 0 && id != mine && id != hostPlayer;
        for (size_t j = 0; sound && j < i; ++j) sound = members[j].player.id != id;
    }
    if (!sound) return FailJoin("the host's answer was malformed");

    // Committed only now, so a malformed answer leaves the local and host ids at zero.
    instance = theirInstance;
    sessionName = theirSession;
    joinReply = reply;
    {
        std::lock_guard<std::mutex> lock(mu);
        localId = mine;
        hostId = hostPlayer;
    }
    // Our id is the newest so far; AddPlayer raises maxSeenId further for any member with a higher
    // id.
    maxSeenId = mine;
    Player hostEntry;
    hostEntry.id = hostPlayer;
    hostEntry.name = hostName;
    hostEntry.flags = kPlayerHost;
    hostEntry.address = Ip(link->peer->address);
    hostEntry.port = link->peer->address.port;
    AddPlayer(hostEntry);
    link->player = hostPlayer;
    // The host connection is proved by the accept itself, so it goes straight to MeshReady;
    // FinishJoin makes it a Member and sends it kJoined.
    link->state = LinkState::MeshReady;
    for (Member& m : members) {
        m.player.address = Ip(m.address);
        m.player.port = m.address.port;
        AddPlayer(m.player);
        // Each member is connected to here; the token stored on the link is sent in the mesh hello
        // once the connection is up.
        ENetPeer* peer = enet_host_connect(host, &m.address, wire::kChannelCount, wire::kConnectMagic);
        // FailJoin drops every connection opened so far, the host's included.
        if (!peer) return FailJoin("no free connection");
        Link* meshLink = NewLink(peer, LinkState::MeshOut, m.player.id);
        meshLink->claimedToken = token;
    }
    // With no members to link with, the join finishes at once.
    bool all = std::none_of(links.begin(), links.end(), [](auto& l) { return l->state == LinkState::MeshOut; });
    if (all) FinishJoin();
}

// Read with Ok rather than AtEnd, so a longer rules message is still taken; a limit that reads as
// negative, such as 0xFFFFFFFF becoming -1, is ignored.
void Session::Impl::OnRules(wire::Reader& in) {
    SessionRules received;
    received.maxPlayers = int32_t(in.U32());
    received.port = in.U16();
    // Later versions may say more; what is known is taken.
    if (!in.Ok() || received.maxPlayers < 0) return;
    std::lock_guard<std::mutex> lock(mu);
    rules = received;
}

void Session::Impl::OnMeshWelcome(Link* link, wire::Reader& in) {
    PlayerId id = in.U32();
    // A member answering with another id fails the whole join, not just this connection.
    if (!in.AtEnd() || id != link->player) return FailJoin("a player of the session answered as another");
    link->state = LinkState::MeshReady;
    bool all = std::none_of(links.begin(), links.end(), [](auto& l) { return l->state == LinkState::MeshOut; });
    if (all) FinishJoin();
}

// Every MeshReady connection becomes a Member; only the host's is told kJoined, which triggers the
// host's player-joined notice to the others.
void Session::Impl::FinishJoin() {
    joining = false;
    inSession = true;
    std::vector<PlayerId> ids;
    for (auto& link : links) {
        if (link->state != LinkState::MeshReady) continue;
        link->state = LinkState::Member;
        if (link->player == hostId) SendControl(link.get(), wire::Writer(wire::kJoined));
    }
    {
        std::lock_guard<std::mutex> lock(mu);
        // Our own record is added here directly, not through AddPlayer, with the local flag and
        // the port this host bound.
        Player& me = players[localId];
        me.id = localId;
        me.name = localName;
        me.flags = kPlayerLocal;
        me.port = host->address.port;
        // Every known player is marked created at once; the ids are collected under mu and
        // announced after it is released, since the handler never runs with mu held.
        for (auto& [id, player] : players) {
            player.created = true;
            ids.push_back(id);
        }
    }
    // Flushed so that kJoined leaves without waiting for the loop's own flush.
    enet_host_flush(host);
    // Remote players are announced first, then our own, then the completion with the host's reply;
    // joinReply is a member, so its bytes outlive the call.
    for (PlayerId id : ids)
        if (id != localId) DeliverPlayer(MessageType::CreatePlayer, id);
    DeliverPlayer(MessageType::CreatePlayer, localId);
    Message complete;
    complete.type = MessageType::ConnectComplete;
    complete.succeeded = true;
    complete.data = reinterpret_cast<const uint8_t*>(joinReply.data());
    complete.size = joinReply.size();
    Deliver(complete);
    std::lock_guard<std::mutex> lock(mu);
    // Wakes whoever waits on joinChanged for the join result.
    joinPending = false;
    joinOk = true;
    joinChanged.notify_all();
}

// Drops every connection and forgets every player and both ids, so a later join starts clean; the
// waiter then reads the reason from joinReason.
void Session::Impl::FailJoin(const std::string& reason) {
    joining = false;
    for (auto& link : links) DropLink(link.get(), wire::kReasonLeaving);
    {
        std::lock_guard<std::mutex> lock(mu);
        players.clear();
        localId = hostId = 0;
    }
    Message complete;
    complete.type = MessageType::ConnectComplete;
    complete.succeeded = false;
    Deliver(complete);
    std::lock_guard<std::mutex> lock(mu);
    joinPending = false;
    joinOk = false;
    joinReason = reason;
    joinChanged.notify_all();
}

}  // namespace peer
