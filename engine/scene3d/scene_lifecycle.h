#pragma once

void ResetScene3D();             // lights, cameras and the alpha list cleared, default states set again
void FreeEntityList();
void SaveCameraTransforms();     // window minimised
void RestoreCameraTransforms();  // after a device reset
// Terrains, cached textures and the tween declaration freed, switches back to their
// start values (engine shutdown, after the entities).
void FreeRenderWorld();
