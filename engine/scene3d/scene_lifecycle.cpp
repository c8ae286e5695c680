#include "engine/scene3d/scene_lifecycle.h"

#include "engine/scene3d/entity_registry.h"

void FreeEntityList() {
    RemoveAllEntities();
    // Meshes gave their textures back to the cache above; what is left goes now.
    FreeRenderWorld();
}
