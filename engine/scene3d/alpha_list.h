#pragma once
#include <vector>

#include "engine/scene3d/render_world_state.h"

// Inserts keeping the list deepest first: a node deeper than the first becomes the first,
// otherwise it goes in front of the first later node that is not deeper than it.
void InsertAlphaNode(std::vector<AlphaNode>& list, const AlphaNode& node);
