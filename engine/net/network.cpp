#include "engine/net/network.h"

// Peer sessions arrive later; until then there is never a session to close.
void ShutdownNetwork() {}
