#pragma once
#include <cstdint>
#include <vector>

#include "engine/net/net_types.h"
#include "engine/text/kx_string.h"

/// @file
/// Peer-to-peer sessions: find sessions on the local network, host or join one, keep up to
/// ten remote players, and exchange texts, vectors, matrices and data blocks in one packet
/// per frame. Player indexes count the active remote players from 0, in table order.

/// Starts the network layer afresh (port 2701, ping interval 10 s); the session
/// operations start it themselves when needed.
void InitNetwork();
/// Leaves any session and stops the network layer.
void ShutdownNetwork();
/// Leaves the session and stops the network layer, if it is running.
void LeaveNetwork();

/// Sets the port sessions are hosted, found and joined on (2701 by default).
void SetNetPort(int32_t port);
/// The port sessions use.
int32_t GetNetPort();
/// Sets the time since the last round of pings.
void SetPingTimer(float seconds);
/// The time since the last round of pings, in seconds.
float GetPingTimer();
/// Sets how often every player is pinged, in seconds.
void SetPingInterval(float seconds);
/// How often every player is pinged, in seconds.
float GetPingInterval();

/// Looks for sessions on the local network; returns how many were found (0 on failure).
int32_t FindSessions();  // sessions found on the local network
/// The host name of a found session, by index from 0; "" for no such session.
String GetSessionHostName(int32_t session);  // "" for no such session
/// Hosts a session of that name for up to maxPlayers; false when it could not be
/// started (GetNetworkError says why).
bool HostSession(const String& playerName, const String& sessionName, int32_t maxPlayers);
/// Joins the session hosted on hostName; false when the connection was refused or failed.
bool JoinSession(const String& playerName, const String& hostName);

/// Number of active remote players.
int32_t GetPlayerCount();
/// The player's name; "" for no such player.
String GetPlayerName(int32_t player);
/// The host name the player connects from; "" for no such player.
String GetPlayerHostName(int32_t player);
/// Seconds between packets to the player, from its round-trip time; 0 for no such player.
float GetPlayerSendInterval(int32_t player);  // seconds between packets to it; 0 for none
/// Whether the player hosts the session now; false for no such player.
bool IsPlayerHost(int32_t player);
/// Whether this program hosts the session now.
bool IsLocalPlayerHost();
/// Number of texts received from the player since its texts were last cleared.
int32_t GetPlayerTextCount(int32_t player);
/// A text received from the player, by index from 0; "" when there is none.
String GetPlayerText(int32_t player, int32_t text);  // "" when there is none
/// Number of vectors in the player's last packet.
int32_t GetPlayerVectorCount(int32_t player);
/// A vector of the player's last packet, by index from 0; three NaNs when there is none.
NetVector GetPlayerVector(int32_t player, int32_t vector);  // three NaNs when none
/// Number of matrices in the player's last packet.
int32_t GetPlayerMatrixCount(int32_t player);
/// A matrix of the player's last packet, by index from 0; zeros when there is none.
NetMatrix GetPlayerMatrix(int32_t player, int32_t matrix);  // zeros when none
/// The last data block from the player into data; false when there is none.
bool GetPlayerData(int32_t player, std::vector<uint8_t>& data);  // false when none

/// Adds a text to the packet UpdateNetwork sends.
void QueueText(const String& text);
/// Adds the vector (x, y, z) to the packet UpdateNetwork sends.
void QueueVector(float x, float y, float z);
/// Adds a vector to the packet UpdateNetwork sends.
void QueueVector(const NetVector& vector);
/// Adds a matrix (16 reals, row-major) to the packet UpdateNetwork sends; null adds nothing.
void QueueMatrix(const float values[16]);
/// Adds a data block to the packet UpdateNetwork sends; a bad length adds nothing.
void QueueData(const void* bytes, int32_t length);
// Each Queue operation refuses an item that would make the frame's packet larger than one
// send may carry, and GetNetworkError says why.

/// Sends a text to the player at once, reliably; false when it cannot go (no such player,
/// no session), with the reason kept for GetNetworkError.
bool SendText(int32_t player, const String& text);
/// Sends a text to every active player at once; false when it could not be sent.
bool SendTextToAll(const String& text);
/// Pings the player, so its round-trip time sets its send interval; false on failure.
bool SendPing(int32_t player);

/// Why the last network operation on this thread failed, in the system's words, or "".
String GetNetworkError();

/// The per-frame step: pings, send intervals, texts cleared, players silent too long
/// dropped, the queued packet sent to whoever is due and then emptied.
void UpdateNetwork();
