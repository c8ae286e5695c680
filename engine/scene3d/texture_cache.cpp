/*
 * Shares 3D textures by file name with a use count for each pointer, both held in the global scene
 * state. Acquire loads on a name's first request and otherwise adds a use. Release removes a use
 * and, on the last one, drops every name for the texture and frees it. ClearTextureCache frees
 * everything regardless of counts.
 */
#include "engine/scene3d/texture_cache.h"

#include <vector>

#include "engine/graphics/graphics_internal.h"
#include "engine/scene3d/mesh_internal.h"
#include "engine/scene3d/scene3d_state.h"
#include "platform/gfxutil/texture_util.h"
#include "platform/os/files.h"
#include "platform/os/last_error.h"

namespace {

TextureCache& Cache() { return gScene3D.world.textures; }

// With no device nothing is loaded and no warning is printed. A read or decode failure warns and
// returns null.
gfx::Texture* LoadTexture(const std::string& fileName) {
    gfx::Device* device = EngineDevice();
    if (!device) return nullptr;
    std::string path = os::FindExistingPath(fileName);
    std::vector<uint8_t> bytes;
    if (path.empty() || !os::ReadWholeFile(path, bytes)) {
        os::Warn("cannot read texture \"%s\"", fileName.c_str());
        return nullptr;
    }
    gfx::Texture* texture = nullptr;
    gfx::Result r = gfxutil::CreateTextureFromFileInMemoryEx(
        device, bytes.data(), bytes.size(), gfxutil::kDefault, gfxutil::kDefault, gfxutil::kDefault, 0,
        EngineTextureFormat(), gfx::kPoolManaged, gfxutil::kFilterDefault, gfxutil::kFilterDefault, 0, nullptr,
        &texture);
    if (gfx::Failed(r) || !texture) {
        os::Warn("cannot decode texture \"%s\"", fileName.c_str());
        return nullptr;
    }
    return texture;
}

}  // namespace

// Names are matched exactly as given. A failed load is not remembered, so the next request for
// that name tries again.
gfx::Texture* AcquireCachedTexture(const std::string& fileName) {
    TextureCache& cache = Cache();
    auto found = cache.byName.find(fileName);
    if (found != cache.byName.end()) {
        ++cache.uses[found->second];
        return found->second;
    }
    gfx::Texture* texture = LoadTexture(fileName);
    if (!texture) return nullptr;
    cache.byName[fileName] = texture;
    cache.uses[texture] = 1;
    return texture;
}

// A pointer the cache does not hold is left uncounted, so a later release of it is ignored as
// well.
void AddCachedTextureUse(gfx::Texture* texture) {
    if (!texture) return;
    auto found = Cache().uses.find(texture);
    if (found != Cache().uses.end()) ++found->second;
}

void ReleaseCachedTexture(gfx::Texture* texture) {
    if (!texture) return;
    TextureCache& cache = Cache();
    auto found = cache.uses.find(texture);
    if (found == cache.uses.end()) return;
    // The texture stays loaded while any use remains.
    if (--found->second > 0) return;
    cache.uses.erase(found);
    // Every name that maps to this texture is removed, not just the first one.
    for (auto it = cache.byName.begin(); it != cache.byName.end();) {
        if (it->second == texture)
            it = cache.byName.erase(it);
        else
            ++it;
    }
    texture->Release();
}

int32_t CachedTextureUses(gfx::Texture* texture) {
    auto found = Cache().uses.find(texture);
    return found == Cache().uses.end() ? 0 : found->second;
}

void ClearTextureCache() {
    TextureCache& cache = Cache();
    // Each texture is released once, however many uses it had.
    for (auto& [texture, uses] : cache.uses) texture->Release();
    cache.uses.clear();
    cache.byName.clear();
}

// Reads every texel through a read-only lock and stops at the first one with alpha below 255.
bool TextureHasAlpha(gfx::Texture* texture) {
    if (!texture) return false;
    gfx::SurfaceDesc desc{};
    if (gfx::Failed(texture->GetLevelDesc(0, &desc)) || desc.format != gfx::kFormatA8R8G8B8) return false;
    gfx::LockedRect locked{};
    if (gfx::Failed(texture->LockRect(0, &locked, nullptr, gfx::kLockReadOnly))) return false;
    bool found = false;
    for (uint32_t y = 0; y < desc.height && !found; ++y) {
        // Rows are stepped by the lock's pitch, which can be wider than width * 4. Byte 3 of each
        // texel is its alpha.
        const uint8_t* row = static_cast<const uint8_t*>(locked.bits) + size_t(y) * locked.pitch;
        for (uint32_t x = 0; x < desc.width; ++x)
            if (row[x * 4 + 3] != 255) {
                found = true;
                break;
            }
    }
    // Reached after every successful lock, whether or not alpha was found.
    texture->UnlockRect(0);
    return found;
}

void SetTexturePath(const String& path) { Cache().texturePath = path; }
