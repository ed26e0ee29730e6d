// The asset manager's pictures: images read from assets/images, scaled once per tile size and kept
// as textures. They live with the drawing code; the interface is the asset manager's own.
#include "data/assets.hpp"

#include <iostream>

#include <SDL.h>
#include <SDL_image.h>

#include "data/asset_helpers.hpp"
#include "data/utilities.hpp"

namespace tw {

namespace fs = std::filesystem;

using namespace asset_detail;

// ---------------------------------------------------------------------------------------------------
// Textures

SDL_Surface* AssetManager::load_image(const fs::path& path, std::string_view kind, std::string_view id) {
    // Without a renderer nothing is read and nothing is remembered, so a later call made with one
    // still loads the picture.
    if (!renderer_) return nullptr;
    // Many creatures and items share a picture: each file is decoded once, and a broken one is
    // reported for every record that names it, as if it were read again.
    auto found = pictures_.find(path.string());
    if (found == pictures_.end()) {
        Picture picture;
        // A file that does not exist leaves both surface and error empty: the null is remembered
        // without a warning, and a caller that wants one, as the terrain loader does, has to check
        // for the file itself.
        if (fs::exists(path)) {
            if (SDL_Surface* raw = IMG_Load(path.string().c_str())) {
                // Keeping every cached picture in this one format spares scale_to_tile a
                // conversion for each tile size. The conversion makes a new surface, so the raw
                // one is freed whether or not it worked.
                picture.surface = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
                SDL_FreeSurface(raw);
                if (!picture.surface) picture.error = SDL_GetError();
            } else {
                picture.error = IMG_GetError();
            }
        }
        found = pictures_.emplace(path.string(), std::move(picture)).first;
    }
    if (!found->second.error.empty())
        report(cat("Warning: Failed to load ", kind, " texture '", id, "' - ", found->second.error));
    // The surface stays in pictures_ and is shared by all the records that name this file, so a
    // caller must not free it. Null means missing or unreadable.
    return found->second.surface;
}

// Asked before the name is joined to images_dir, because joining an absolute path with "/"
// replaces the folder instead of extending it. The kind and id serve only the warning.
bool AssetManager::image_name_is_safe(const std::string& file, std::string_view kind, std::string_view id) const {
    if (is_safe_relative_path(file)) return true;
    // An absolute path or one climbing out of the images folder is never opened.
    report(cat("Warning: ignoring ", kind, " image '", file, "' of '", id, "' - not a file name inside its images folder"));
    return false;
}

// A terrain whose picture cannot be used gets no entry in terrain_images_ here, and
// get_terrain_texture answers null for an id without one.
void AssetManager::load_terrain_textures() {
    if (!renderer_) return;
    for (auto it = terrain_types.begin(); it != terrain_types.end(); ++it) {
        std::string file = get_str(it.value(), "graphic_file");
        if (file.empty() || !image_name_is_safe(file, "terrain", it.key())) continue;
        fs::path path = images_dir / "terrain" / file;
        if (!fs::exists(path)) {
            // Named but absent: one line, and the flat colour stands in.
            report(cat("Warning: Failed to load terrain texture '", it.key(), "' - missing file ", path.string()));
            continue;
        }
        if (SDL_Surface* image = load_image(path, "terrain", it.key())) terrain_images_[it.key()] = image;
    }
}

// The first picture stored for an id stays. A failure stores nothing under the id, so the next
// call tries again, but pictures_ then answers without reading the file a second time.
void AssetManager::load_item_image(const Json& item) {
    std::string id = get_str(item, "id");
    std::string file = get_str(item, "graphic_file");
    if (!renderer_ || id.empty() || file.empty() || item_images_.count(id)) return;
    if (!image_name_is_safe(file, "item", id)) return;
    if (SDL_Surface* image = load_image(images_dir / "items" / file, "item", id)) item_images_[id] = image;
}

// Follows the same steps as load_item_image, with its own map and folder, so a mob and an item may
// share an id.
void AssetManager::load_mob_image(const Json& mob) {
    std::string id = get_str(mob, "id");
    std::string file = get_str(mob, "graphic_file");
    if (!renderer_ || id.empty() || file.empty() || mob_images_.count(id)) return;
    if (!image_name_is_safe(file, "mob", id)) return;
    if (SDL_Surface* image = load_image(images_dir / "mobs" / file, "mob", id)) mob_images_[id] = image;
}

// Terrain keys carry no kind: "grass" at 44 pixels gives "grass_44", while an item "sword" gives
// "item_sword_44". The size is part of the key, so each zoom level has its own entry.
std::string AssetManager::scaled_texture_key(std::string_view kind, std::string_view id, int tile_size) {
    std::string size = std::to_string(tile_size);
    if (kind == "terrain") return std::string(id) + "_" + size;
    return std::string(kind) + "_" + std::string(id) + "_" + size;
}

// Returns a new square surface that the caller must free, or null. The whole image is stretched to
// the square, so a picture that is not square changes its proportions.
SDL_Surface* AssetManager::scale_to_tile(SDL_Surface* image, int tile_size) {
    if (!image || tile_size <= 0) return nullptr;
    SDL_Surface* src = image->format->format == SDL_PIXELFORMAT_ARGB8888
                           ? image
                           : SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!src) return nullptr;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, tile_size, tile_size, 32, SDL_PIXELFORMAT_ARGB8888);
    if (out) {
        // Both sides must fit: at a tile of 44, a 32 by 32 picture is enlarged crisply, while a
        // 100 by 20 one takes the smoothing path although its height grows.
        bool enlarge = src->w <= tile_size && src->h <= tile_size;
        int rc = 0;
        if (enlarge) {
            // Pixel art stays crisp: nearest neighbour, alpha copied as is.
            SDL_BlendMode old;
            SDL_GetSurfaceBlendMode(src, &old);
            // With blending on, the blit would mix the picture into the empty target instead of
            // copying its alpha. The old mode is put back because src may be the shared cached
            // surface.
            SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
            rc = SDL_BlitScaled(src, nullptr, out, nullptr);
            SDL_SetSurfaceBlendMode(src, old);
        } else {
            // The linear stretch works only between 32-bit surfaces of the same format, which the
            // conversion above guarantees.
            rc = SDL_SoftStretchLinear(src, nullptr, out, nullptr);
        }
        if (rc != 0) {
            SDL_FreeSurface(out);
            out = nullptr;
        }
    }
    if (src != image) SDL_FreeSurface(src);
    return out;
}

// True only when no pixel lets anything through. A null surface, a failed conversion or a failed
// lock counts as not opaque, which merely keeps the alpha channel in make_texture.
bool AssetManager::is_opaque(SDL_Surface* surface) {
    if (!surface || !surface->format) return false;
    // No alpha mask means no alpha, except for palette formats, whose colours may carry their own;
    // those go on to the converted copy, which has four bytes per pixel and so ends the recursion
    // after one step.
    if (surface->format->Amask == 0 && !SDL_ISPIXELFORMAT_INDEXED(surface->format->format)) return true;
    if (surface->format->BytesPerPixel != 4) {
        // Rare formats are judged in a converted copy.
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        bool opaque = argb && is_opaque(argb);
        if (argb) SDL_FreeSurface(argb);
        return opaque;
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    const Uint32 amask = surface->format->Amask;
    bool opaque = true;
    for (int y = 0; y < surface->h && opaque; ++y) {
        // Rows are stepped in bytes by the pitch, which may be wider than the pixels of a row.
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < surface->w; ++x) {
            if ((row[x] & amask) != amask) {
                opaque = false;
                break;
            }
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return opaque;
}

// The caller keeps ownership of the picture and receives a new texture, or null.
SDL_Texture* AssetManager::make_texture(SDL_Renderer* renderer, SDL_Surface* picture) {
    if (!renderer || !picture) return nullptr;
    // An opaque picture is copied to a format without alpha, so that its texture need not carry
    // any. If that copy fails, the picture itself is used.
    SDL_Surface* solid = is_opaque(picture) ? SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_RGB888, 0) : nullptr;
    SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer, solid ? solid : picture);
    if (solid) SDL_FreeSurface(solid);
    // Blending stays on: a faded copy (the hidden player) still fades; the drawing module skips it
    // for copies at full alpha of a texture without alpha.
    if (tex) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    return tex;
}

// Looks in two caches: by key for a quick answer, then by image and size. Several keys can
// therefore hold the same texture, and destroying it through each key would free it more than
// once.
SDL_Texture* AssetManager::scaled_texture(const std::string& key, SDL_Surface* image, int tile_size) {
    if (auto it = scaled_textures_.find(key); it != scaled_textures_.end()) return it->second;
    if (!renderer_ || !image) return nullptr;
    // Records that share a picture share its scaled copy too.
    auto shared = picture_textures_.find({image, tile_size});
    if (shared == picture_textures_.end()) {
        SDL_Surface* scaled = scale_to_tile(image, tile_size);
        if (!scaled) return nullptr;
        SDL_Texture* tex = make_texture(renderer_, scaled);
        SDL_FreeSurface(scaled);
        if (!tex) return nullptr;
        // Only a finished texture is stored; after a failure the next call tries again.
        shared = picture_textures_.emplace(std::make_pair(image, tile_size), tex).first;
    }
    scaled_textures_[key] = shared->second;
    return shared->second;
}

SDL_Texture* AssetManager::get_terrain_texture(std::string_view terrain_id, int tile_size) {
    auto it = terrain_images_.find(std::string(terrain_id));
    if (it == terrain_images_.end()) return nullptr;
    return scaled_texture(scaled_texture_key("terrain", terrain_id, tile_size), it->second, tile_size);
}

SDL_Texture* AssetManager::get_item_texture(std::string_view item_id, int tile_size) {
    auto it = item_images_.find(std::string(item_id));
    if (it == item_images_.end()) return nullptr;
    return scaled_texture(scaled_texture_key("item", item_id, tile_size), it->second, tile_size);
}

// Serves records whose id has no loaded picture by going through the file name instead, with the
// results kept in item_file_images_.
SDL_Texture* AssetManager::get_item_texture_for(const Json& item, int tile_size) {
    std::string id = get_str(item, "id");
    if (!id.empty() && item_images_.count(id)) return get_item_texture(id, tile_size);
    std::string file = get_str(item, "graphic_file");
    if (!renderer_ || file.empty()) return nullptr;
    auto it = item_file_images_.find(file);
    if (it == item_file_images_.end()) {
        // Remembered even when it fails, so a missing picture is looked for once, not every frame.
        SDL_Surface* image = image_name_is_safe(file, "item", file) ? load_image(images_dir / "items" / file, "item", file) : nullptr;
        it = item_file_images_.emplace(file, image).first;
    }
    if (!it->second) return nullptr;
    // The separate kind keeps file names apart from item ids: "sword.png" at 44 becomes
    // "itemfile_sword.png_44".
    return scaled_texture(scaled_texture_key("itemfile", file, tile_size), it->second, tile_size);
}

SDL_Texture* AssetManager::get_mob_texture(std::string_view mob_id, int tile_size) {
    auto it = mob_images_.find(std::string(mob_id));
    if (it == mob_images_.end()) return nullptr;
    return scaled_texture(scaled_texture_key("mob", mob_id, tile_size), it->second, tile_size);
}

void AssetManager::preload_area_images(const std::vector<RecordPtr>& mobs, const std::vector<RecordPtr>& items) {
    for (const RecordPtr& mob : mobs)
        if (mob) load_mob_image(*mob);
    for (const RecordPtr& item : items)
        if (item) load_item_image(*item);
}

}  // namespace tw
