// Runs the headless driver's update commands against a loopback HTTPS server: a local build never
// asks, a configured release build finds the newer version, and where installing is not supported the
// banner's click opens the download page (recorded, never opened, by the driver).
#include <gtest/gtest.h>

#include "https_test_server.hpp"
#include "twdrive_runner.hpp"

namespace tw {
namespace {

using test::run_twdrive_script;

TEST(TwdriveUpdates, CheckFindsTheNewerVersionOnlyWhenAllowedToAsk) {
    ASSERT_TRUE(std::filesystem::exists(test::twdrive_path())) << test::twdrive_path();
    test::TempDir dir;
    test::HttpsTestServer server(dir.path());
    ASSERT_EQ(server.failure(), "");
    server.reply("/tw/version.json", {200, R"({"version": "0.3.0"})"});
    const std::string base = server.base_url() + "/tw";
    auto a = run_twdrive_script(
        "update_compare 0.2 0.2.0\n"                                                          // 0
        "update_configure release=0 base=" + base + " ca=" + server.ca_file().string() + "\n"  // 1
        "update_check\n"                                                                       // 2
        "update_configure release=1 platform=linux base=" + base + " ca=" + server.ca_file().string() + "\n"
        "update_check\n"                                                                       // 4
        "update_start\n"                                                                       // 5
        "update_script C:\\R&D\\new.exe C:\\100%\\Tarnwick.exe C:\\t\\note.txt\n");            // 6
    ASSERT_EQ(a.size(), 7u);
    for (const auto& answer : a) EXPECT_TRUE(answer["ok"].get<bool>()) << answer;
    EXPECT_EQ(a[0]["order"], -1);

    EXPECT_TRUE(a[2]["check"]["checked"].get<bool>());
    EXPECT_TRUE(a[2]["update_available"].is_null());

    EXPECT_EQ(a[4]["update_available"], "0.3.0");
    EXPECT_EQ(server.hits("/tw/version.json"), 1) << "the labelled build asked too";

    EXPECT_FALSE(a[5]["supported"].get<bool>());
    EXPECT_EQ(a[5]["opened"], nlohmann::json::array({base + "/Tarnwick.zip"}));
    EXPECT_EQ(a[5]["update"]["phase"], "idle");

    EXPECT_NE(a[6]["script"].get<std::string>().find("set \"TW_TARGET=C:\\100%%\\Tarnwick.exe\""), std::string::npos);
}

}  // namespace
}  // namespace tw
