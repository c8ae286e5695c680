#include "engine/graphics/image_list.h"

// Placeholder until this subsystem's registry is built; the owner replaces this file.
void CreateImageList() {}
void FreeImageList() {}
void ReleaseRenderTargetImages() {}
void NotifyRenderTargetsReset() {}
bool RecreateRenderTargetImages() { return true; }
