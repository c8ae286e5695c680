#pragma once

/// @file
/// The values a network packet carries besides texts and data blocks.

/// A vector as a packet carries it.
struct NetVector {
    float x = 0.0f;  ///< First component.
    float y = 0.0f;  ///< Second component.
    float z = 0.0f;  ///< Third component.
};

/// A 4 by 4 matrix as a packet carries it, 16 reals row-major.
struct NetMatrix {
    float m[16] = {};  ///< The elements, row by row.
};
