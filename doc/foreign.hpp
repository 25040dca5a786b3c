// Foreign: what a drawing read from DXF keeps of the file that the model does not own (foreign
// classes and objects, extension dictionaries, reactors, other applications' extended data,
// colour-book names, and the handles of the records the writer makes again), so that writing the
// drawing again loses as little as possible and changes no handle. The DXF round trip fills it on
// reading and merges it back on writing; nothing else looks inside.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/entity/unknown.hpp"
#include "doc/entity_fwd.hpp"
#include "doc/handle.hpp"
#include "doc/table_style.hpp"
#include "doc/tables/text_style.hpp"
#include "geom/mat.hpp"

namespace brivok_doc {

// A record the model owns, named independently of its handle: (table, name), such as
// ("LAYER", "WALLS") or ("NOD/ACAD_GROUP", "WALL"); the name trimmed and in upper case (ASCII).
using Identity = std::pair<std::string, std::string>;

// The name of a named record as its identity holds it.
std::string identity_name(std::string_view name);

// A scale of the annotation scale list is named by its SCALE object's name where it has one (the
// list's own entry names it by place): the identity, under the scale list dictionary, of "SCALE "
// and the name. The second gives the scale's name of such an identity, none for another.
Identity listed_scale_identity(std::string_view scale_name);
std::optional<std::string_view> listed_scale_name(const Identity& id);

// Record keys (Foreign::handles): a named record's is "N", the table and the name, each after the
// separator; a record below another's is "O", the owner's key, its type and its place, each after
// the separator.
inline constexpr char kKeySep = '\x1f';  // a control character that names do not hold
// Appends the key of a named record to `k`; the second reads one back (none for another key).
void put_named_key(std::string& k, const Identity& id);
std::optional<Identity> named_identity(std::string_view key);

// One kept record of the OBJECTS section.
struct ForeignObject {
    std::string dxf_type;              // the record type exactly as read
    std::vector<entity::RawTag> tags;  // the record's groups after its group 0, in file order
    Handle handle;                     // its own handle as read

    friend bool operator==(const ForeignObject&, const ForeignObject&) = default;
};

// The kept groups of one record the model does own.
struct ForeignExtra {
    std::optional<Handle> xdict;   // its extension dictionary, when that was kept
    std::vector<Handle> reactors;  // its reactors that are kept objects, in order
    std::vector<entity::RawTag> xdata;  // kept applications, each from its 1001 group
    std::optional<std::pair<std::string, std::string>> color_book;  // 420 text and 430 name
    std::vector<entity::RawTag> groups;  // 284 and 347

    bool empty() const { return !xdict && reactors.empty() && xdata.empty() && !color_book && groups.empty(); }
    friend bool operator==(const ForeignExtra&, const ForeignExtra&) = default;
};

// Other applications' data names objects by their handles (group 1005): whether it holds one.
inline constexpr std::int32_t kXdataHandleCode = 1005;
bool xdata_names_handles(const std::vector<entity::RawTag>& xdata);
// Of the kept common groups (ForeignExtra::groups), the material (347) names an object by its
// handle: whether they hold one.
inline constexpr std::int32_t kMaterialHandleCode = 347;
bool groups_name_handles(const std::vector<entity::RawTag>& groups);
// Other applications' data names layers by their names (group 1003): whether one of those names
// is `layer`, and each that is becomes `to`, as a layer rename makes it (names compared as
// identities are); the second answers whether anything changed.
bool xdata_names_layer(const std::vector<entity::RawTag>& xdata, std::string_view layer);
bool rename_xdata_layer(std::vector<entity::RawTag>& xdata, std::string_view from, std::string_view to);
// Extended data holds groups that follow their object when it is moved, turned, scaled or
// mirrored: world positions (1011/1021), displacements (1012/1022), directions (1013/1023),
// distances (1041) and scale factors (1042). Whether `xdata` holds one, and each mapped by `m`;
// the second answers whether anything changed.
bool xdata_follows_transform(const std::vector<entity::RawTag>& xdata);
bool transform_xdata(std::vector<entity::RawTag>& xdata, const brivok_geom::Mat3& m);

struct Foreign {
    std::vector<std::vector<entity::RawTag>> classes;  // bodies of kept CLASS records
    std::vector<ForeignObject> objects;                // in file order
    std::vector<std::pair<std::string, Handle>> root_entries;  // root dictionary name -> kept object
    std::map<Handle, ForeignExtra> by_handle;          // extras of entities
    std::map<Identity, ForeignExtra> by_name;          // extras of table records and blocks
    std::map<Handle, Identity> refs;                   // handles in kept data naming model records
    // The handle each record that is not an entity was read with, by a key naming the record
    // independently of its handle (the round trip's record key), sorted by key.
    std::vector<std::pair<std::string, Handle>> handles;
    // The classes that kept proxies name by number (group 91): the number as read, the class's name.
    // A written file numbers its classes anew, so the proxies' numbers follow the names.
    std::map<std::int64_t, std::string> proxy_classes;
    // Entities whose written form holds more than the model keeps of them (a table's block, the
    // association object and annotation scale data in a dimension's or another entity's
    // extension dictionary), each as it was read, by the handle of the record that holds that
    // data (an attribute's: its block reference as read): written again only while the entity is
    // still the one read, that data goes with it.
    std::map<Handle, std::shared_ptr<const entity::Entity>> as_read;
    // The block each table was read with, by the table's handle, and the styles it was drawn
    // with (a changed text or table style draws every table anew).
    std::map<Handle, std::string> table_blocks;
    std::vector<tables::TextStyle> text_styles_as_read;
    std::vector<tables::TableStyle> table_styles_as_read;
    // The groups that tie each leader to its annotation (the annotation's kind, hook side and box,
    // its handle, the normal and the offsets), in file order, by the leader's handle: the model's
    // leader is its path alone. They go back with a leader still the one read (as_read) whose
    // annotation is still drawn.
    std::map<Handle, std::vector<entity::RawTag>> leader_links;
    // The groups after the subclass marker of each text style record without a name (a shape
    // file's), in file order; the model holds no such style.
    std::vector<std::vector<entity::RawTag>> shape_styles;
    // The layout whose paper space was the active one.
    std::optional<std::string> active_layout;

    // What is kept of the named record of `table` called `from` (its extras, the handles it and the
    // records below it were read with, the kept data that names it) goes to the name `to`: a record
    // renamed keeps its handle, its extension dictionary and other applications' data, whose texts
    // (1000) naming it by `from` then name `to`. For a block, give its three tables (BLOCK_RECORD,
    // BLOCK, ENDBLK) one by one.
    void rename(std::string_view table, std::string_view from, std::string_view to);
    // Whether there is anything kept of that record to move.
    bool keeps(std::string_view table, std::string_view name) const;
    // Whether anything is kept of one of these records, each by its identity.
    bool keeps_any(std::span<const Identity> ids) const;
    // The named record of `table` called `name` is gone: what was kept of it (its extras, the
    // handles it and the records below it were read with, the kept data that names it) goes too,
    // so that a later record given the same name does not take it over.
    void forget(std::string_view table, std::string_view name);
    // The same for many records at once, each by its identity.
    void forget(std::span<const Identity> gone);
    // Other applications' data of one application (its 1001 name, any case) on the named record of
    // `table` called `name` goes: what it said of the record no longer holds. True when any went.
    bool forget_app(std::string_view table, std::string_view name, std::string_view app);
    // Whether there is such data to forget.
    bool keeps_app(std::string_view table, std::string_view name, std::string_view app) const;
    // Whether the entity is still the one read (as_read), so that what is kept of it goes with it.
    bool unchanged(const entity::Entity& e) const;
    // Whether other applications' data names the layer, and that data naming `from` names `to`.
    bool names_layer(std::string_view layer) const;
    void rename_layer_refs(std::string_view from, std::string_view to);
    // The names (as identities hold them) of the records of `table` that kept data names by
    // handle: entities' application data (a leader's arrowhead override) and kept objects (a
    // section view style's linetype). Deleting one would leave that data naming nothing.
    std::vector<std::string> named_in_kept_data(std::string_view table) const;
    // The same for the groups of one record kept as read, such as an entity of a kind the model
    // does not know (another application's door naming its block and text style).
    std::vector<std::string> names_in(std::span<const entity::RawTag> groups, std::string_view table) const;

    // Nothing to merge back into a written file (the handles are not merged: the writer uses them).
    bool nothing_to_merge() const {
        return classes.empty() && objects.empty() && root_entries.empty() && by_handle.empty() && by_name.empty() &&
               refs.empty() && proxy_classes.empty();
    }
    // No step after the sections goes over a written file for what is kept here.
    bool no_closing_steps() const { return nothing_to_merge() && handles.empty(); }
    bool empty() const {
        return no_closing_steps() && as_read.empty() && table_blocks.empty() && leader_links.empty() && shape_styles.empty() &&
               !active_layout;
    }
    friend bool operator==(const Foreign&, const Foreign&) = default;
};

}  // namespace brivok_doc
