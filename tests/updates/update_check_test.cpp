/*
 * Checks how the game asks a server for its latest version and decides whether to show an update
 * banner. Each test sets the reply of a local HTTPS server, starts a check with settings for
 * version 0.2.12, waits for the background request and reads the resulting state. However the
 * request ends, the check must finish as checked; a failure leaves no latest version and so no
 * banner. Builds that may not ask have to finish without sending a request.
 */
#include "updates/update_check.hpp"

#include <chrono>

#include <gtest/gtest.h>

#include "https_test_server.hpp"
#include "test_support.hpp"

namespace tw::updates {
namespace {

using Reply = test::HttpsTestServer::Reply;

class UpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(server.failure(), ""); }

    UpdateSettings settings() const {
        UpdateSettings s;
        s.base_url = server.base_url();
        s.release = true;
        s.current_version = "0.2.12";
        s.ca_file = server.ca_file().string();
        // Short enough to keep the stall test quick, with room for a normal local reply.
        s.check_timeout_ms = 800;
        return s;
    }

    test::TempDir dir;
    test::HttpsTestServer server{dir.path()};
};

struct ReplyCase {
    const char* name;
    Reply reply;
    std::optional<std::string> latest;  // what the check stores
    bool banner;
};

const ReplyCase REPLY_CASES[] = {
    {"newer", {200, R"({"version": "0.2.13"})"}, "0.2.13", true},
    {"equal", {200, R"({"version": "0.2.12"})"}, "0.2.12", false},
    {"fourth_part", {200, R"({"version": " 0.2.12.1 \n"})"}, "0.2.12.1", true},
    {"number_version", {200, R"({"version": 0.3})"}, "0.3", true},
    {"letters", {200, R"({"version": "abc"})"}, "abc", false},
    {"empty_version", {200, R"({"version": "  "})"}, std::nullopt, false},
    {"no_version_key", {200, R"({"sha256": "00"})"}, std::nullopt, false},
    {"not_an_object", {200, R"(["0.9"])"}, std::nullopt, false},
    {"bad_json", {200, R"({"version": )"}, std::nullopt, false},
    {"not_found", {404, R"({"version": "9.9"})"}, std::nullopt, false},
    {"server_error", {500, R"({"version": "9.9"})"}, std::nullopt, false},
    {"chunked_without_length", {200, R"({"version": "0.3.0"})", "chunked"}, "0.3.0", true},
};

class UpdateCheckReplyTest : public UpdateCheckTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(UpdateCheckReplyTest, EndsCheckedWithBannerOnlyForNewer) {
    const ReplyCase& c = GetParam();
    server.reply("/version.json", c.reply);
    UpdateCheck check(settings());
    check.start();
    ASSERT_TRUE(check.wait(5000));
    UpdateCheckState state = check.state();
    EXPECT_TRUE(state.checked);
    EXPECT_EQ(state.latest, c.latest);
    EXPECT_EQ(check.update_available().has_value(), c.banner);
    if (c.banner) {
        EXPECT_EQ(check.update_available(), c.latest);
    }
    // One request per check: a failed reply is not retried.
    EXPECT_EQ(server.hits("/version.json"), 1);
}

INSTANTIATE_TEST_SUITE_P(Replies, UpdateCheckReplyTest, ::testing::ValuesIn(REPLY_CASES),
                         [](const ::testing::TestParamInfo<ReplyCase>& info) { return info.param.name; });

TEST_F(UpdateCheckTest, StalledReplyEndsWithinTheCheckTimeout) {
    server.reply("/version.json", {200, R"({"version": "9.9.9"})", "stall"});
    UpdateCheck check(settings());
    auto began = std::chrono::steady_clock::now();
    check.start();
    ASSERT_TRUE(check.wait(5000));
    auto took = std::chrono::steady_clock::now() - began;
    EXPECT_LT(took, std::chrono::milliseconds(3000));
    // The lower bound sits just under the 800 ms timeout, so a check that failed at once for
    // another reason does not pass.
    EXPECT_GE(took, std::chrono::milliseconds(700)) << "it gave up before its timeout";
    EXPECT_TRUE(check.state().checked);
    EXPECT_FALSE(check.update_available());
}

TEST_F(UpdateCheckTest, BuildsThatMayNotAskMakeNoRequest) {
    server.reply("/version.json", {200, R"({"version": "9.9.9"})"});
    UpdateSettings labelled = settings();
    labelled.release = false;
    UpdateSettings no_server = settings();
    no_server.base_url = "";
    UpdateSettings plain_http = settings();
    // A plain http address counts as not allowed to ask, just like an empty one.
    plain_http.base_url = "http://127.0.0.1:1";
    for (const UpdateSettings& s : {labelled, no_server, plain_http}) {
        UpdateCheck check(s);
        // There is no wait after start, so the state has to be final when start returns.
        check.start();
        // Marked done at once, without a thread.
        EXPECT_TRUE(check.state().checked);
        EXPECT_TRUE(check.state().started);
        EXPECT_FALSE(check.update_available());
    }
    EXPECT_EQ(server.hits(), 0);
}

TEST_F(UpdateCheckTest, OnlyTheFirstStartAsks) {
    server.reply("/version.json", {200, R"({"version": "0.2.13"})"});
    UpdateCheck check(settings());
    EXPECT_FALSE(check.state().started);
    check.start();
    check.start();
    ASSERT_TRUE(check.wait(5000));
    // Starting again after the check has finished must not send a second request either.
    check.start();
    EXPECT_EQ(server.hits("/version.json"), 1);
}

TEST_F(UpdateCheckTest, UntrustedCertificateFailsWithoutTheCaFile) {
    server.reply("/version.json", {200, R"({"version": "9.9.9"})"});
    UpdateSettings s = settings();
    s.ca_file = "";  // the system's store only: our self-made certificate is not in it
    UpdateCheck check(s);
    check.start();
    ASSERT_TRUE(check.wait(5000));
    EXPECT_TRUE(check.state().checked);
    EXPECT_EQ(check.state().latest, std::nullopt);
    // The server counts no hit because the TLS handshake fails before a request is sent.
    EXPECT_EQ(server.hits(), 0) << "the request went through an unverified connection";
}

TEST_F(UpdateCheckTest, RedirectToPlainHttpIsNotFollowed) {
    // The first target is plain http, so following it would leave the encrypted connection.
    server.reply("/version.json", {302, "", "redirect", "http://127.0.0.1:9/version.json"});
    server.reply("/moved.json", {200, R"({"version": "0.2.14"})"});
    UpdateCheck check(settings());
    check.start();
    ASSERT_TRUE(check.wait(5000));
    EXPECT_FALSE(check.update_available());

    // An https redirect is followed.
    server.reply("/version.json", {302, "", "redirect", server.base_url() + "/moved.json"});
    // A check asks just once, so the second redirect needs a new object.
    UpdateCheck again(settings());
    again.start();
    ASSERT_TRUE(again.wait(5000));
    EXPECT_EQ(again.update_available(), "0.2.14");
}

TEST_F(UpdateCheckTest, ShutdownStopsARunningRequest) {
    server.reply("/version.json", {200, R"({"version": "9.9.9"})", "stall"});
    UpdateSettings s = settings();
    // A timeout of a minute cannot end the request within the 3 seconds allowed below, so shutdown
    // must do it.
    s.check_timeout_ms = 60000;
    UpdateCheck check(s);
    check.start();
    // Bounded, so a request that never arrives fails the test instead of hanging it.
    for (int i = 0; i < 1000 && server.hits() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GT(server.hits(), 0);
    auto began = std::chrono::steady_clock::now();
    check.shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(3000));
    // A check that was stopped still counts as done.
    EXPECT_TRUE(check.state().checked);
}

// Trailing slashes of the base are dropped, two as well as one, before a single slash is added.
TEST(UpdateCheckFileTest, ServerAddressJoinsWithOneSlash) {
    EXPECT_EQ(server_url("https://u.example/tw", "version.json"), "https://u.example/tw/version.json");
    EXPECT_EQ(server_url("https://u.example/tw//", "version.json"), "https://u.example/tw/version.json");
}

}  // namespace
}  // namespace tw::updates
