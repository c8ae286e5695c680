// The fixed-function 3D path: clipping, culling, depth, fill modes and exact coverage.

#include <cmath>

#include "platform/gfxutil/matrix.h"
#include "tests/platform/gfx/fixture3d.h"

namespace gfxtest {
namespace {

using gfx::kTriangleList;

TEST_F(Device3DTest, IdentityTransformsMapClipSpaceOntoTheViewport) {
  // A quad from clip (-0.5, -0.5) to (0.5, 0.5): pixels 16..47 across, 12..35 down.
  std::vector<gfx::ColourVertex3D> v = {CV(-0.5f, 0.5f, 0.5f, 0xFF00FF00u), CV(0.5f, 0.5f, 0.5f, 0xFF00FF00u),
                                        CV(-0.5f, -0.5f, 0.5f, 0xFF00FF00u), CV(0.5f, 0.5f, 0.5f, 0xFF00FF00u),
                                        CV(0.5f, -0.5f, 0.5f, 0xFF00FF00u), CV(-0.5f, -0.5f, 0.5f, 0xFF00FF00u)};
  ASSERT_EQ(Draw3D(kTriangleList, 2, v), gfx::kOk);
  auto p = Pixels();
  EXPECT_EQ(Drawn(p), 32 * 24);
  EXPECT_EQ(At(p, 16, 12), 0xFF00FF00u);
  EXPECT_EQ(At(p, 47, 35), 0xFF00FF00u);
  EXPECT_EQ(At(p, 15, 12), 0xFF000000u);
  EXPECT_EQ(At(p, 48, 35), 0xFF000000u);
}

}  // namespace
}  // namespace gfxtest
