// Attrib: an attribute, the record of an attribute definition (the AttDef kind) and of each
// attribute of a block reference.
#pragma once

#include <cstdint>
#include <string>

#include "base/json_sink.hpp"
#include "doc/entity/attrib_props.hpp"
#include "doc/entity/text.hpp"

namespace brivok_doc::entity {

struct Attrib {
    std::string tag;
    Text text;               // position, height, alignment; its value is the attribute value
                             // (for a definition, the default value)
    bool invisible = false;
    bool constant = false;   // the value is fixed
    std::string prompt;      // shown when a value is asked for
    AttribProps props;       // overrides of the owner's properties
    bool verify = false;         // the value is asked for twice
    bool preset = false;         // the default is taken without asking
    bool lock_position = false;  // kept where the block puts it

    friend bool operator==(const Attrib&, const Attrib&) = default;
};

// Whether an attribute (or a constant definition) is drawn under ATTMODE: none at 0, the
// visible ones at 1, all at 2.
inline bool attribute_shown(std::int64_t attmode, bool invisible) { return attmode != 0 && (!invisible || attmode == 2); }

// The members "tag", "text" (an object without "type"), "invisible", "constant", "prompt",
// "props" (left out when it holds no override) and "verify", "preset", "lockPosition" (each
// left out when clear), without braces: an attribute definition writes
// them after its "type". serialize writes them as an object.
void serialize_members(brivok_base::json::Sink& s, const Attrib& a);
void serialize(brivok_base::json::Sink& s, const Attrib& a);

}  // namespace brivok_doc::entity
