/*
 * Decides whether the images have to be made again and, if so, makes them. build_art gets a stamp
 * text for the current inputs from art_stamp, loads and checks the manifest, and compares that
 * text with the stamp on disk. On a mismatch, a missing image or a forced run it loads the icon
 * sets, removes the old stamp, paints and saves. Problems gather in one error list that is tested
 * between the stages, so a bad manifest or icon name ends the run before an image is touched. The
 * new stamp is written last, and only when that list is empty.
 */
#include "art/art_build.hpp"

#include <fstream>
#include <iomanip>
#include <sstream>

#include <nlohmann/json.hpp>

#include "art/art_manifest.hpp"
#include "art/icon_painter.hpp"
#include "art/terrain_painter.hpp"
#include "data/json_reader.hpp"

namespace tw::art {

namespace fs = std::filesystem;

namespace {

// An empty file gives an empty string and one that cannot be opened gives nullopt, so callers
// choose with value_or whether the difference matters. Binary mode keeps line endings as they are,
// so the hash and the stamp comparison see the exact bytes.
std::optional<std::string> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// 64-bit FNV-1a, enough to tell one set of inputs from another.
uint64_t fnv1a(const std::string& text, uint64_t h = 1469598103934665603ull) {
    for (unsigned char c : text) {
        // The unsigned char matters: a negative plain char would be sign-extended and change the
        // upper bits of h as well.
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string missing_set_message(const std::string& prefix, const fs::path& dir) {
    return "icon set '" + prefix + "' is not installed (" + (dir / "icons.json").string() +
           " not found): run 'npm ci' in the repository root";
}

bool write_atomically(const fs::path& path, const std::string& text) {
    const fs::path tmp = path.string() + ".tmp";
    {
        // The inner scope closes the stream before the rename below, so the file is no longer held
        // open when it takes its final name.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!(out << text)) return false;
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) fs::remove(tmp, ec);
    return !ec;
}

}  // namespace

fs::path art_stamp_path() { return "assets/images/.art_stamp"; }

// The text is returned only if `errors` is empty at the end, so messages the caller put there
// earlier also lead to an empty result.
std::string art_stamp(const ArtBuildOptions& options, std::vector<std::string>& errors) {
    const std::optional<std::string> manifest_text = read_file(options.root / options.manifest);
    if (!manifest_text) {
        errors.push_back("manifest: cannot open " + (options.root / options.manifest).string());
        return {};
    }
    // Parse errors go to a list that is dropped here; build_art loads the manifest again and
    // reports them then.
    std::vector<std::string> parse_errors;
    const ArtManifest manifest = parse_art_manifest(
        tw::parse_json_or_discarded(*manifest_text), parse_errors);
    uint64_t h = fnv1a(*manifest_text);
    // Passing h back in chains both files into one hash. A terrain table that cannot be read adds
    // nothing to it and is no error here.
    h = fnv1a(read_file(options.root / "data/terrain_types.json").value_or(""), h);
    std::ostringstream stamp;
    stamp << "tool " << ART_BUILDER_VERSION << '\n';
    // The map is sorted by prefix, so reordering the sets in the manifest does not reorder these
    // lines.
    for (const auto& [prefix, dir] : manifest.icon_sets) {
        if (!fs::exists(options.root / dir / "icons.json")) {
            errors.push_back(missing_set_message(prefix, dir));
            continue;
        }
        std::string version = "unknown";
        auto package = tw::parse_json_or_discarded(read_file(options.root / dir / "package.json").value_or(""));
        if (package.is_object() && package.contains("version") && package["version"].is_string()) {
            version = package["version"].get<std::string>();
        }
        stamp << "set " << prefix << ' ' << version << '\n';
    }
    // The hash is padded to 16 hex digits, so 0x1f is written as 000000000000001f.
    stamp << "inputs " << std::hex << std::setw(16) << std::setfill('0') << h << '\n';
    return errors.empty() ? stamp.str() : std::string();
}

ArtBuildReport build_art(const ArtBuildOptions& options) {
    ArtBuildReport report;
    const std::string stamp = art_stamp(options, report.errors);
    if (!report.errors.empty()) return report;

    ArtManifest manifest = load_art_manifest(options.root / options.manifest, report.errors);
    // A table that cannot be opened counts as an empty list, which leaves the coverage check
    // nothing to report.
    nlohmann::ordered_json terrain_types =
        tw::parse_json_or_discarded(read_file(options.root / "data/terrain_types.json").value_or("[]"));
    check_terrain_coverage(manifest, terrain_types, report.errors);
    if (!report.errors.empty()) return report;

    // Nothing to do when the stamp matches and every image is still there.
    if (!options.force && read_file(options.root / art_stamp_path()).value_or("") == stamp) {
        // Only the presence of the images is tested, not their content, so a picture changed by
        // hand stays until the inputs change or the build is forced.
        bool all_present = true;
        for (const TerrainEntry& t : manifest.terrain) all_present = all_present && fs::exists(options.root / t.output);
        for (const IconEntry& i : manifest.icons) all_present = all_present && fs::exists(options.root / i.output);
        if (all_present) {
            report.ok = report.up_to_date = true;
            return report;
        }
    }

    IconSets sets;
    for (const auto& [prefix, dir] : manifest.icon_sets) {
        std::string error;
        std::optional<IconSet> set = IconSet::load(options.root / dir, &error);
        if (!set) {
            report.errors.push_back(fs::exists(options.root / dir / "icons.json") ? "icon set '" + prefix + "': " + error
                                                                                   : missing_set_message(prefix, dir));
            continue;
        }
        sets.emplace(prefix, std::move(*set));
    }
    check_icon_names(manifest, sets, report.errors);
    if (!report.errors.empty()) return report;

    // The old stamp goes first: a build cut short must not leave a stamp that claims it finished.
    std::error_code ec;
    fs::remove(options.root / art_stamp_path(), ec);
    // A picture that fails adds one error and the loops go on, so a single run reports all the
    // failures. Only saved pictures are counted in `written`.
    auto save = [&](const PixelCanvas& image, const fs::path& relative, const std::string& what) {
        const fs::path path = options.root / relative;
        fs::create_directories(path.parent_path(), ec);
        std::string error;
        if (image.empty() || !image.save_png(path, &error)) {
            report.errors.push_back(what + ": cannot write " + path.string() + (error.empty() ? "" : ": " + error));
            return;
        }
        ++report.written;
    };
    for (const TerrainEntry& t : manifest.terrain) {
        save(paint_terrain(t.name, t.recipe, manifest.tile_size), t.output, "terrain '" + t.name + "'");
    }
    for (const IconEntry& entry : manifest.icons) {
        std::string error;
        // at() throws for an unknown style. parse_art_manifest reports such a style as an error,
        // and the return after the coverage check keeps the entry from getting this far.
        PixelCanvas image = paint_icon(entry, manifest.styles.at(entry.style), sets, &error);
        if (image.empty()) {
            report.errors.push_back(error.empty() ? "icon '" + entry.name + "': could not be drawn" : error);
            continue;
        }
        save(image, entry.output, "icon '" + entry.name + "'");
    }
    // After a failure no stamp is left on disk, so the next run draws everything again.
    if (report.errors.empty()) {
        fs::create_directories((options.root / art_stamp_path()).parent_path(), ec);
        if (!write_atomically(options.root / art_stamp_path(), stamp)) {
            report.errors.push_back("cannot write " + (options.root / art_stamp_path()).string());
        }
    }
    report.ok = report.errors.empty();
    return report;
}

}  // namespace tw::art
