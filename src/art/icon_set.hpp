#pragma once
// One open icon set as the npm registry ships it (the Iconify JSON layout: icons.json with every
// icon's SVG body, info.json with authors and licence, package.json with the version). The asset
// builder reads creature and item pictures from it and rasterises them through SDL_image.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace tw::art {

// The drawing of one icon: the SVG elements and the box they are drawn in, with the set's flips
// and quarter turns already resolved through any alias chain.
struct IconShape {
    std::string body;
    double left = 0, top = 0, width = 16, height = 16;
    bool h_flip = false;
    bool v_flip = false;
    int rotate = 0;  // quarter turns clockwise, 0..3
};

class IconSet {
public:
    // Loads the set in `package_dir` (the folder holding icons.json). Nothing, with `error` saying
    // what is missing, when the set is not installed or cannot be read.
    static std::optional<IconSet> load(const std::filesystem::path& package_dir, std::string* error);

    const std::string& prefix() const { return prefix_; }
    const std::string& display_name() const { return display_name_; }
    const std::string& version() const { return version_; }
    const std::string& author() const { return author_; }
    const std::string& author_url() const { return author_url_; }
    const std::string& licence() const { return licence_; }
    const std::string& licence_url() const { return licence_url_; }
    size_t size() const { return icons_.size() + aliases_.size(); }

    bool contains(const std::string& name) const { return find(name).has_value(); }
    // The icon or alias called `name`; nothing when the set lacks it.
    std::optional<IconShape> find(const std::string& name) const;

private:
    struct Transform {
        bool h_flip = false;
        bool v_flip = false;
        int rotate = 0;
    };
    struct Alias {
        std::string parent;
        Transform transform;
    };

    std::string prefix_, display_name_, version_, author_, author_url_, licence_, licence_url_;
    std::map<std::string, IconShape> icons_;
    std::map<std::string, Alias> aliases_;
};

// A whole SVG document for `shape` at `size` pixels square, every "currentColor" painted `color`.
std::string icon_svg(const IconShape& shape, int size, const std::string& color);

}  // namespace tw::art
