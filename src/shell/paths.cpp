/*
 * Works out once where the running program sits and answers every folder question from that single
 * shared record. Content folders are looked up in a package's resource folder first and then under
 * the base, while saves come from the base alone. init assigns the base in each of its branches,
 * so an override through set_base_dir must come after it or be lost.
 */
#include "shell/paths.hpp"

#include <system_error>

#include "source_dir.hpp"

namespace tw::paths {

namespace {

struct Layout {
    bool packaged = false;
    fs::path base = TW_SOURCE_DIR;
    fs::path exe_dir;
    fs::path exe;
    fs::path resources;  // a package's internal resource folder, when it has one
};

Layout& layout() {
    static Layout l;
    return l;
}

fs::path executable_path(const char* argv0) {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    // Without a readable /proc link, argv[0] is resolved against the current folder, so init has
    // to run before main changes that folder.
    if (ec || self.empty()) self = fs::absolute(argv0 ? argv0 : ".", ec);
    return self;
}

fs::path read_only_dir(const char* name) {
    const Layout& l = layout();
    if (l.packaged && !l.resources.empty()) {
        std::error_code ec;
        fs::path inside = l.resources / name;
        // Checked per folder on each call, so a package may keep some content in its resources and
        // the rest beside the base.
        if (fs::is_directory(inside, ec)) return inside;
    }
    return l.base / name;
}

}  // namespace

void init(const char* argv0) {
    Layout& l = layout();
    l.exe = executable_path(argv0);
    l.exe_dir = l.exe.parent_path();
    std::error_code ec;
    // A CMake build folder marks an unpackaged run from the source tree.
    l.packaged = !fs::exists(l.exe_dir / "CMakeCache.txt", ec);
    if (!l.packaged) {
        l.base = TW_SOURCE_DIR;
        return;
    }
    l.base = l.exe_dir;
    // macOS: Contents/MacOS inside Name.app means the base is the folder holding the .app.
    fs::path contents = l.exe_dir.parent_path();
    fs::path app = contents.parent_path();
    if (l.exe_dir.filename() == "MacOS" && contents.filename() == "Contents" &&
        app.extension() == ".app") {
        // For /Games/Name.app/Contents/MacOS/tw the base becomes /Games and the resources
        // /Games/Name.app/Contents/Resources, so saves land beside the bundle, not in it.
        l.base = app.parent_path();
        l.resources = contents / "Resources";
    }
}

void set_base_dir(const fs::path& base) {
    std::error_code ec;
    fs::path abs = fs::absolute(base, ec);
    layout().base = ec ? base : abs;
}

bool is_packaged() { return layout().packaged; }
fs::path get_base_dir() { return layout().base; }
fs::path get_data_dir() { return read_only_dir("data"); }
fs::path get_areas_dir() { return read_only_dir("areas"); }
fs::path get_assets_dir() { return read_only_dir("assets"); }
fs::path get_saves_dir() { return layout().base / "saves"; }
fs::path get_executable_path() { return layout().exe; }

fs::path get_bundle_dir() {
    const Layout& l = layout();
    if (!l.packaged) return l.base;
    std::error_code ec;
    if (!l.resources.empty() && fs::is_directory(l.resources, ec)) return l.resources;
    return l.exe_dir.empty() ? l.base : l.exe_dir;
}

bool is_plain_component(const std::string& name) {
    // With separators refused below, refusing a leading dot also rules out "." and "..": "a.b"
    // passes, "..", ".a" and "a/b" do not.
    if (name.empty() || name.size() > 128 || name[0] == '.') return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

}  // namespace tw::paths
