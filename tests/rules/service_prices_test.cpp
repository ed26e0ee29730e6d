/*
 * Checks the prices of services against a single table. The price functions are called while
 * price_cases builds its rows, so a row already holds its computed result and the test body only
 * compares two integers. GoogleTest builds that table before the first test body runs.
 */
#include "rules/service_prices.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tw {
namespace {

struct PriceCase {
    const char* name;
    // For example, restoring 21 points at a rate of 1.5 gives 31.5, charged as 32; 7 points at a
    // rate of 1 are raised to the minimum of 10, yet nothing missing costs 0.
    int64_t got;
    int64_t expected;
};

// One table for every service price: identification, restoration, blessings and training.
std::vector<PriceCase> price_cases() {
    // Taking raw JSON lets a row leave a field out or give it the wrong type. Unusable heal rates
    // and blessing costs fall back to a default, while an unusable training cost becomes 0.
    auto mob = [](const char* json) { return Json::parse(json); };
    return {
        {"identify_value_3", identify_price(3), 1},
        {"identify_value_100", identify_price(100), 30},
        {"identify_value_0", identify_price(0), 1},
        {"identify_negative_value", identify_price(-50), 1},
        {"restore_7_hp_minimum", restore_price(7, heal_hp_rate(mob("{}"))), 10},
        {"restore_25_hp", restore_price(25, heal_hp_rate(mob("{}"))), 25},
        {"restore_25_mp", restore_price(25, heal_mp_rate(mob("{}"))), 50},
        {"restore_nothing_missing", restore_price(0, 1.0), 0},
        {"restore_rounds_up", restore_price(21, heal_hp_rate(mob(R"({"heal_hp_rate": 1.5})"))), 32},
        {"text_rate_is_default", restore_price(25, heal_hp_rate(mob(R"({"heal_hp_rate": "cheap"})"))), 25},
        {"negative_rate_is_default", restore_price(25, heal_mp_rate(mob(R"({"heal_mp_rate": -3})"))), 50},
        {"blessing_authored", blessing_price(mob(R"({"blessing_cost": 120})")), 120},
        {"blessing_absent", blessing_price(mob("{}")), 250},
        {"blessing_zero", blessing_price(mob(R"({"blessing_cost": 0})")), 250},
        {"blessing_empty", blessing_price(mob(R"({"blessing_cost": ""})")), 250},
        {"blessing_not_a_number", blessing_price(mob(R"({"blessing_cost": "lots"})")), 250},
        {"blessing_negative", blessing_price(mob(R"({"blessing_cost": -40})")), 250},
        {"train_authored", train_price(mob(R"({"train_cost": 150})")), 150},
        {"train_absent", train_price(mob("{}")), 0},
        {"train_negative_is_free", train_price(mob(R"({"train_cost": -500})")), 0},
        {"train_text_is_free", train_price(mob(R"({"train_cost": "free"})")), 0},
    };
}

class ServicePriceTest : public ::testing::TestWithParam<PriceCase> {};

TEST_P(ServicePriceTest, Table) { EXPECT_EQ(GetParam().got, GetParam().expected); }

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Prices, ServicePriceTest, ::testing::ValuesIn(price_cases()),
                         [](const ::testing::TestParamInfo<PriceCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tw
