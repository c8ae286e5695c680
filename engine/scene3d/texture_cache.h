#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "engine/text/kx_string.h"
#include "platform/gfx/device.h"

// 3D textures shared by file name and counted by use: loading a name already held adds a
// use, releasing takes one away and frees the texture when none remains.
struct TextureCache {
    std::map<std::string, gfx::Texture*> byName;
    std::map<gfx::Texture*, int32_t> uses;
    String texturePath;  // put before texture file names when not empty
};

// The texture of a file, one more use of it; null (with a standard-error line) when the
// file cannot be read as a picture.
gfx::Texture* AcquireCachedTexture(const std::string& fileName);
// One more use of a texture the cache holds (a copied surface); null is ignored.
void AddCachedTextureUse(gfx::Texture* texture);
// One use less; the texture is freed with its last use. Null is ignored.
void ReleaseCachedTexture(gfx::Texture* texture);
int32_t CachedTextureUses(gfx::Texture* texture);
// Frees every texture the cache holds (engine shutdown).
void ClearTextureCache();

// True when level 0 is A8R8G8B8 and some texel's alpha is not 255.
bool TextureHasAlpha(gfx::Texture* texture);
