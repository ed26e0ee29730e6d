// asset_builder: makes the game's images from assets/manifest.json. Terrain tiles are painted by
// our own code; creature, item and player pictures are drawn from the open icon sets installed by
// npm. Does nothing when nothing changed since the last run (see the stamp in assets/images).
#include "source_dir.hpp"
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include <SDL.h>
#include <SDL_image.h>

#include "art/art_build.hpp"
#include "art/art_manifest.hpp"
#include "art/contact_sheet.hpp"
#include "art/terrain_painter.hpp"

namespace fs = std::filesystem;

namespace {

void usage() {
    std::cerr << "usage: asset_builder [--root DIR] [--force] [--contact-sheet FILE.png] [--painters]\n"
                 "  --root DIR            repository root (default: the current folder when it holds\n"
                 "                        assets/manifest.json, else the source tree this tool was built from)\n"
                 "  --force               redraw every image even when nothing changed\n"
                 "  --contact-sheet FILE  also write a proof sheet of every image to FILE\n"
                 "  --painters            list the terrain painters and the colours each takes\n";
}

}  // namespace

// Builds the images first and the optional contact sheet second. Exit codes are 0 for success, 1
// for a failed build or sheet, and 2 for a bad command line.
int main(int argc, char** argv) {
    tw::art::ArtBuildOptions options;
    fs::path sheet_path;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--root" && i + 1 < argc) {
            options.root = argv[++i];
        } else if (a == "--force") {
            options.force = true;
        } else if (a == "--contact-sheet" && i + 1 < argc) {
            // Made absolute at once, so a relative name refers to the folder the tool was started
            // in, not to --root.
            sheet_path = fs::absolute(argv[++i]);
        } else if (a == "--painters") {
            // Answers straight from the argument loop: options after it are not read and no image
            // is built.
            for (const auto& p : tw::art::terrain_painters()) {
                std::cout << p.name << " (" << p.colors << " colours): " << p.roles << '\n';
            }
            return 0;
        } else if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else {
            usage();
            return 2;
        }
    }
    // Runs only when no root was given; an explicit --root is used without looking for the
    // manifest here.
    if (options.root.empty()) {
        options.root = fs::exists(fs::path("assets") / "manifest.json") ? fs::current_path() : fs::path(TW_SOURCE_DIR);
    }

    // Each return from here on calls IMG_Quit first, and a new exit path needs the same.
    IMG_Init(IMG_INIT_PNG);
    // A steady clock keeps the measured time right even if the system time is changed during the
    // build.
    const auto start = std::chrono::steady_clock::now();
    const tw::art::ArtBuildReport report = tw::art::build_art(options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Errors are printed whatever the outcome; report.ok alone decides whether the run stops.
    for (const std::string& e : report.errors) std::cerr << "asset_builder: error: " << e << '\n';
    if (!report.ok) {
        std::cerr << "asset_builder: failed; no stamp written, the next run tries again\n";
        IMG_Quit();
        return 1;
    }
    if (report.up_to_date) {
        std::cout << "asset_builder: images up to date\n";
    } else {
        std::printf("asset_builder: wrote %d images in %.2f s\n", report.written, seconds);
    }

    // Comes after the up-to-date test, so a sheet can be made even when no image had to be
    // redrawn.
    if (!sheet_path.empty()) {
        // One list gathers problems from reading the manifest, drawing the sheet and saving it.
        // Any entry gives exit code 1, although the sheet itself may already have been saved.
        std::vector<std::string> errors;
        const tw::art::ArtManifest manifest = tw::art::load_art_manifest(options.root / options.manifest, errors);
        const tw::art::PixelCanvas sheet = tw::art::make_contact_sheet(options.root, manifest, errors);
        std::string error;
        if (!sheet.save_png(sheet_path, &error)) errors.push_back("cannot write " + sheet_path.string() + ": " + error);
        for (const std::string& e : errors) std::cerr << "asset_builder: error: " << e << '\n';
        if (!errors.empty()) {
            IMG_Quit();
            return 1;
        }
        std::cout << "asset_builder: contact sheet " << sheet_path.string() << '\n';
    }
    IMG_Quit();
    return 0;
}
