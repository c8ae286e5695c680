#include "platform/peer/session_impl.h"

// Leaving and migration: a connection lost, a player removed, the host replaced by the
// earliest player, the session ended for this peer, handshakes that took too long.
namespace peer {

void Session::Impl::OnLinkLost(Link* link, uint32_t reason) {
    if (joining && (link->state == LinkState::ToHost || link->state == LinkState::MeshOut ||
                    link->state == LinkState::MeshReady)) {
        link->state = LinkState::Closing;
        return FailJoin("the connection was lost");
    }
    PlayerId id = link->player;
    link->player = 0;
    if (id == 0 || !players.count(id)) return;
    bool wasHost = id == hostId;
    if (wasHost && reason == wire::kReasonRemoved) return Terminate();
    RemoveRemote(id, true);
    if (wasHost && inSession) {
        AdmitIntroduced();
        MigrateHost(id);
    }
}

void Session::Impl::AdmitIntroduced() {
    // Newcomers the lost host introduced and that linked with us wait for the host to say
    // they are in, which it never will: they hold its token and count themselves in, so they
    // are in. One that had not finished joining fails now and leaves again.
    std::vector<PlayerId> admitted;
    for (auto& link : links) {
        if (link->state != LinkState::MeshIn || !link->peer) continue;
        auto it = players.find(link->player);
        if (it == players.end()) continue;
        link->state = LinkState::Member;
        {
            std::lock_guard<std::mutex> lock(mu);
            it->second.created = true;
        }
        admitted.push_back(link->player);
    }
    for (PlayerId id : admitted) DeliverPlayer(MessageType::CreatePlayer, id);
}

void Session::Impl::RemoveRemote(PlayerId id, bool announce) {
    bool created = false;
    {
        std::lock_guard<std::mutex> lock(mu);
        auto it = players.find(id);
        if (it == players.end() || id == localId) return;
        created = it->second.created;
        players.erase(it);
    }
    if (Link* link = LinkOf(id)) link->player = 0;
    if (created && announce) DeliverPlayer(MessageType::DestroyPlayer, id);
}

void Session::Impl::MigrateHost(PlayerId leaving) {
    // Every peer knows the same players, so every peer picks the same one: the earliest
    // joined, which holds the smallest id.
    PlayerId next = 0;
    {
        std::lock_guard<std::mutex> lock(mu);
        for (auto& [id, player] : players)
            if (player.created && id != leaving) {
                next = id;
                break;
            }
        if (next == 0) return;
        hostId = next;
        players[next].flags |= kPlayerHost;
    }
    Message message;
    message.type = MessageType::HostMigrate;
    message.player = next;
    Deliver(message);
}

void Session::Impl::Terminate() {
    for (auto& link : links) DropLink(link.get(), wire::kReasonLeaving);
    std::vector<PlayerId> remote;
    PlayerId me;
    {
        std::lock_guard<std::mutex> lock(mu);
        for (auto& [id, player] : players)
            if (id != localId && player.created) remote.push_back(id);
        me = localId;
        players.clear();
        localId = hostId = 0;
    }
    inSession = false;
    ended = true;
    for (PlayerId id : remote) DeliverPlayer(MessageType::DestroyPlayer, id);
    if (me) DeliverPlayer(MessageType::DestroyPlayer, me);
    Message message;
    message.type = MessageType::TerminateSession;
    Deliver(message);
}

void Session::Impl::CheckDeadlines() {
    auto now = Clock::now();
    if (joining && now > joinDeadline) FailJoin("no answer in time");
    for (auto it = introductions.begin(); it != introductions.end();)
        it = now > it->second.deadline ? introductions.erase(it) : std::next(it);
    for (auto& link : links) {
        bool waiting = link->state == LinkState::AwaitHello || link->state == LinkState::Newcomer ||
                       link->state == LinkState::MeshIn;
        if (waiting && now > link->deadline) {
            PlayerId id = link->player;
            DropLink(link.get(), wire::kReasonProtocol);
            if (id) RemoveRemote(id, false);
        }
    }
    AnswerParkedHello();  // a newcomer that never finished holds no one up
}

}  // namespace peer
