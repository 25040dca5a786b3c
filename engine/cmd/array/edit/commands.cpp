// ARRAYEDIT from parameters. Its `replace` and `source` options are nested objects and its
// values are applied by the reader of edit/params.cpp, which takes the call as given.
#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "engine/cmd/array/edit/edit.hpp"
#include "engine/cmd/array/edit/msg.hpp"
#include "engine/cmd/array/machines.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/value_forms.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/locks.hpp"
#include "engine/command.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::array::edit {

namespace {

// Bounds how many entries of `replace.items` one call can add to the record.
constexpr std::size_t kMaxReplaceEntries = 10'000'000;

EngineError bad(std::string text) { return EngineError::bad_params("arrayedit", std::move(text)); }

// The parameters of the array as they stand now.
std::expected<brivok_doc::ArrayParams, EngineError> params_now(const Session& session, Handle h) {
    // The caller gets a record by value and may change it freely; the changes reach the array only
    // when the record is handed to `rebuild`.
    auto drawing = session.doc();
    if (!drawing) return std::unexpected(drawing.error());
    auto found = array_of(**drawing, h);
    if (!found) return std::unexpected(found.error());
    return std::move(found->params);
}

// From drawing coordinates into the array block's own, by the array's placement as it stands.
std::expected<brivok_geom::Mat3, EngineError> array_inverse(const Session& session, Handle h) {
    // A placement that only moves by (100, 50) takes the drawing point (110, 50) to (10, 0) in the
    // block. An array scaled to zero has no inverse and is refused, as no block point could be
    // told from a drawing point.
    auto drawing = session.doc();
    if (!drawing) return std::unexpected(drawing.error());
    auto found = array_of(**drawing, h);
    if (!found) return std::unexpected(found.error());
    const auto inv = found->transform().inverse();
    if (!inv) return std::unexpected(kit::message(msg::kZeroScale));
    return *inv;
}

// An empty result means success; a value is the error. The objects are first made into a block
// around the base point, then the array's record is pointed at that block, for single items or for
// the source as a whole.
std::optional<EngineError> replace(Session& session, Handle h, const Json& spec) {
    auto objects = targets(session, spec);
    if (!objects) return objects.error();
    Vec2 base;
    // An explicit null counts as absent, but any other value that is not a point is refused rather
    // than replaced by the default.
    if (const Json* b = member(spec, "base"); b != nullptr && !b->is_null()) {
        const auto given = point_value(*b);
        if (!given) return bad("`replace.base` is [x, y]");
        base = *given;
    } else {
        auto drawing = session.doc();
        if (!drawing) return drawing.error();
        base = centroid(**drawing, *objects);
    }
    auto name = block_from(session, h, *objects, base);
    if (!name) return name.error();
    auto params = params_now(session, h);
    if (!params) return params.error();
    const Json* items = member(spec, "items");
    // "source", in any letter case, swaps the block behind the array as a whole. Entries already
    // in `replaced` are left in the record.
    if (items != nullptr && items->is_string() && brivok_base::ascii::iequals(items->get<std::string>(), "source")) {
        params->source = *name;
    } else if (items != nullptr && items->is_array()) {
        std::size_t n = 0;
        for (const Json& entry : *items) {
            // The count is compared before it is raised, so exactly 10,000,000 entries are taken
            // and the loop stops at the next one without an error.
            if (n++ == kMaxReplaceEntries) break;
            const auto t = item_param(entry);
            if (!t) return bad("`replace.items` holds [i, j, level] item numbers");
            // Added after the entries already there: [1, 0, 0] becomes item (1, 0, 0) with the new
            // block's name. Naming an item twice leaves two entries in the record.
            params->replaced.push_back({(*t)[0], (*t)[1], (*t)[2], *name});
        }
    } else {
        return bad("`replace.items` must be a list of [i, j, level] or \"source\"");
    }
    return rebuild(session, h, std::move(*params));
}

}  // namespace

namespace {

// The counts, numbers and `reset` are read where they are applied, in the reader's own words;
// `replace` and `source` are nested objects read by their own readers.
constexpr kit::Param kArrayeditParams[] = {
    kit::value("handle").required(), kit::value("cols"),         kit::value("rows"),     kit::value("colSpacing"),
    kit::value("rowSpacing"),        kit::value("axisAngle"),    kit::value("rowElevation"), kit::value("levels"),
    kit::value("levelSpacing"),      kit::value("items"),        kit::value("angle"),    kit::value("angleBetween"),
    kit::boolean("rotate"),          kit::point("center"),       kit::point("base"),     kit::value("reset"),
    kit::value("replace"),           kit::value("source"),
};

// The steps run in a fixed order: checks, `reset`, `replace`, `base`, the remaining values, then
// `source`. Each step that rebuilds the array reads its record afresh, because the step before may
// have changed it. With `reset` and `replace` in one call, the old replacements are cleared first
// and the new ones survive.
std::expected<kit::Answer, EngineError> run_arrayedit(Session& session, const kit::Params& call) {
    const Json& params = call.whole();
    const auto h = curves::handle_param(params, "handle");
    if (!h) return std::unexpected(bad("`handle` (the array) is required"));
    if (auto e = refuse_while_editing(session)) return std::unexpected(*e);
    if (auto ok = kit::refuse_locked(session, *h); !ok) return std::unexpected(ok.error());
    // The matrix itself is dropped; this only makes sure, before any change, that the handle is an
    // array whose placement can be inverted.
    if (auto to_array = array_inverse(session, *h); !to_array) return std::unexpected(to_array.error());
    const auto reset = opt_bool("arrayedit", params, "reset");
    if (!reset) return std::unexpected(reset.error());
    // Checked before anything is rebuilt; the readers below take them from the call as given.
    if (auto rotate = call.opt_boolean("rotate"); !rotate) return std::unexpected(rotate.error());
    if (auto center = call.opt_point("center"); !center) return std::unexpected(center.error());
    if (auto base = call.opt_point("base"); !base) return std::unexpected(base.error());
    // `replace` makes the same check, but only after `reset` may have rebuilt the array. Made
    // here, a bad base is refused while the old replacements are still in place.
    if (const Json* spec = member(params, "replace"); spec != nullptr && spec->is_object()) {
        if (const Json* b = member(*spec, "base"); b != nullptr && !b->is_null() && !point_value(*b)) {
            return std::unexpected(bad("`replace.base` is [x, y]"));
        }
    }
    // The source is opened last, so its form is checked here, ahead of the rebuilds. Null counts
    // as absent.
    if (const Json* source = member(params, "source"); source != nullptr && !source->is_null()) {
        if (!source->is_object()) return std::unexpected(bad("`source` must be an object"));
    }
    if (reset->value_or(false)) {
        auto p = params_now(session, *h);
        if (!p) return std::unexpected(p.error());
        // Only the replacements are dropped; counts, spacings and angles stay as they are.
        p->replaced.clear();
        if (auto e = rebuild(session, *h, std::move(*p))) return std::unexpected(*e);
    }
    if (const Json* spec = member(params, "replace"); spec != nullptr && !spec->is_null()) {
        if (auto e = replace(session, *h, *spec)) return std::unexpected(*e);
    }
    // The base moves before the other values are applied, so that a `center` in the same call is
    // converted with the new placement.
    if (auto base = point_param(params, "base")) {
        if (auto e = rebase(session, *h, *base)) return std::unexpected(*e);
    }
    {
        auto p = params_now(session, *h);
        if (!p) return std::unexpected(p.error());
        // Taken again after a base point move, which moves the array's placement: a centre
        // given in drawing coordinates would otherwise land off by the distance moved.
        const auto to_array = array_inverse(session, *h);
        if (!to_array) return std::unexpected(to_array.error());
        // Kept for comparison, so a call that changes none of these values, such as one with only
        // `handle` and `source`, causes no rebuild here.
        const brivok_doc::ArrayParams before = *p;
        if (auto e = apply_params(*p, params, *to_array)) return std::unexpected(*e);
        if (*p != before) {
            if (auto e = rebuild(session, *h, std::move(*p))) return std::unexpected(*e);
        }
    }
    kit::Answer out = kit::Answer::object();
    out.set("handle", *h);
    const Json* source = member(params, "source");
    if (source == nullptr || source->is_null()) return out;
    // Without `source.item` the first item, [0, 0, 0], is the one opened.
    Triple item{0, 0, 0};
    if (const Json* it = member(*source, "item"); it != nullptr) {
        const auto t = item_param(*it);
        if (!t) return std::unexpected(bad("`source.item` is [i, j, level]"));
        item = *t;
    }
    // Comes after all rebuilds, so the objects placed for editing belong to the array as this call
    // leaves it. Their handles go into the answer, and ARRAYCLOSE later saves or drops the edits.
    auto copies = open_source(session, *h, item);
    if (!copies) return std::unexpected(copies.error());
    out.set("source", std::span<const Handle>(*copies));
    return out;
}

}  // namespace

// The help text repeats the keys of `kArrayeditParams` by hand, so a new option has to be added to
// both as well as to the code that reads it.
const kit::Register commands_commands{
    kit::Command("arrayedit", "Edit Array", {.enabled = &has_doc, .undo = true})
        .menu({"Modify", "Object", "Array"})
        .params(
            "{handle, cols?, rows?, colSpacing?, rowSpacing?, axisAngle? (degrees), rowElevation?, levels?, "
            "levelSpacing?, items?, angle? (fill, degrees), angleBetween?, rotate?: bool, center? ([x, y]), base? "
            "([x, y], the new base point), reset?: bool, replace?: {handles, base? ([x, y], default the objects' "
            "centre), items: [[i, j, level]\u2026] | \"source\"}, source?: {item? ([i, j, level], default [0, 0, 0])} "
            "(places the source objects for editing; ARRAYCLOSE ends)}")
        .schema(kArrayeditParams)
        .machine(&edit_machine)
        .run(&run_arrayedit),
};

}  // namespace brivok_engine::cmd::array::edit
