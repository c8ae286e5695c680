/*
 * Wraps the scene's handle slots with entity bookkeeping. AddEntity names the entity and links it
 * to its parent's matrix before storing it, then writes the handle back into it. RemoveEntity
 * takes ownership out of the slots and clears every survivor's pointer to the freed matrix before
 * the entity is destroyed when `gone` goes out of scope.
 */
#include "engine/scene3d/entity_registry.h"

#include "engine/scene3d/scene3d_state.h"

namespace {

EntityRegistry& Registry() { return gScene3D.entities; }

}  // namespace

int32_t AddEntity(std::unique_ptr<Entity> entity, const String& name, int32_t parent) {
    if (!entity) return 0;
    Entity* e = entity.get();
    e->name = name;
    if (parent != 0) {
        // A parent handle that names no entity is ignored; the entity is added without a parent.
        if (Entity* p = FindEntity(parent)) e->parentMatrix = &p->matrix;
    }
    int32_t handle = Registry().slots.Add(std::move(entity));
    e->handle = handle;
    return handle;
}

Entity* FindEntity(int32_t handle) { return Registry().slots.Find(handle); }

void RemoveEntity(int32_t handle) {
    std::unique_ptr<Entity> gone = Registry().slots.Take(handle);
    if (!gone) return;
    const gfx::Matrix* freed = &gone->matrix;
    // Runs while `gone` is still alive and compares addresses only.
    Registry().slots.ForEach([freed](int32_t, Entity& e) {
        if (e.parentMatrix == freed) e.parentMatrix = nullptr;
    });
}

void RemoveAllEntities() {
    // Children first is not needed: nothing runs between the frees.
    Registry().slots.Clear();
}
