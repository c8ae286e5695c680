#pragma once
#include <cstddef>

#include "engine/net/net_state.h"
#include "platform/peer/session.h"

// Shared by the network operations, the message handler and the per-frame step.

// Every copy of the program uses this identifier, so that they find and join each other.
const peer::AppId& NetApplicationId();

// The session service's messages, on its own thread.
void HandleNetMessage(peer::Message& message);

// Copies at most capacity - 1 characters and always terminates.
void CopyNetName(char* to, size_t capacity, const char* from);

// The index-th active remote player (from 0, in table order); call with the lock held.
NetPlayer* ActiveNetPlayer(int32_t index);
