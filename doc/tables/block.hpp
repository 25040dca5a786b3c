// Block: a block definition with its own entities, in block coordinates. A drawing holds its
// blocks shared (std::shared_ptr<const Block>) and copies one only when it changes (cow.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "doc/array_params.hpp"
#include "doc/store.hpp"
#include "geom/vec.hpp"

namespace brivok_doc::tables {

struct Block {
    std::string name;                 // anonymous blocks begin with "*"
    store::EntityStore entities;
    std::string description;
    std::optional<std::string> xrefPath;  // the external drawing, for an external reference
    std::optional<ArrayParams> array;     // set on the block of an associative array
    brivok_geom::Vec3 base;               // placed at a reference's insertion point
    bool annotative = false;
    bool overlay = false;                 // an external reference attached as an overlay
    bool anonymous = false;               // made and named by the system
    bool explodable = true;
    std::uint8_t xrefStatus = 0;          // see xref_status_name
    std::uint8_t units = 0;               // insertion units, as INSUNITS codes
    bool uniformScale = false;            // references are to be scaled alike on every axis

    // A block of that name with the defaults; anonymous exactly when the name begins with "*".
    explicit Block(std::string block_name)
        : name(std::move(block_name)), anonymous(!name.empty() && name.front() == '*') {}
};

// The load state of an external reference by its number: "Not loaded", "Loaded", "Unloaded",
// "Not Found", "Unresolved"; empty for any other number.
std::string_view xref_status_name(std::uint8_t status);

}  // namespace brivok_doc::tables
