#pragma once
#include <cstdint>
#include <memory>

#include "engine/scene3d/entity.h"
#include "engine/util/handle_slots.h"

// Every live entity, addressed by handle: a new entity takes the first empty position.
struct EntityRegistry {
    HandleSlots<Entity> slots;
};

// Places a new entity in the registry, names it and stores its handle in it; a parent
// handle other than 0 that names an entity makes the new entity its child. Returns the
// handle.
int32_t AddEntity(std::unique_ptr<Entity> entity, const String& name, int32_t parent);
// The entity behind a handle; null when the handle names none.
Entity* FindEntity(int32_t handle);
// Destroys the entity and empties its position; children it had lose their parent
// rather than keep pointing at a freed matrix.
void RemoveEntity(int32_t handle);
// Destroys every entity (engine shutdown and scene reset).
void RemoveAllEntities();
