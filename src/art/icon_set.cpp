/*
 * Loads an icon package from disk, finds icons in it by name and writes them out as SVG text.
 * IconSet::load needs a readable icons.json, while info.json and package.json only fill in
 * descriptive fields. It stores icons and aliases in two tables without checking that an alias
 * leads anywhere; that shows when IconSet::find follows the chain. find returns a copy of the
 * shape with the flips and quarter turns met on the way merged into it, and icon_svg turns those
 * into an SVG transform.
 */
#include "art/icon_set.hpp"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "data/json_reader.hpp"

namespace tw::art {

namespace {

using nlohmann::json;

// A document that is valid JSON but not an object fails too, so callers can look up keys in the
// result straight away. `error` may be null.
std::optional<json> read_json(const std::filesystem::path& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open " + path.string();
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    json doc = tw::parse_json_or_discarded(text.str());
    if (doc.is_discarded() || !doc.is_object()) {
        if (error) *error = path.string() + " is not a JSON object";
        return std::nullopt;
    }
    return doc;
}

std::string text_of(const json& obj, const char* key) {
    auto it = obj.find(key);
    return (it != obj.end() && it->is_string()) ? it->get<std::string>() : std::string();
}

double number_of(const json& obj, const char* key, double def) {
    auto it = obj.find(key);
    return (it != obj.end() && it->is_number()) ? it->get<double>() : def;
}

bool flag_of(const json& obj, const char* key) {
    auto it = obj.find(key);
    return it != obj.end() && it->is_boolean() && it->get<bool>();
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    // The search goes on after the inserted text, so a replacement that contains `from` is not
    // replaced again. `from` must not be empty, or the loop would not end.
    for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
    return text;
}

}  // namespace

std::optional<IconSet> IconSet::load(const std::filesystem::path& package_dir, std::string* error) {
    std::optional<json> icons = read_json(package_dir / "icons.json", error);
    if (!icons) return std::nullopt;

    IconSet set;
    set.prefix_ = text_of(*icons, "prefix");
    // These apply to icons that leave the value out: with a set width of 512, an icon without a
    // width gets 512, and 16 is used only if the set has none either.
    const double def_left = number_of(*icons, "left", 0);
    const double def_top = number_of(*icons, "top", 0);
    const double def_width = number_of(*icons, "width", 16);
    const double def_height = number_of(*icons, "height", 16);

    if (auto it = icons->find("icons"); it != icons->end() && it->is_object()) {
        for (const auto& [name, rec] : it->items()) {
            if (!rec.is_object() || !rec.contains("body")) continue;
            IconShape shape;
            shape.body = text_of(rec, "body");
            shape.left = number_of(rec, "left", def_left);
            shape.top = number_of(rec, "top", def_top);
            shape.width = number_of(rec, "width", def_width);
            shape.height = number_of(rec, "height", def_height);
            shape.h_flip = flag_of(rec, "hFlip");
            shape.v_flip = flag_of(rec, "vFlip");
            // Turns are counted in quarters and the mask wraps them into 0 to 3, so 5 becomes 1
            // and -1 becomes 3.
            shape.rotate = static_cast<int>(number_of(rec, "rotate", 0)) & 3;
            set.icons_.emplace(name, std::move(shape));
        }
    }
    if (auto it = icons->find("aliases"); it != icons->end() && it->is_object()) {
        for (const auto& [name, rec] : it->items()) {
            if (!rec.is_object()) continue;
            // Only the parent, flips and turns are taken from an alias; the box stays that of the
            // icon it leads to.
            Alias alias;
            alias.parent = text_of(rec, "parent");
            alias.transform.h_flip = flag_of(rec, "hFlip");
            alias.transform.v_flip = flag_of(rec, "vFlip");
            alias.transform.rotate = static_cast<int>(number_of(rec, "rotate", 0)) & 3;
            set.aliases_.emplace(name, std::move(alias));
        }
    }

    // Authors and licence come from info.json (older packages keep them inside icons.json).
    std::string ignored;
    // The message goes to `ignored` because this file is optional. Without info.json and an "info"
    // key the object is empty and the fields below stay empty.
    json info = read_json(package_dir / "info.json", &ignored).value_or(icons->value("info", json::object()));
    set.display_name_ = text_of(info, "name");
    if (auto a = info.find("author"); a != info.end() && a->is_object()) {
        set.author_ = text_of(*a, "name");
        set.author_url_ = text_of(*a, "url");
    }
    if (auto l = info.find("license"); l != info.end() && l->is_object()) {
        set.licence_ = text_of(*l, "title");
        set.licence_url_ = text_of(*l, "url");
    }
    if (std::optional<json> package = read_json(package_dir / "package.json", &ignored)) {
        set.version_ = text_of(*package, "version");
    }
    // Aliases do not count: a set without a prefix or without a single usable icon is a failure.
    if (set.prefix_.empty() || set.icons_.empty()) {
        if (error) *error = (package_dir / "icons.json").string() + " holds no icons";
        return std::nullopt;
    }
    return set;
}

std::optional<IconShape> IconSet::find(const std::string& name) const {
    Transform extra;
    std::string current = name;
    // An alias may name another alias; a short bound guards against a loop in a damaged file.
    for (int depth = 0; depth < 8; ++depth) {
        // The icon table is tried before the aliases, so an icon wins over an alias of the same
        // name. Each pass handles one name, so eight passes reach an icon behind at most seven
        // aliases.
        if (auto it = icons_.find(current); it != icons_.end()) {
            IconShape shape = it->second;
            // Unequal flags act as exclusive or, so two flips on the same axis cancel out.
            shape.h_flip = shape.h_flip != extra.h_flip;
            shape.v_flip = shape.v_flip != extra.v_flip;
            // Three quarter turns plus two make 5, which wraps to 1: 450 degrees is the same as
            // 90.
            shape.rotate = (shape.rotate + extra.rotate) & 3;
            return shape;
        }
        auto alias = aliases_.find(current);
        if (alias == aliases_.end()) return std::nullopt;
        extra.h_flip = extra.h_flip != alias->second.transform.h_flip;
        extra.v_flip = extra.v_flip != alias->second.transform.v_flip;
        extra.rotate = (extra.rotate + alias->second.transform.rotate) & 3;
        current = alias->second.parent;
    }
    return std::nullopt;
}

std::string icon_svg(const IconShape& shape, int size, const std::string& color) {
    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << size << "\" height=\"" << size
        << "\" viewBox=\"" << shape.left << ' ' << shape.top << ' ' << shape.width << ' ' << shape.height << "\">";
    const double cx = shape.left + shape.width / 2.0;
    const double cy = shape.top + shape.height / 2.0;
    std::ostringstream transform;
    // Turning about the centre of the box rather than the origin keeps a square icon inside its
    // viewBox.
    if (shape.rotate) transform << "rotate(" << shape.rotate * 90 << ' ' << cx << ' ' << cy << ") ";
    if (shape.h_flip || shape.v_flip) {
        // Scaling by -1 mirrors about the origin, and the shift by twice the centre brings the
        // icon back into its box: with left 0 and width 512, x = 100 goes to -100 and then to 412.
        // SVG applies the rightmost transform first, so flips come before the turn.
        transform << "translate(" << (shape.h_flip ? 2 * cx : 0) << ' ' << (shape.v_flip ? 2 * cy : 0) << ") scale("
                  << (shape.h_flip ? -1 : 1) << ' ' << (shape.v_flip ? -1 : 1) << ')';
    }
    // Only the word currentColor is replaced, so parts of the body with a colour of their own keep
    // it.
    std::string body = replace_all(shape.body, "currentColor", color);
    if (transform.str().empty()) {
        svg << body;
    } else {
        svg << "<g transform=\"" << transform.str() << "\">" << body << "</g>";
    }
    svg << "</svg>";
    return svg.str();
}

}  // namespace tw::art
