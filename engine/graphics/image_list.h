#pragma once

void CreateImageList();
void FreeImageList();
void ReleaseRenderTargetImages();   // window minimised: release render-target textures and surfaces
void NotifyRenderTargetsReset();    // after a device reset: tell each render-to-surface object
bool RecreateRenderTargetImages();  // re-create released render targets from their backups; false on failure
