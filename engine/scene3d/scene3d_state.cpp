/*
 * Defines the single scene state record that the 3D code shares.
 */
#include "engine/scene3d/scene3d_state.h"

Scene3DState gScene3D;
