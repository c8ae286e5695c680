// Outside bytes as a terrain's height map (512 x 512) and light map (256 x 256), and a
// quadtree built from whatever was read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/scene3d/terrain_map.h"
#include "engine/scene3d/terrain_quadtree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> heights, light;
    if (DecodeTerrainMap(data, size, 512, heights, nullptr) && heights.size() != 512u * 512u) __builtin_trap();
    if (DecodeTerrainMap(data, size, 256, light, nullptr)) {
        if (light.size() != 256u * 256u) __builtin_trap();
        // A light map that reads is also used to build one quadtree over flat heights.
        std::vector<float> flat(512 * 512, 1.0f);
        TerrainField field;
        field.heights = flat.data();
        field.lightMap = light.data();
        TerrainNode root;
        BuildTerrainNode(root, field, 0, 0, 256, 512);
        const float from[3] = {0.5f, 10, 0.5f}, to[3] = {0.5f, -10, 0.5f};
        if (!SegmentHitsTerrainNode(root, from, to)) __builtin_trap();
    }
    return 0;
}
