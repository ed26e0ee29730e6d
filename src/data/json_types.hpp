#pragma once
// Light header for code that only passes records around: the record aliases without the full JSON parser.
#include <memory>
#include <nlohmann/json_fwd.hpp>

namespace tw {

// Creatures, items and data tables are ordered JSON records, so authoring order survives a save.
using Json = nlohmann::ordered_json;
// A record shared between an area, the combat state and the registries; identity is pointer identity.
using RecordPtr = std::shared_ptr<Json>;

}  // namespace tw
