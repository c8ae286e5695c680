/*
 * Defines gNet, the single network state all network code shares.
 */
#include "engine/net/net_state.h"

NetState gNet;
