/*
 * Compares two sinks that take a JSON document piece by piece: RecordBuilder rebuilds it as a
 * value, RecordTextWriter writes it as text. The same documents go through both, split into pieces
 * at depths 0 to 5, and must give an equal value and the same bytes as the library's dump. Two
 * further tests cover leaving keys out of a record and refusing text that is not UTF-8.
 */
#include "data/record_sink.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace tw {
namespace {

// Writes a document through a sink the way the save code does: containers opened and closed piece
// by piece down to `split_depth`, whole values below it.
void write_through(RecordSink& out, const Json& doc, int split_depth) {
    // A scalar is handed over whole at whatever depth it is met, since there is nothing to open;
    // at depth 0 a container is too.
    if (split_depth <= 0 || !doc.is_structured()) {
        out.value(doc);
        return;
    }
    if (doc.is_object()) {
        out.begin_object();
        for (auto it = doc.begin(); it != doc.end(); ++it) {
            out.key(it.key());
            write_through(out, it.value(), split_depth - 1);
        }
    } else {
        out.begin_array();
        for (const Json& e : doc) write_through(out, e, split_depth - 1);
    }
    // One end() closes either kind of container, so the sink itself must know which one is open.
    out.end();
}

struct DocCase {
    const char* name;
    const char* json;
};

class RecordSinks : public ::testing::TestWithParam<DocCase> {};

TEST_P(RecordSinks, BuildTheSameRecordAndWriteTheSameBytesAsDumpAtEveryDepth) {
    const Json doc = Json::parse(GetParam().json);
    // At depth 0 the whole document is a single value. At depth 5 DeepAndMixed is opened through
    // world, areas, hub and items, and the first item goes in whole.
    for (int depth = 0; depth <= 5; ++depth) {
        RecordBuilder built;
        write_through(built, doc, depth);
        EXPECT_EQ(built.result(), doc) << "depth " << depth;
        std::string text;
        {
            // The inner block destroys the writer before the text is compared.
            RecordTextWriter writer(text);
            write_through(writer, doc, depth);
        }
        EXPECT_EQ(text, doc.dump(2, ' ', false)) << "depth " << depth;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Documents, RecordSinks,
    ::testing::Values(
        DocCase{"EmptyRecord", "{}"}, DocCase{"EmptyList", "[]"}, DocCase{"Scalar", "42"},
        DocCase{"EmptyContainersInside", R"({"a": {}, "b": [], "c": [{}, []], "d": {"e": {}}})"},
        DocCase{"Numbers", R"({"int": -7, "big": 18446744073709551615, "float": 0.1, "exp": 1e300, "neg": -0.0})"},
        DocCase{"TextAsItself", R"({"name": "Ærin Þór", "line": "tab\tquote\"slash\\nl\n\u0001", "日本": "語"})"},
        DocCase{"KeysThatNeedEscaping", R"({"say \"hi\"": 1, "back\\slash": 2, "ctl\u0002": 3})"},
        DocCase{"DeepAndMixed",
                R"({"world": {"areas": {"hub": {"id": "hub", "items": [{"id": "a", "n": [1, 2, [3]]}], "mobs": []}}},
                   "list": [true, false, null, "x", {"k": [[], [{}]]}]})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordSinks, ARecordWithoutSomeKeysKeepsTheRestInTheirOrderAndLeavesTheOriginalAlone) {
    const Json mob = Json::parse(R"({"id": "wolf", "chase_target": "player", "hp": 3, "_skill_instances": [1], "z": 0})");
    constexpr std::string_view skipped[] = {"chase_target", "_skill_instances"};
    RecordBuilder built;
    built.value_without(mob, skipped);
    // id stands before hp, so the document's own order is kept, not an alphabetical one.
    EXPECT_EQ(built.result().dump(), R"({"id":"wolf","hp":3,"z":0})");
    EXPECT_EQ(mob.size(), 5u);
    std::string text;
    // With its one key skipped the record must come out as a bare {}, without a line break inside.
    RecordTextWriter(text).value_without(Json::parse(R"({"chase_target": 1})"), skipped);
    EXPECT_EQ(text, "{}");
}

TEST(RecordSinks, TextThatIsNotUtf8FailsTheWriteAsDumpDoes) {
    // The byte 0xff cannot occur in UTF-8, and dump in its default strict mode throws on it.
    const Json bad = Json{{"name", std::string("ok\xff")}};
    EXPECT_THROW((void)bad.dump(2), nlohmann::json::type_error);
    std::string text;
    RecordTextWriter writer(text);
    writer.begin_object();
    EXPECT_THROW(writer.member("item", bad), nlohmann::json::type_error);
    EXPECT_THROW(writer.key(std::string("k\xfe")), nlohmann::json::type_error);
}

}  // namespace
}  // namespace tw
