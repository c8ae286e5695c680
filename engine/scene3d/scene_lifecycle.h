#pragma once

void ResetScene3D();  // lights, cameras and the alpha list cleared
void FreeEntityList();
void SaveCameraTransforms();     // window minimised
void RestoreCameraTransforms();  // after a device reset
// Terrains, cached textures and the tween declaration freed, switches back to their
// start values and the default device states set again (engine shutdown, after the
// entities).
void FreeRenderWorld();
