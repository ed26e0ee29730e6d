/*
 * Turns one sequence of open, key, value and close calls into either a document in memory or its
 * indented text. Both sinks keep a stack of the open containers: the builder stores pointers into
 * its own tree, the writer stores closing brackets and whether anything was written inside. In a
 * record each value or container must be preceded by `key`, while list elements come without one.
 * `value_without` uses only the shared calls, so it works for both.
 */
#include "data/record_sink.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace tw {

// The library's own text encoder (its escaping, number format and UTF-8 check), so a value written
// here is exactly what dump() writes for it.
static_assert(NLOHMANN_JSON_VERSION_MAJOR == 3, "the text writer relies on the encoder of nlohmann-json 3");

namespace {
constexpr unsigned INDENT_STEP = 2;

// A key that needs no escaping: printable ASCII without quote or backslash.
bool plain_key(std::string_view k) {
    // Bytes outside ASCII fail this test too, so such keys go through the encoder and its UTF-8
    // check.
    return std::all_of(k.begin(), k.end(), [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; });
}
}  // namespace

void RecordSink::value_without(const Json& record, std::span<const std::string_view> skipped) {
    auto is_skipped = [&](std::string_view k) { return std::find(skipped.begin(), skipped.end(), k) != skipped.end(); };
    bool any = false;
    if (record.is_object())
        for (std::string_view k : skipped) any = any || record.find(std::string(k)) != record.end();
    // With nothing to leave out, the value goes over whole; this is also the path for a value that
    // is not a record.
    if (!any) {
        value(record);
        return;
    }
    begin_object();
    for (auto it = record.begin(); it != record.end(); ++it)
        if (!is_skipped(it.key())) member(it.key(), it.value());
    end();
}

// ---- builder

void RecordBuilder::open(Json&& container) { open_.push_back(place(container)); }

// The container already sits in its parent, so closing only forgets the pointer. An extra `end`
// does nothing.
void RecordBuilder::end() {
    if (!open_.empty()) open_.pop_back();
}

Json* RecordBuilder::place(const Json& v) {
    // Only the innermost open container grows, so pointers to the outer ones stay valid.
    if (open_.empty()) {
        // With nothing open the value becomes the whole document and replaces any earlier one.
        root_ = v;
        return &root_;
    }
    Json& parent = *open_.back();
    if (parent.is_array()) {
        parent.push_back(v);
        return &parent.back();
    }
    // A key already present keeps its place and takes the new value.
    Json& slot = parent[key_];
    slot = v;
    return &slot;
}

// ---- text writer

struct RecordTextWriter::Encoder {
    // The encoder appends to the same string as the writer, which keeps their output in order.
    // `strict` makes it throw on text that is not UTF-8.
    explicit Encoder(std::string& out)
        : lib(std::make_shared<nlohmann::detail::output_string_adapter<char, std::string>>(out), ' ',
              nlohmann::detail::error_handler_t::strict) {}
    nlohmann::detail::serializer<Json> lib;
};

RecordTextWriter::RecordTextWriter(std::string& out) : out_(out), encoder_(std::make_unique<Encoder>(out)) {}

// Defined here because `Encoder` is a complete type only in this file, and the `unique_ptr` needs
// that to delete it.
RecordTextWriter::~RecordTextWriter() = default;

void RecordTextWriter::indent(size_t depth) { out_.append(depth * INDENT_STEP, ' '); }

// Writes the separator ahead of an element, so no comma trails the last one. At the top level
// there is nothing to separate.
void RecordTextWriter::next_element() {
    if (open_.empty()) return;
    Level& level = open_.back();
    out_ += level.any ? ",\n" : "\n";
    level.any = true;
    indent(open_.size());
}

// After a key the bracket stays on the key's line; otherwise it starts a new list element.
void RecordTextWriter::open(char bracket) {
    if (!after_key_) next_element();
    after_key_ = false;
    out_ += bracket;
    open_.push_back(Level{bracket == '{' ? '}' : ']'});
}

void RecordTextWriter::end() {
    if (open_.empty()) return;
    Level level = open_.back();
    open_.pop_back();
    // An empty container closes on the same line, as "[]" or "{}".
    if (level.any) {
        out_ += '\n';
        indent(open_.size());
    }
    out_ += level.close;
    after_key_ = false;
}

void RecordTextWriter::key(std::string_view name) {
    next_element();
    if (plain_key(name)) {
        out_ += '"';
        out_ += name;
        out_ += '"';
    } else {
        encoder_->lib.dump(Json(std::string(name)), true, false, INDENT_STEP, 0);
    }
    out_ += ": ";
    after_key_ = true;
}

void RecordTextWriter::value(const Json& v) {
    if (!after_key_) next_element();
    after_key_ = false;
    // The last argument is the depth already reached: with two containers open, the inner lines of
    // `v` start from an indent of 4 and its members stand at 6.
    encoder_->lib.dump(v, true, false, INDENT_STEP, static_cast<unsigned>(open_.size() * INDENT_STEP));
}

}  // namespace tw
