// The drawing summary and the entity summary record.
#include <algorithm>
#include <array>
#include <span>
#include <vector>
#include <cmath>

#include "base/parallel.hpp"
#include "base/utf8.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/extents.hpp"
#include "doc/json.hpp"
#include "engine/bounds.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/inquiry/inquiry.hpp"
#include "engine/cmd/inquiry/internal.hpp"
#include "engine/cmd/inquiry/msg.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/entity_props.hpp"
#include "engine/cmd/kit/json_answer.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::inquiry {

namespace {

using brivok_doc::entity::EntityKind;

// Caps the undo list: of 35 steps, the newest 20 labels are given.
constexpr std::size_t kUndoLabels = 20;

// Takes any table whose records have a name, and keeps the table's own order.
template <class Table>
Json names(const Table& table) {
    Json out = Json::array();
    for (const auto& record : table) out.push_back(record.name);
    return out;
}

Json layer_record(const brivok_doc::tables::Layer& layer) {
    return Json{{"color", layer.color.name()}, {"frozen", layer.frozen}, {"linetype", layer.linetype},
                {"locked", layer.locked},      {"name", layer.name},     {"on", layer.on}};
}

// The entities of a store by kind, counted over runs of chunks side by side.
void count_kinds(const brivok_doc::store::EntityStore& store, std::span<std::uint64_t> counts) {
    const auto chunks = store.chunk_slices();
    // One task for every 64 chunks, at least one and no more than the hardware threads: 640 chunks
    // on 8 threads make 8 tasks, 100 chunks make one. The clamp relies on hardware_threads() being
    // at least 1.
    const std::size_t parts = std::clamp<std::size_t>(chunks.size() / 64, 1, brivok_base::hardware_threads());
    std::vector<std::array<std::uint64_t, EntityKind::kCount>> found(parts);
    brivok_base::parallel_tasks(parts, [&](std::size_t k) {
        // Each task writes only to its own array, so counting needs no lock; the arrays are added
        // up after all tasks have ended.
        auto& mine = found[k];
        mine.fill(0);
        // The integer bounds give every chunk to exactly one task, also when the division leaves a
        // rest: 10 chunks in 3 parts are split as 0-3, 3-6 and 6-10, the end not included.
        for (std::size_t c = chunks.size() * k / parts; c < chunks.size() * (k + 1) / parts; ++c)
            for (const auto& e : chunks[c]->entities) ++mine[static_cast<std::size_t>(e->kind.type())];
    });
    // Adds to what counts already holds, so the caller has to pass it zeroed.
    for (const auto& part : found)
        for (std::size_t t = 0; t < counts.size() && t < part.size(); ++t) counts[t] += part[t];
}

}  // namespace

Json entity_summary(const brivok_doc::entity::Entity& e) {
    return Json{{"color", e.common.color.name()},
                {"geometry", brivok_doc::json::to_value(e.kind)},
                {"handle", e.handle.hex()},
                {"layer", e.common.layer},
                {"transparency", kit::transparency_value(e.common.transparency)},
                {"type", std::string(e.kind.type_name())}};
}

// Gathers the measurements first and then writes the answer key by key. The limit bounds only the
// entity list; the counts cover the whole current space. When that space has no store, the counts
// stay empty, the extents are null and the entities key is left out.
std::expected<Json, EngineError> run_inspect(Session& session, bool entities, std::uint64_t limit) {
    auto state = session.state();
    if (!state) return std::unexpected(state.error());
    const DocState& doc = **state;
    const brivok_doc::Drawing& drawing = *doc.current;
    const auto* store = internal::current_store(doc);

    // One pass: every entity counts, the visible ones also give the extents (measured as the
    // drawing's own extents are, each block once for the whole pass).
    std::array<std::uint64_t, EntityKind::kCount> counts{};
    brivok_geom::Bounds2 extents;
    // The remembered extents belong to model space alone, so the store's address is compared
    // before they are used; a layout must not be given them.
    if (store == &drawing.model && doc.model_extents_memo()) {
        // Measured already (at the opening), and counted by that walk unless it was handed
        // without counts.
        extents = bounds::model_space(doc);
        const std::span<const std::uint64_t> known = doc.model_kind_counts_memo();
        // The sizes must agree before copying, since the remembered span may hold no counts. In
        // that case only the counting is done again, not the measuring.
        if (known.size() == counts.size()) std::copy(known.begin(), known.end(), counts.begin());
        else count_kinds(*store, counts);
    } else if (store == &drawing.model) {
        // The summary itself has no use for this second box; it is filled so that the memo is
        // stored complete. Remembering the result lets a later call take the branch above while
        // the memo holds.
        std::optional<brivok_geom::Bounds2> but_dimensions;
        extents = brivok_doc::extents::store_extents(drawing, *store, counts, &but_dimensions);
        doc.remember_model_extents(extents, but_dimensions, counts);
    } else if (store != nullptr) {
        // Paper space is measured on each call, as nothing is remembered for it here.
        extents = brivok_doc::extents::store_extents(drawing, *store, counts);
    }

    Json out = Json::object();
    Json blocks = Json::array();
    for (const auto& [name, block] : drawing.blocks) {
        // A leading asterisk marks the blocks a drawing keeps for itself, such as layout and
        // anonymous blocks, so these are not listed.
        if (!name.starts_with('*')) blocks.push_back(name);
    }
    out["blocks"] = std::move(blocks);
    Json count_map = Json::object();
    // The index is the kind's type number, the same one the counting used; kinds with no entities
    // are left out of the map.
    for (std::size_t t = 0; t < counts.size(); ++t) {
        if (counts[t] != 0) count_map[std::string(EntityKind::type_name(static_cast<EntityKind::Type>(t)))] = counts[t];
    }
    out["counts"] = std::move(count_map);
    // A header without a current layer is reported as being on layer "0", the layer every drawing
    // has.
    out["currentLayer"] = drawing.header.str("CLAYER", "0");
    out["dimStyles"] = names(drawing.dim_styles);
    out["dirty"] = doc.modified();
    out["entityCount"] = drawing.entity_count();
    // An empty box has no meaningful corners, so null is written in place of a min and max pair.
    out["extents"] = extents.is_empty() ? Json(nullptr)
                                        : Json::array({kit::point(extents.min), kit::point(extents.max)});
    Json layers = Json::array();
    for (const auto& layer : drawing.layers) layers.push_back(layer_record(layer));
    out["layers"] = std::move(layers);
    out["layouts"] = names(drawing.layouts);
    out["linetypes"] = names(drawing.linetypes);
    // The path as given on a command line may be any bytes; JSON text is UTF-8.
    out["path"] = doc.path ? Json(brivok_base::utf8::lossy(*doc.path)) : Json(nullptr);
    Json selection = Json::array();
    for (Handle h : doc.selection) selection.push_back(h.hex());
    out["selection"] = std::move(selection);
    out["space"] = doc.layout ? *doc.layout : std::string("Model");
    out["textStyles"] = names(drawing.text_styles);
    out["title"] = doc.name;
    Json undo = Json::array();
    const auto& steps = doc.undo_stack();
    // Walks the stack from its end, where the newest step lies, and stops at the cap or at the
    // oldest step.
    for (auto it = steps.rbegin(); it != steps.rend() && undo.size() < kUndoLabels; ++it) undo.push_back(it->label);
    out["undo"] = std::move(undo);
    const View v = doc.view();
    out["view"] = Json{{"center", kit::point(v.center)}, {"height", kit::number(v.height)}};
    // What the extents leave out is said, as a picture of the drawing says it.
    if (store != nullptr && brivok_doc::extents::nests_past_limit(drawing, *store)) {
        out["warnings"] = Json::array({std::string(msg::kNestingCut)});
    }

    // A limit of 0 still writes an empty list, whereas entities = false leaves the key out, so a
    // reader can tell the two apart.
    if (entities && store != nullptr) {
        Json list = Json::array();
        std::uint64_t n = 0;
        for (auto it = store->begin(); it != store->end() && n < limit; ++it, ++n) list.push_back(entity_summary(**it));
        out["entities"] = std::move(list);
    }
    return out;
}

namespace {

constexpr kit::Param kInspectParams[] = {kit::boolean("entities"), kit::integer("limit", 0)};

// Each option is read in two layers: the outer one carries an error for a bad value, the inner one
// is empty when the parameter was not given. The defaults used then match those of run_inspect.
std::expected<kit::Answer, EngineError> run_drawing_inspect(Session& session, const kit::Params& p) {
    auto entities = p.opt_boolean("entities");
    if (!entities) return std::unexpected(entities.error());
    auto limit = p.opt_integer("limit");
    if (!limit) return std::unexpected(limit.error());
    auto r = run_inspect(session, entities->value_or(true),
                         limit->has_value() ? static_cast<std::uint64_t>(**limit) : kSummaryLimit);
    if (!r) return std::unexpected(std::move(r.error()));
    return kit::answer_of(*r);
}

}  // namespace

// Registered without a machine, unlike the distance command, so it works from its parameters
// alone.
const kit::Register drawing_summary_commands{
    kit::Command("drawing.inspect", "Inspect Drawing", kRowDefaults)
        .params("{entities?: bool, limit?: n}")
        .schema(kInspectParams)
        .run(&run_drawing_inspect),
};

}  // namespace brivok_engine::cmd::inquiry
