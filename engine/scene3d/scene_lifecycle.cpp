#include "engine/scene3d/scene_lifecycle.h"

// The 3D scene arrives later; until then there are no entities, lights or cameras.
void ResetScene3D() {}
void FreeEntityList() {}
void SaveCameraTransforms() {}
void RestoreCameraTransforms() {}
