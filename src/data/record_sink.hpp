#pragma once
// A record written piece by piece (open a record or list, name a key, hand over a value, close), so
// one routine that describes a large document can either build it in memory (`RecordBuilder`) or
// write its text straight from the live records without copying them first (`RecordTextWriter`).
// The text is byte for byte what `Json::dump(2)` gives for the built record (UTF-8 as itself, text
// that is not UTF-8 an error), so both ends of a save agree whichever way it was made.
//
// It knows nothing about what is written; the save code decides that.
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/json_types.hpp"

namespace tw {

class RecordSink {
public:
    virtual ~RecordSink() = default;

    // Open a record or a list; as a member of a record, name its key first.
    virtual void begin_object() = 0;
    virtual void begin_array() = 0;
    // Close the innermost open record or list.
    virtual void end() = 0;
    // The key of the next member of the open record.
    virtual void key(std::string_view name) = 0;
    // A whole value, read where it lies (the builder copies it, the writer writes it).
    virtual void value(const Json& v) = 0;

    // key + value.
    void member(std::string_view name, const Json& v) {
        key(name);
        value(v);
    }
    // A record written without some of its top-level keys, in its own order.
    void value_without(const Json& record, std::span<const std::string_view> skipped);
};

// Builds the document in memory.
class RecordBuilder final : public RecordSink {
public:
    void begin_object() override { open(Json::object()); }
    void begin_array() override { open(Json::array()); }
    void end() override;
    void key(std::string_view name) override { key_ = std::string(name); }
    void value(const Json& v) override { place(v); }

    // The finished document (null until something was written).
    Json& result() { return root_; }

private:
    void open(Json&& container);
    Json* place(const Json& v);

    Json root_;
    std::vector<Json*> open_;
    std::string key_;
};

// Writes the document's text (indented by 2) onto the end of a string.
class RecordTextWriter final : public RecordSink {
public:
    explicit RecordTextWriter(std::string& out);
    ~RecordTextWriter() override;

    void begin_object() override { open('{'); }
    void begin_array() override { open('['); }
    void end() override;
    void key(std::string_view name) override;
    void value(const Json& v) override;

private:
    struct Level {
        char close;
        bool any = false;
    };
    struct Encoder;
    void open(char bracket);
    // Starts the next element of a list (a record's members start at their key).
    void next_element();
    void indent(size_t depth);

    std::string& out_;
    std::unique_ptr<Encoder> encoder_;
    std::vector<Level> open_;
    bool after_key_ = false;
};

}  // namespace tw
