#pragma once

// The values a network packet carries besides texts and data blocks.
struct NetVector {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct NetMatrix {
    float m[16] = {};
};
