// DIMSTYLE and its rows: create or change a dimension style from style fields or DIM* variables
// and make it current, list one style's variables, rename, delete, make current; and the
// per-dimension overrides of `dimstyle.override` and DIMOVERRIDE. Every refusal comes before the
// drawing is taken for writing.
#include <algorithm>
#include <optional>
#include <vector>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/cow.hpp"
#include "doc/dim_vars.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "doc/tables/name.hpp"
#include "engine/cmd/kit/answer.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/dim_overrides.hpp"
#include "engine/cmd/kit/json_answer.hpp"
#include "engine/cmd/kit/locks.hpp"
#include "engine/cmd/kit/params.hpp"
#include "engine/cmd/kit/refusal_as.hpp"
#include "engine/cmd/props/msg.hpp"
#include "engine/cmd/props/rename/rename.hpp"
#include "engine/cmd/props/styles.hpp"
#include "engine/command.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::props {

namespace {

namespace ascii = brivok_base::ascii;
using brivok_doc::tables::DimStyle;

// A header with no DIMSTYLE entry reads as "Standard", so the callers that compare against the
// current name need no case for a missing one.
std::string current_dim_name(const brivok_doc::Drawing& drawing) { return drawing.header.str("DIMSTYLE", "Standard"); }

// {DIM* name: value} of the style's JSON form, for every variable it holds.
Json variables(const Json& style) {
    // Each dim_vars entry pairs the key of a style field with its DIM* name; the value is looked
    // up by the first and written under the second. A key the record lacks is left out of the
    // result, not answered as null.
    Json out = Json::object();
    for (const auto& f : brivok_doc::tables::dim_vars()) {
        const auto it = style.find(std::string(f.key));
        if (it != style.end()) out[std::string(f.var)] = *it;
    }
    return out;
}

// Appends to `out` without clearing it, so a caller can gather several stores into one list.
// `where` is copied into each entry to tell which store the handle came from.
void users_in(const brivok_doc::store::EntityStore& store, std::string_view where, std::string_view name,
              std::vector<std::pair<std::string, Handle>>& out) {
    for (const auto& e : store) {
        if (rename::uses(*e, rename::Ref::DimStyle, name)) out.emplace_back(std::string(where), e->handle);
    }
}

}  // namespace

// Names come in stored order and with their stored spelling. The rename, delete and make-current
// handlers answer the same shape through dimstyles_answer, so a field added here belongs there
// too.
Json dimstyles_json(const brivok_doc::Drawing& drawing) {
    Json names = Json::array();
    for (const auto& s : drawing.dim_styles) names.push_back(s.name);
    return Json{{"current", current_dim_name(drawing)}, {"styles", std::move(names)}};
}

// Walks model space, the layouts and the block definitions, and passes each dimension that
// `drawn_with` accepts to kit::redrawn. Call it after the style has changed, so the redraw sees
// the new values.
void redraw_dimensions(brivok_doc::Drawing& drawing,
                       brivok_base::FunctionRef<bool(const brivok_doc::entity::Dimension&)> drawn_with) {
    using brivok_doc::entity::EntityKind;
    // Also those without a block: their text point moves with what they are drawn with.
    auto stale = [&](const brivok_doc::entity::Entity& e) {
        // Entities of other kinds stop at the null test, so `drawn_with` is called for dimensions
        // alone.
        const auto* dim = e.kind.get_if<EntityKind::Type::Dimension>();
        return dim != nullptr && drawn_with(*dim);
    };
    // Works in two passes: handles are collected first and the entities modified afterwards, so
    // the store is not changed while it is being iterated.
    auto in = [&](brivok_doc::store::EntityStore& store) {
        std::vector<Handle> hits;
        for (const auto& e : store)
            if (stale(*e)) hits.push_back(e->handle);
        for (Handle h : hits) {
            store.modify(h, [&](brivok_doc::entity::Entity& e) {
                // The pointer is dereferenced without a test because `stale` let this handle
                // through only after finding a dimension there.
                kit::redrawn(drawing, e, *e.kind.get_if<EntityKind::Type::Dimension>());
            });
        }
    };
    in(drawing.model);
    for (auto& layout : drawing.layouts) in(layout.entities);
    // Blocks are copy-on-write, and make_mut on a shared block would copy it. The read-only any_of
    // scan comes first so that blocks holding no matching dimension stay shared.
    for (auto& [key, block] : drawing.blocks)
        if (std::any_of(block->entities.begin(), block->entities.end(), [&](const auto& e) { return stale(*e); }))
            in(brivok_doc::cow::make_mut(block)->entities);
}

// Covers model space and the layouts. A model space hit has an empty first member, a layout hit
// has the layout's name. Dimensions inside block definitions come from block_dims_using, so a full
// usage check needs both calls.
std::vector<std::pair<std::string, Handle>> dims_using(const brivok_doc::Drawing& drawing, std::string_view name) {
    std::vector<std::pair<std::string, Handle>> out;
    users_in(drawing.model, "", name, out);
    for (const auto& layout : drawing.layouts) users_in(layout.entities, layout.name, name, out);
    return out;
}

// The first member of each pair is the block's key in drawing.blocks.
std::vector<std::pair<std::string, Handle>> block_dims_using(const brivok_doc::Drawing& drawing,
                                                             std::string_view name) {
    std::vector<std::pair<std::string, Handle>> out;
    for (const auto& [key, block] : drawing.blocks) users_in(block->entities, key, name, out);
    return out;
}

namespace {

// DIMSTYLE takes style fields and DIM* variables by any name beside `name` and `current`, so it
// reads its call whole; its refusals name `dimstyle` from either row.
constexpr kit::Param kDimStyleParams[] = {kit::text("name").required().refused_as(msg::kNameRequired),
                                          kit::boolean("current")};
// The same keys, under a row whose text only points to DIMSTYLE's.
constexpr kit::Param kDimStyleDimensionParams[] = {
    kit::text("name").required().refused_as(msg::kNameRequired).unlisted(), kit::boolean("current").unlisted()};
constexpr kit::Param kDimStyleListParams[] = {kit::text("name")};
// The overrides are style fields and DIM* variables by any name, read from the call whole.
constexpr kit::Param kDimStyleOverrideParams[] = {kit::handles(), kit::value("clear")};

// Creates the style when the name is new and changes it in place otherwise, then handles the
// current style and answers the listing. The name and `current` are checked before doc_mut;
// unknown fields do not fail the call.
std::expected<Json, EngineError> dimstyle_call(Session& session, const kit::Params& p) {
    auto given = p.text("name");
    if (!given) return std::unexpected(given.error());
    // Validation, lookup and storage all use the trimmed name, so " Arch " and "Arch" address the
    // same style.
    const std::string name(brivok_base::unicode::trim(*given));
    if (!valid_symbol_name(name)) return std::unexpected(p.bad(msg::kBadStyleName));
    auto make_current = p.opt_boolean("current");
    if (!make_current) return std::unexpected(make_current.error());
    const Json& params = p.whole();
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    brivok_doc::Drawing& drawing = **d;
    DimStyle* style = brivok_doc::tables::find_named(drawing.dim_styles, name);
    // Holds a copy of an existing style for the comparison below. It stays empty for a new style,
    // which therefore skips the redraw.
    std::optional<DimStyle> before;
    if (style != nullptr) before = *style;
    if (style == nullptr) {
        // A new style starts from the current one, so fields the call does not give keep the
        // current style's values; with no current style it starts from the DimStyle defaults. The
        // copy is complete before the list grows, and `style` then points at the element in the
        // list.
        const DimStyle* current = drawing.current_dim_style();
        DimStyle fresh = current != nullptr ? *current : DimStyle();
        fresh.name = name;
        style = &drawing.dim_styles.emplace_back(std::move(fresh));
    }
    // `name` and `current` steer the command and are not style fields, so they are removed before
    // the rest is applied. What apply_held hands back goes into the answer as `ignored`.
    const std::vector<std::string> ignored = kit::apply_held(drawing, *style, kit::without_keys(params, {"name", "current"}));
    // Compares the whole style, so repeating a call with values the style already has redraws
    // nothing.
    if (before && !(*before == *style)) {
        const std::string changed = style->name;
        redraw_dimensions(drawing, [&](const brivok_doc::entity::Dimension& dim) {
            return brivok_doc::tables::same_name(dim.style, changed);
        });
    }
    // A missing `current` counts as true: {name: "A"} makes A current, and {name: "A", current:
    // false} leaves the current style as it was.
    if (make_current->value_or(true)) drawing.header.set_str("DIMSTYLE", name);
    // Has to follow the header change above, because it asks which style is current now. It also
    // covers editing the style that is already current with `current` given as false, where the
    // style's values changed but its name in the header did not.
    if (ascii::iequals(current_dim_name(drawing), name)) drawing.sync_dim_vars();
    Json out = dimstyles_json(drawing);
    if (!ignored.empty()) out["ignored"] = ignored;
    return out;
}

// Reads the shared drawing throughout. Without a name the answer is the plain listing; with one it
// gains `style`, the full record, and `variables`, the same values under their DIM* names.
std::expected<Json, EngineError> dimstyle_list_call(Session& session, const kit::Params& p) {
    auto name = p.opt_text("name");
    if (!name) return std::unexpected(name.error());
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    Json out = dimstyles_json(**doc);
    if (*name) {
        const DimStyle* style = (*doc)->dim_style(**name);
        if (style == nullptr) return std::unexpected(p.bad(msg::no_dimension_style(**name)));
        Json record = brivok_doc::json::to_value(*style);
        // Must come before the move on the next statement, which empties `record`.
        out["variables"] = variables(record);
        out["style"] = std::move(record);
    }
    return out;
}

std::expected<kit::Answer, EngineError> run_dimstyle(Session& session, const kit::Params& p) {
    auto r = dimstyle_call(session, p);
    if (!r) return std::unexpected(kit::refusal_as("dimstyle", std::move(r.error())));
    return kit::answer_of(*r);
}

std::expected<kit::Answer, EngineError> run_dimstyle_list(Session& session, const kit::Params& p) {
    auto r = dimstyle_list_call(session, p);
    if (!r) return std::unexpected(std::move(r.error()));
    return kit::answer_of(*r);
}

// Makes no checks of its own: kit::dim_override gets the whole call, and its error is passed on
// unchanged.
std::expected<kit::Answer, EngineError> run_dimstyle_override(Session& session, const kit::Params& p) {
    auto r = kit::dim_override(session, p.whole());
    if (!r) return std::unexpected(std::move(r.error()));
    return kit::answer_of(*r);
}

}  // namespace

namespace {

// The dimension style names, in stored order.
struct DimStyleNames {
    // Borrowed, not owned: the drawing must stay alive until `serialize` has run.
    const brivok_doc::Drawing* drawing;
};

// Writes the names straight into the sink, giving the same array that dimstyles_json builds as a
// Json value.
void serialize(brivok_base::json::Sink& sink, const DimStyleNames& r) {
    sink.begin_array();
    for (const auto& s : r.drawing->dim_styles) sink.string(s.name);
    sink.end_array();
}

// The listing the dimension style commands answer, as dimstyles_json: {current, styles}.
kit::Answer dimstyles_answer(const brivok_doc::Drawing& drawing) {
    kit::Answer a = kit::Answer::object();
    a.set("current", current_dim_name(drawing));
    a.record("styles", DimStyleNames{&drawing});
    return a;
}

constexpr kit::Param kDimStyleRenameParams[] = {kit::text("from").required().bare_refusal(),
                                                kit::text("to").required().bare_refusal()};

// A style is referred to by name, so the rename has to reach the style record, the header and the
// entities that use it. The lambda tells rename_checked which names exist.
std::expected<kit::Answer, EngineError> run_dimstyle_rename(Session& session, const kit::Params& p) {
    const auto names = rename_checked(
        session, p, [](const brivok_doc::Drawing& d, std::string_view n) { return d.dim_style(n) != nullptr; },
        &msg::dim_style_exists, msg::kNoSuchDimStyle, "dimension style");
    if (!names) return std::unexpected(names.error());
    const std::string& from = names->first;
    const std::string& to = names->second;
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    brivok_doc::Drawing& drawing = **d;
    // The result of find_named is used without a null test; that relies on rename_checked having
    // refused a `from` that names no style.
    brivok_doc::tables::find_named(drawing.dim_styles, from)->name = to;
    drawing.rename_kept(brivok_doc::Drawing::Named::DimStyle, from, to);
    // The header still holds the old name at this point, so it is compared with `from`. Left
    // alone, it would name a style that is no longer in the list.
    if (ascii::iequals(current_dim_name(drawing), from)) drawing.header.set_str("DIMSTYLE", to);
    // Dimensions refer to their style by name; without this step they would go on naming `from`.
    rename::repoint(drawing, rename::Ref::DimStyle, from, to);
    return dimstyles_answer(drawing);
}

constexpr kit::Param kDimStyleNameParams[] = {kit::text("name").required().bare_refusal()};

std::expected<kit::Answer, EngineError> run_dimstyle_current(Session& session, const kit::Params& p) {
    const auto name = p.text("name");
    if (!name) return std::unexpected(name.error());
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const DimStyle* style = (*doc)->dim_style(*name);
    if (style == nullptr) return std::unexpected(p.bad(msg::no_dimension_style(*name)));
    // Copied while the shared drawing is in hand, since `style` points into it. Writing the stored
    // spelling means a request for "standard" puts "Standard" in the header when that is how the
    // style is stored.
    const std::string stored = style->name;
    // A style that exists can still be refused here, so this test comes on top of the lookup.
    if (auto why = brivok_engine::msg::xref_refusal("dimension style", stored)) return std::unexpected(p.bad(*why));
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    (*d)->header.set_str("DIMSTYLE", stored);
    (*d)->sync_dim_vars();
    return dimstyles_answer(**d);
}

// The refusals run in a fixed order: Standard, current, in use, unknown. The first that applies
// decides the message.
std::expected<kit::Answer, EngineError> run_dimstyle_delete(Session& session, const kit::Params& p) {
    const auto name = p.text("name");
    if (!name) return std::unexpected(name.error());
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const brivok_doc::Drawing& shared = **doc;
    if (is_standard_style(*name)) return std::unexpected(p.bad(msg::kStandardDelete));
    if (ascii::iequals(current_dim_name(shared), *name)) return std::unexpected(p.bad(msg::kCurrentDimStyle));
    // Both searches are needed: a style used just by a dimension inside a block definition is in
    // use as well, though nothing in model space or a layout names it.
    if (!dims_using(shared, *name).empty() || !block_dims_using(shared, *name).empty()) {
        return std::unexpected(p.bad(msg::dim_style_in_use(*name)));
    }
    // Existence is tested last, so a name that dimensions still refer to is answered as in use
    // even when the list has no such style.
    if (shared.dim_style(*name) == nullptr) return std::unexpected(p.bad(msg::no_dimension_style(*name)));
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    // Matches without regard to ASCII case, as the current-style test above does.
    std::erase_if((*d)->dim_styles, [&](const DimStyle& s) { return ascii::iequals(s.name, *name); });
    return dimstyles_answer(**d);
}

}  // namespace

// `dimstyle` and `dimstyle.dimension` share one handler and differ in menu place and parameter
// text. `dimstyle.list` is registered without undo, as its handler just reads.
const kit::Register dim_style_commands{
    kit::Command("dimstyle", "Dimension Style...", {.enabled = &has_doc, .undo = true})
        .menu({"Format", "Dimension Style..."})
        .aliases({"d", "dst", "ddim"})
        .params(
            "{name, current?, <style fields or DIM* variables, e.g. arrowSize / DIMASZ, DIMTSZ, DIMBLK, DIMTAD, "
            "DIMLUNIT…>} → styles")
        .machine(nullptr)
        .schema(kDimStyleParams)
        .run(&run_dimstyle),
    kit::Command("dimstyle.dimension", "Dimension Style...", {.enabled = &has_doc, .undo = true})
        .menu({"Dimension", "Dimension Style..."})
        .params("same as `dimstyle`")
        .machine(nullptr)
        .schema(kDimStyleDimensionParams)
        .run(&run_dimstyle),
    kit::Command("dimstyle.list", "List Dimension Styles", {.enabled = &has_doc})
        .params("{name?} → styles (with all variables for `name`)")
        .machine(nullptr)
        .schema(kDimStyleListParams)
        .run(&run_dimstyle_list),
    kit::Command("dimstyle.rename", "Rename Dimension Style", {.enabled = &has_doc, .undo = true})
        .params("{from, to}")
        .machine(nullptr)
        .schema(kDimStyleRenameParams)
        .run(&run_dimstyle_rename),
    kit::Command("dimstyle.delete", "Delete Dimension Style", {.enabled = &has_doc, .undo = true})
        .params("{name} (not Standard, the current style or one in use)")
        .machine(nullptr)
        .schema(kDimStyleNameParams)
        .run(&run_dimstyle_delete),
    kit::Command("dimstyle.current", "Set Current Dimension Style", {.enabled = &has_doc, .undo = true})
        .params("{name}")
        .machine(nullptr)
        .schema(kDimStyleNameParams)
        .run(&run_dimstyle_current),
    kit::Command("dimstyle.override", "Dimension Style Override", {.enabled = &has_doc, .undo = true})
        .params("{handles?, <style fields or DIM* variables: values>, clear?: bool} (per-dimension overrides)")
        .machine(nullptr)
        .schema(kDimStyleOverrideParams)
        .run(&run_dimstyle_override),
};

}  // namespace brivok_engine::cmd::props
