/*
 * Builds six normalised clip planes from the view and projection matrices and tests spheres and
 * boxes against them; a point counts as in front of a plane when a*x + b*y + c*z + d > 0.
 */
#include "engine/scene3d/frustum.h"

#include <cmath>

namespace {

Plane Normalised(float a, float b, float c, float d) {
    float len = std::sqrt(a * a + b * b + c * c);
    // A zero-length normal is left unscaled rather than divided by zero.
    if (!(len > 0)) return Plane{a, b, c, d};
    return Plane{a / len, b / len, c / len, d / len};
}

}  // namespace

Frustum FrustumFromMatrices(const gfx::Matrix& view, const gfx::Matrix& projection) {
    float m[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float s = 0;
            // M = view x projection in row-vector order, so a point's clip coordinates are the
            // point times M.
            for (int k = 0; k < 4; ++k) s += view.m[r][k] * projection.m[k][c];
            m[r][c] = s;
        }
    // Column j of M as a plane: (m[0][j], m[1][j], m[2][j], m[3][j]).
    auto col = [&](int j, int r) { return m[r][j]; };
    Frustum f;
    // Each row picks a column j and a sign; the plane is column 3 plus sign times column j.
    // Example: {0, -1} gives w - x, the side where clip x does not exceed w.
    const int kSign[6][2] = {{0, -1}, {0, +1}, {1, +1}, {1, -1}, {2, -1}, {2, +1}};
    for (int p = 0; p < 6; ++p) {
        int j = kSign[p][0];
        float s = float(kSign[p][1]);
        f.planes[p] = Normalised(col(3, 0) + s * col(j, 0), col(3, 1) + s * col(j, 1), col(3, 2) + s * col(j, 2),
                                 col(3, 3) + s * col(j, 3));
    }
    return f;
}

float SphereInFrustum(const Frustum& f, float x, float y, float z, float radius) {
    float d = 0;
    for (const Plane& p : f.planes) {
        d = p.a * x + p.b * y + p.c * z + p.d;
        // Touching from behind counts as outside. A sphere that passes all six returns its
        // distance from the last plane plus the radius, always positive.
        if (d <= -radius) return 0;
    }
    return d + radius;
}

int32_t BoxInFrustum(const Frustum& f, const float lo[3], const float hi[3]) {
    bool allInside = true;
    for (const Plane& p : f.planes) {
        int inFront = 0;
        for (int k = 0; k < 8; ++k) {
            float x = (k & 1) ? hi[0] : lo[0];
            float y = (k & 2) ? hi[1] : lo[1];
            float z = (k & 4) ? hi[2] : lo[2];
            if (p.a * x + p.b * y + p.c * z + p.d > 0) ++inFront;
        }
        // Corner k takes hi on x, y or z when bit 0, 1 or 2 is set. All eight behind one plane
        // gives 0; all in front of every plane gives 2; otherwise 1.
        if (inFront == 0) return 0;
        if (inFront != 8) allInside = false;
    }
    return allInside ? 2 : 1;
}
