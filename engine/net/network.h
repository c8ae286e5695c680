#pragma once
#include <cstdint>
#include <vector>

#include "engine/net/net_types.h"
#include "engine/text/kx_string.h"

// Peer-to-peer sessions: find sessions on the local network, host or join one, keep up to
// ten remote players, and exchange texts, vectors, matrices and data blocks in one packet
// per frame. Player indexes count the active remote players from 0, in table order.

void InitNetwork();
void ShutdownNetwork();
void LeaveNetwork();

void SetNetPort(int32_t port);
int32_t GetNetPort();
void SetPingTimer(float seconds);
float GetPingTimer();
void SetPingInterval(float seconds);
float GetPingInterval();

int32_t FindSessions();                      // sessions found on the local network
String GetSessionHostName(int32_t session);  // "" for no such session
bool HostSession(const String& playerName, const String& sessionName, int32_t maxPlayers);
bool JoinSession(const String& playerName, const String& hostName);

int32_t GetPlayerCount();
String GetPlayerName(int32_t player);
String GetPlayerHostName(int32_t player);
float GetPlayerSendInterval(int32_t player);  // seconds between packets to it; 0 for none
bool IsPlayerHost(int32_t player);            // whether it hosts the session now
bool IsLocalPlayerHost();                     // whether this program hosts it now
int32_t GetPlayerTextCount(int32_t player);
String GetPlayerText(int32_t player, int32_t text);  // "" when there is none
int32_t GetPlayerVectorCount(int32_t player);
NetVector GetPlayerVector(int32_t player, int32_t vector);  // three NaNs when none
int32_t GetPlayerMatrixCount(int32_t player);
NetMatrix GetPlayerMatrix(int32_t player, int32_t matrix);       // zeros when none
bool GetPlayerData(int32_t player, std::vector<uint8_t>& data);  // false when none

void QueueText(const String& text);
void QueueVector(float x, float y, float z);
void QueueVector(const NetVector& vector);
void QueueMatrix(const float values[16]);
void QueueData(const void* bytes, int32_t length);
// An item that would make the frame's packet larger than one send may carry is not queued,
// and GetNetworkError says why.

// False when the packet cannot go (no such player, no session), with the reason kept.
bool SendText(int32_t player, const String& text);
bool SendTextToAll(const String& text);
bool SendPing(int32_t player);

// Why the last network operation on this thread failed, in the system's words, or "".
String GetNetworkError();

// The per-frame step: pings, send intervals, texts cleared, players silent too long
// dropped, the queued packet sent to whoever is due and then emptied.
void UpdateNetwork();
