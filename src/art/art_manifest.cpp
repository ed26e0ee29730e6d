/*
 * Turns the manifest JSON into an ArtManifest and gathers its faults as messages instead of
 * stopping at the first. load_art_manifest reads the file and hands the document to
 * parse_art_manifest, where order matters: styles are read before the icons that name them, and
 * terrain outputs are noted before icon outputs so that a clash can be seen. The small readers
 * fall back to a default when a key is absent or has the wrong type. made_images and
 * check_terrain_coverage work on the finished manifest. Callers have to look at the error list,
 * since the returned manifest can be partial or hold values out of range.
 */
#include "art/art_manifest.hpp"

#include <cctype>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "data/json_reader.hpp"

namespace tw::art {

namespace {

// Ordered, so images are made and shown in the order the manifest lists them.
using json = nlohmann::ordered_json;

// An absent or null key is an error only when `required` is set, but a value that is present and
// badly written is an error even for an optional colour. Both give nullopt, and the caller picks
// the fallback.
std::optional<Rgba> read_color(const json& obj, const char* key, const std::string& where,
                               std::vector<std::string>& errors, bool required) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) {
        if (required) errors.push_back(where + ": missing colour '" + key + "'");
        return std::nullopt;
    }
    std::optional<Rgba> c = it->is_string() ? parse_hex_color(it->get<std::string>()) : std::nullopt;
    if (!c) errors.push_back(where + ": '" + key + "' must be a colour written #rrggbb or #rrggbbaa");
    return c;
}

// A value of the wrong type counts as absent: "size": "64" in quotes gives `def` without a
// message.
double read_number(const json& obj, const char* key, double def) {
    auto it = obj.find(key);
    return (it != obj.end() && it->is_number()) ? it->get<double>() : def;
}

std::string read_text(const json& obj, const char* key) {
    auto it = obj.find(key);
    return (it != obj.end() && it->is_string()) ? it->get<std::string>() : std::string();
}

// An output name must stay inside its folder: plain components joined by '/'.
bool is_safe_name(const std::string& name) {
    // A leading slash would make the path absolute, and a trailing one would leave an empty last
    // component.
    if (name.empty() || name.front() == '/' || name.back() == '/') return false;
    size_t start = 0;
    // For "mobs/rat" the first pass takes 0 to 4, "mobs", the second 5 to 8, "rat", and then start
    // is 9, past the size of 8. For "a//b" the second part is empty and the name is refused.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        // Refusing a leading dot rules out "." and "..", which could lead out of the folder, and
        // hidden names too. A dot further on, as in "rat.v2", is allowed.
        if (part.empty() || part[0] == '.') return false;
        for (char c : part) {
            // The cast is needed because isalnum is undefined for negative char values. Backslash,
            // colon and space are refused here as well.
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) return false;
        }
        start = end + 1;
    }
    return true;
}

// Values out of range are reported but still stored, so a style may be used for drawing only if no
// error was added. If `obj` is not a JSON object, no key is found and the default style comes
// back.
IconStyle read_style(const json& obj, const std::string& where, std::vector<std::string>& errors) {
    IconStyle style;
    style.size = static_cast<int>(read_number(obj, "size", style.size));
    style.padding = static_cast<int>(read_number(obj, "padding", style.padding));
    if (style.size < 8 || style.size > 1024) errors.push_back(where + ": 'size' must be between 8 and 1024");
    // Padding is taken off both sides: at size 64 a padding of 32 leaves nothing and is refused,
    // while 31 leaves 2 pixels.
    if (style.padding < 0 || style.padding * 2 >= style.size) errors.push_back(where + ": 'padding' leaves no room to draw");
    // An absent outline keeps the default colour, whereas an absent shadow stays unset.
    if (auto c = read_color(obj, "outline", where, errors, false)) style.outline = *c;
    style.outline_width = static_cast<int>(read_number(obj, "outline_width", style.outline_width));
    style.shadow = read_color(obj, "shadow", where, errors, false);
    // Anything but a list of exactly two numbers is passed over without a message and keeps the
    // default offset of 2, 3.
    if (auto it = obj.find("shadow_offset"); it != obj.end() && it->is_array() && it->size() == 2 &&
                                             (*it)[0].is_number() && (*it)[1].is_number()) {
        style.shadow_dx = (*it)[0].get<int>();
        style.shadow_dy = (*it)[1].get<int>();
    }
    style.gradient = read_number(obj, "gradient", style.gradient);
    style.bevel = read_number(obj, "bevel", style.bevel);
    if (auto it = obj.find("backdrop"); it != obj.end() && it->is_object()) {
        const std::string bw = where + " backdrop";
        Backdrop b;
        b.shape = read_text(*it, "shape");
        if (b.shape.empty()) b.shape = "disc";
        if (b.shape != "disc" && b.shape != "rounded_square") {
            errors.push_back(bw + ": unknown shape '" + b.shape + "' (disc or rounded_square)");
        }
        // When the required colour is missing, the error is already listed and the fallback only
        // lets the remaining keys be read and checked.
        b.inner = read_color(*it, "inner", bw, errors, true).value_or(Rgba{});
        // This has to follow the line that sets b.inner: without an outer colour both ends of the
        // gradient are the same and the plate is flat.
        b.outer = read_color(*it, "outer", bw, errors, false).value_or(b.inner);
        b.rim = read_color(*it, "rim", bw, errors, false);
        b.radius = read_number(*it, "radius", b.radius);
        b.rim_width = static_cast<int>(read_number(*it, "rim_width", b.rim_width));
        style.backdrop = b;
    }
    return style;
}

std::optional<IconLayer> read_layer(const json& obj, const std::string& where, std::vector<std::string>& errors) {
    const std::string icon = read_text(obj, "icon");
    const size_t colon = icon.find(':');
    // In "game-icons:rat" the colon is at 10 and both halves have text. ":rat" has it at 0, and
    // "game-icons:" has it at 10 with a size of 11, so both are refused. Only the first colon
    // splits, so later ones stay in the icon name.
    if (colon == std::string::npos || colon == 0 || colon + 1 == icon.size()) {
        errors.push_back(where + ": 'icon' must be written set:name (for example game-icons:rat)");
        return std::nullopt;
    }
    IconLayer layer;
    layer.set = icon.substr(0, colon);
    layer.icon = icon.substr(colon + 1);
    std::optional<Rgba> fill = read_color(obj, "fill", where, errors, true);
    if (!fill) return std::nullopt;
    layer.fill = *fill;
    layer.scale = read_number(obj, "scale", 1.0);
    layer.dx = read_number(obj, "dx", 0.0);
    layer.dy = read_number(obj, "dy", 0.0);
    auto flip = obj.find("flip");
    layer.flip = flip != obj.end() && flip->is_boolean() && flip->get<bool>();
    // A scale of exactly 0.05 is refused and exactly 2 is accepted. The layer is returned either
    // way, and it is the added error that makes read_icon_entry drop the entry.
    if (layer.scale <= 0.05 || layer.scale > 2.0) errors.push_back(where + ": 'scale' must be between 0.05 and 2");
    return layer;
}

void read_icon_entry(ArtManifest& m, const std::string& name, const json& obj, const std::filesystem::path& output,
                     std::vector<std::string>& errors) {
    const std::string where = "icon '" + name + "'";
    if (!obj.is_object()) {
        errors.push_back(where + ": must be an object");
        return;
    }
    IconEntry entry;
    entry.name = name;
    entry.output = output;
    entry.style = read_text(obj, "style");
    if (entry.style.empty()) {
        errors.push_back(where + ": missing 'style'");
    } else if (!m.styles.count(entry.style)) {
        errors.push_back(where + ": unknown style '" + entry.style + "'");
    }
    // Counting starts after the style check, so an entry whose only fault is its style is still
    // added to the list. A fault in any layer drops the whole entry, so a picture is not kept with
    // one of its layers gone.
    const size_t before = errors.size();
    // Without a "layers" key the entry itself is read as its single layer, with "icon" and "fill"
    // beside "style".
    if (auto layers = obj.find("layers"); layers != obj.end()) {
        if (!layers->is_array() || layers->empty()) errors.push_back(where + ": 'layers' must be a list of icons");
        else
            for (const json& l : *layers) {
                if (auto layer = read_layer(l, where, errors)) entry.layers.push_back(*layer);
            }
    } else if (auto layer = read_layer(obj, where, errors)) {
        entry.layers.push_back(*layer);
    }
    if (errors.size() == before) m.icons.push_back(std::move(entry));
}

}  // namespace

// Sections that are absent or not objects are passed over without an error, and a bad entry does
// not keep the later ones from being checked.
ArtManifest parse_art_manifest(const nlohmann::ordered_json& doc, std::vector<std::string>& errors) {
    ArtManifest m;
    if (!doc.is_object()) {
        errors.push_back("manifest: must be a JSON object");
        return m;
    }
    m.tile_size = static_cast<int>(read_number(doc, "tile_size", m.tile_size));
    // 30 lies in the range but is refused, as 30 % 4 is 2. After the error the size goes back to
    // 32, so the returned manifest holds a usable value.
    if (m.tile_size < 8 || m.tile_size > 256 || m.tile_size % 4) {
        errors.push_back("manifest: 'tile_size' must be a multiple of 4 between 8 and 256");
        m.tile_size = 32;
    }
    if (auto sets = doc.find("icon_sets"); sets != doc.end() && sets->is_object()) {
        for (const auto& [prefix, dir] : sets->items()) {
            // Only the folder text is recorded; nothing is looked up on disk here.
            if (dir.is_string()) m.icon_sets[prefix] = dir.get<std::string>();
            else errors.push_back("icon set '" + prefix + "': must name its package folder");
        }
    }
    if (auto styles = doc.find("styles"); styles != doc.end() && styles->is_object()) {
        for (const auto& [name, obj] : styles->items()) {
            // The style is stored even if it had errors, so the icons that name it do not report
            // an unknown style as well.
            m.styles[name] = read_style(obj, "style '" + name + "'", errors);
        }
    }

    // Holds the output paths already taken. With '/' as the path separator, terrain "grass" and
    // icon "terrain/grass" both come to assets/images/terrain/grass.png, and the icon is refused.
    std::set<std::string> seen_outputs;
    if (auto terrain = doc.find("terrain"); terrain != doc.end() && terrain->is_object()) {
        for (const auto& [name, obj] : terrain->items()) {
            const std::string where = "terrain '" + name + "'";
            // is_safe_name allows folders, but a terrain name has to be a single component, as its
            // file lies directly in the terrain folder.
            if (!is_safe_name(name) || name.find('/') != std::string::npos) {
                errors.push_back(where + ": not a plain file name");
                continue;
            }
            TerrainEntry entry;
            entry.name = name;
            entry.output = std::filesystem::path("assets/images/terrain") / (name + ".png");
            entry.recipe.painter = read_text(obj, "painter");
            const TerrainPainterInfo* painter = find_terrain_painter(entry.recipe.painter);
            if (!painter) {
                errors.push_back(where + ": unknown painter '" + entry.recipe.painter + "'");
                continue;
            }
            if (auto colors = obj.find("colors"); colors != obj.end() && colors->is_array()) {
                for (const json& c : *colors) {
                    std::optional<Rgba> rgba = c.is_string() ? parse_hex_color(c.get<std::string>()) : std::nullopt;
                    if (rgba) entry.recipe.colors.push_back(*rgba);
                    else errors.push_back(where + ": colour " + c.dump() + " is not written #rrggbb");
                }
            }
            // Unreadable colours were not added, so they count as missing: if a painter needs 3
            // and one of 3 is misspelt, both that colour and the shortage are reported. Colours
            // beyond the needed number are kept.
            if (entry.recipe.colors.size() < painter->colors) {
                errors.push_back(where + ": painter '" + painter->name + "' needs " + std::to_string(painter->colors) +
                                 " colours (" + painter->roles + ")");
                continue;
            }
            // The path is taken only once the entry has passed its checks, so a refused terrain
            // does not block an icon with the same output.
            seen_outputs.insert(entry.output.string());
            m.terrain.push_back(std::move(entry));
        }
    }
    if (auto icons = doc.find("icons"); icons != doc.end() && icons->is_object()) {
        for (const auto& [name, obj] : icons->items()) {
            if (!is_safe_name(name)) {
                errors.push_back("icon '" + name + "': not a plain image name");
                continue;
            }
            const std::filesystem::path out = std::filesystem::path("assets/images") / (name + ".png");
            if (!seen_outputs.insert(out.string()).second) {
                errors.push_back("icon '" + name + "': another entry already makes " + out.string());
                continue;
            }
            read_icon_entry(m, name, obj, out, errors);
        }
    }
    if (auto window = doc.find("window_icon"); window != doc.end()) {
        // Name and output are fixed here, so neither the name check nor the clash check is run.
        // The entry joins m.icons and is painted in the same loop as the others.
        read_icon_entry(m, "window_icon", *window, "tarnwick.png", errors);
    }
    // Every layer must come from a declared set; whether the icon exists is checked once the
    // sets are loaded.
    for (const IconEntry& e : m.icons) {
        for (const IconLayer& l : e.layers) {
            // The entry stays in the list; the error is what stops build_art before it draws.
            if (!m.icon_sets.count(l.set)) {
                errors.push_back("icon '" + e.name + "': icon set '" + l.set + "' is not declared in icon_sets");
            }
        }
    }
    return m;
}

ArtManifest load_art_manifest(const std::filesystem::path& path, std::vector<std::string>& errors) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        errors.push_back("manifest: cannot open " + path.string());
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    json doc = tw::parse_json_or_discarded(text.str());
    // Testing for a discarded document here gives a message with the path; parse_art_manifest
    // would say only that the manifest must be an object.
    if (doc.is_discarded()) {
        errors.push_back("manifest: " + path.string() + " is not valid JSON");
        return {};
    }
    return parse_art_manifest(doc, errors);
}

std::set<std::string> made_images(const ArtManifest& manifest) {
    const std::filesystem::path images_dir = "assets/images";
    std::set<std::string> made;
    auto add = [&](const std::filesystem::path& output) {
        // This works on the path text alone and does not touch the disk.
        // assets/images/mobs/rat.png becomes mobs/rat.png, while tarnwick.png becomes
        // ../../tarnwick.png and is left out because it starts with "..".
        std::filesystem::path rel = output.lexically_relative(images_dir);
        if (!rel.empty() && *rel.begin() != "..") made.insert(rel.generic_string());
    };
    for (const TerrainEntry& t : manifest.terrain) add(t.output);
    for (const IconEntry& i : manifest.icons) add(i.output);
    return made;
}

void check_terrain_coverage(const ArtManifest& manifest, const nlohmann::ordered_json& terrain_types, std::vector<std::string>& errors) {
    // A table that is not a list, including one that failed to parse, passes without an error.
    if (!terrain_types.is_array()) return;
    std::set<std::string> made;
    // The terrain "grass" covers a `graphic_file` of exactly "grass.png"; the comparison is by
    // spelling, without a folder.
    for (const TerrainEntry& t : manifest.terrain) made.insert(t.name + ".png");
    for (const json& rec : terrain_types) {
        if (!rec.is_object()) continue;
        const std::string file = read_text(rec, "graphic_file");
        // Records that name no image are passed over. Two records that share a missing image give
        // an error each.
        if (!file.empty() && !made.count(file)) {
            errors.push_back("terrain '" + read_text(rec, "id") + "' (" + read_text(rec, "name") + "): image '" + file +
                             "' has no entry in the manifest's terrain list");
        }
    }
}

}  // namespace tw::art
