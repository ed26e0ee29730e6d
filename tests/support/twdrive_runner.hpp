#pragma once
// Runs the built headless driver on the shipped content with a script and parses its answers.
#include "source_dir.hpp"

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "test_support.hpp"

namespace tw::test {

inline std::filesystem::path twdrive_path() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "twdrive";
}

// The driver's answer lines as written, one per script command (`options` go before the script).
inline std::vector<std::string> run_twdrive_lines(const std::string& script, const std::string& options = "") {
    TempDir dir;
    std::filesystem::path file = dir.write("script.tw", script);
    std::string command = "SDL_VIDEODRIVER=dummy '" + twdrive_path().string() + "' --base '" TW_SOURCE_DIR "' " +
                          options + " '" + file.string() + "' 2>/dev/null";
    std::vector<std::string> lines;
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) return lines;
    std::string line;
    std::array<char, 4096> buf{};
    while (std::fgets(buf.data(), buf.size(), out)) {
        line += buf.data();
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            lines.push_back(std::move(line));
            line.clear();
        }
    }
    ::pclose(out);
    return lines;
}

// One parsed answer per script line (a line that is not JSON parses as a discarded value).
inline std::vector<nlohmann::json> run_twdrive_script(const std::string& script) {
    std::vector<nlohmann::json> answers;
    for (const std::string& line : run_twdrive_lines(script)) answers.push_back(nlohmann::json::parse(line, nullptr, false));
    return answers;
}

}  // namespace tw::test
