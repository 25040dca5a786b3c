// The order of a whole write: planning, the sections, the closing steps. The handle values of the
// file follow from this order, since every handle that is not an entity's own is drawn in it.
#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>

#include "base/file.hpp"
#include "base/pages.hpp"
#include "base/parallel.hpp"
#include "doc/foreign.hpp"
#include "dxf/group_code.hpp"
#include "dxf/tag_reader.hpp"
#include "dxf/tag_writer.hpp"
#include "io/dxf_raw/keys.hpp"
#include "io/dxf_raw/merge.hpp"
#include "io/dxf_write/plan.hpp"
#include "io/dxf_raw/scan.hpp"
#include "io/dxf_write/tags.hpp"

namespace brivok_io::dxf_write {

namespace gc = brivok_dxf::gc;

using brivok_doc::entity::EntityKind;
using brivok_doc::tables::Layout;

namespace {

constexpr std::uint64_t kWriterGap = 0x1000;  // writer handles start this far above the drawing's

std::uint64_t first_handle(const Drawing& d) {
    if (d.next_handle.exhausted()) return W::kLastHandle;
    std::uint64_t n = std::max<std::uint64_t>(d.next_handle.next(), 256);
    return n > W::kLastHandle - kWriterGap ? W::kLastHandle : n + kWriterGap;
}

// The handles of the records of a finished list (each record's own group 5 or 105, the
// $HANDSEED value left out), for a list that was changed after the writer noted its handles.
// Other groups 5 of a record are data (the sort handles of a kept SORTENTSTABLE), not handles of
// records.
std::vector<std::vector<std::uint64_t>> scan_handles(const W& w, std::size_t seed_pos) {
    const Tag* seed = seed_pos < w.tags.size() ? &w.tags[seed_pos] : nullptr;
    // Pieces of about the same size, each from a group 0 on, read side by side; their values
    // joined in file order.
    constexpr std::size_t kPiece = std::size_t{1} << 18;
    std::vector<std::span<const Tag>> pieces;
    for (const std::span<const Tag> run : w.runs()) {
        const std::vector<std::size_t> at = brivok_dxf::record_cuts(run, (run.size() + kPiece - 1) / kPiece);
        for (std::size_t k = 0; k + 1 < at.size(); ++k)
            if (at[k + 1] > at[k]) pieces.push_back(run.subspan(at[k], at[k + 1] - at[k]));
    }
    std::vector<std::vector<std::uint64_t>> found(pieces.size());
    brivok_base::parallel_each(pieces.size(), [&](std::size_t p) {
        const std::span<const Tag> tags = pieces[p];
        // Filled here and handed over once: the pieces' lists share cache lines.
        std::vector<std::uint64_t> mine;
        for (std::size_t i = 0; i < tags.size();) {
            std::size_t end = i + 1;
            while (end < tags.size() && tags[end].code != gc::kType) ++end;
            if (auto v = dxf_raw::record_handle(tags.subspan(i + 1, end - i - 1), seed)) mine.push_back(*v);
            i = end;
        }
        found[p] = std::move(mine);
    });
    return found;
}

// The entities of a store at the end of `out`, in store order. A large store's chunks are copied
// side by side: each holds a thousand pointers, and lies far from the chunk before it.
void add_entities(std::vector<const Entity*>& out, const brivok_doc::store::EntityStore& store) {
    const auto chunks = store.chunk_slices();
    constexpr std::size_t kChunksAPiece = 64;
    if (chunks.size() < 2 * kChunksAPiece) {
        for (const auto& ep : store) out.push_back(ep.get());
        return;
    }
    std::vector<std::size_t> at(chunks.size() + 1);
    at[0] = out.size();
    for (std::size_t c = 0; c < chunks.size(); ++c) at[c + 1] = at[c] + chunks[c]->entities.size();
    out.resize(at.back());
    brivok_base::parallel_runs(chunks.size(), kChunksAPiece, [&](std::size_t from, std::size_t to) {
        for (std::size_t c = from; c < to; ++c) {
            const Entity** put = out.data() + at[c];
            for (const auto& ep : chunks[c]->entities) *put++ = ep.get();
        }
    });
}

std::size_t estimated_tags(const Plan& plan) { return 4096 + plan.all_entities.size() * 16; }

// The whole write, the model space's parts perhaps still outside the list (W::deferred), or
// already text (W::deferred_text) when `text` is set, the Unicode choice of an ASCII file; `dwg`
// when the groups go to a DWG.
std::expected<W, IoError> written(const Drawing& given, brivok_dxf::Version version, std::optional<bool> text,
                                  const std::optional<brivok_geom::Bounds2>& model_but_dimensions, bool dwg = false) {
    const std::uint64_t first = first_handle(given);
    W w(first);

    std::vector<const Layout*> sorted;
    sorted.reserve(given.layouts.size());
    for (const Layout& l : given.layouts) sorted.push_back(&l);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Layout* a, const Layout* b) { return a->tabOrder < b->tabOrder; });
    // The first record is the active paper space: the layout that was active when the drawing
    // was read, while it is there, else the first tab.
    if (given.foreign && given.foreign->active_layout) {
        auto active = std::find_if(sorted.begin(), sorted.end(),
                                   [&](const Layout* l) { return l->name == *given.foreign->active_layout; });
        if (active != sorted.end()) std::rotate(sorted.begin(), active, active + 1);
    }

    Plan plan;
    plan.model_record = w.h();

    std::optional<Drawing> view = saved_view(given);
    if (given.kept_copies && !given.kept_copies->empty()) {
        // What copies took of the file is merged as if they had been read with it.
        if (!view) view = given;
        view->foreign = given.foreign_to_write();
        view->kept_copies.reset();
    }
    if (!given.hidden_objects.empty()) {
        // Hiding lasts for the session: the file shows every object, and its extents hold them.
        if (!view) view = given;
        view->hidden_objects.clear();
    }
    const Drawing& d = view ? *view : given;
    if (view) {
        // The copy holds the same layouts in the same order: point at its own.
        for (const Layout*& l : sorted) l = &d.layouts[static_cast<std::size_t>(l - given.layouts.data())];
    }
    // Text as the parts are written only where no closing step goes over the whole list: nothing
    // read to keep or merge (see keep_read_handles and round_trip_finish).
    // The entities of unknown kinds, found here for that choice, else beside keeping read handles.
    std::optional<std::unordered_set<std::uint64_t>> unknown;
    if (text && (!d.foreign || d.foreign->no_closing_steps())) {
        unknown = dxf_raw::unknown_handles(d);
        if (unknown->empty()) w.text_unicode = text;
    }

    for (std::size_t i = 0; i < sorted.size(); ++i) {
        LayoutEntry e;
        e.record_name = i == 0 ? "*Paper_Space" : "*Paper_Space" + std::to_string(i - 1);
        e.record_handle = w.h();
        e.layout = sorted[i];
        plan.layouts.push_back(std::move(e));
    }

    std::size_t count = d.model.len();
    for (const Layout& l : d.layouts) count += l.entities.len();
    for (const auto& [name, block] : d.blocks) count += block->entities.len();
    plan.all_entities.reserve(count);
    add_entities(plan.all_entities, d.model);
    for (const Layout& l : d.layouts) add_entities(plan.all_entities, l.entities);
    plan.space_entities = plan.all_entities.size();
    for (const auto& [name, block] : d.blocks) add_entities(plan.all_entities, block->entities);

    Ctx ctx;
    // The one walk over every entity, on all cores. What the objects' plan reads of the drawing
    // and of that walk is made beside the planning of the dimension blocks, whose serial steps
    // leave most cores idle. Most text points come with the blocks' geometry.
    DimBlockPlan dims = dim_block_plan(d, plan);
    ObjectInputs inputs;
    std::vector<const brivok_doc::entity::Dimension*> text_dims;
    MadeTextPoints made_points;
    brivok_base::parallel_tasks(2, [&](std::size_t part) {
        if (part == 1) {
            inputs = object_inputs(d, dims);
            return;
        }
        for (const auto& run : dims.text_dims) text_dims.insert(text_dims.end(), run.begin(), run.end());
        for (const auto& run : dims.model_dims) plan.model_dims.insert(plan.model_dims.end(), run.begin(), run.end());
        plan.any_helix = dims.any_helix;
        plan.any_mleader = dims.any_mleader;
        plan.any_wipeout = dims.any_wipeout;
        for (const auto& [name, block] : d.blocks) {
            if (dims.dropped.contains(upper(name))) continue;
            plan.user_blocks.push_back(UserBlock{name, w.h(), block.get()});
        }

        for (std::size_t k = 0; k < d.layouts.size(); ++k) {
            std::optional<std::uint64_t> first;
            bool main_view = false;
            for (const auto& ep : d.layouts[k].entities) {
                const auto* vp = ep->kind.get_if<EntityKind::Type::Viewport>();
                if (vp == nullptr) continue;
                if (vp->id == 1) {
                    main_view = true;
                    break;
                }
                if (!first) first = ep->handle.value();
            }
            if (!main_view && first) ctx.paper_views[*first] = k;
        }
        for (const UserBlock& b : plan.user_blocks) ctx.block_record_handles.emplace(upper(b.name), b.record_handle);

        plan_dim_blocks(d, dims, w, plan, made_points);
    });
    // Found in the walk for the round trip's merge, unless it was found before.
    std::vector<std::vector<std::uint64_t>> unknown_runs;
    if (!unknown) unknown_runs = std::move(dims.unknown);
    dims = DimBlockPlan();
    // The extents read the dimension blocks planned and nothing the objects' plan makes, and
    // none of them reads the blocks' names or the text points: the four are made side by side.
    brivok_base::parallel_tasks(4, [&](std::size_t step) {
        if (step == 0) {
            plan_objects(d, w, ctx, plan, std::move(inputs));
        } else if (step == 2) {
            name_dim_blocks(plan, ctx);
        } else if (step == 3) {
            plan_dim_text_points(d, text_dims, std::move(made_points), ctx);
        } else {
            // A box measured for the given drawing says nothing of the copy written instead.
            scan_entities(d, plan, view ? std::nullopt : model_but_dimensions);
        }
    });

    ctx.mline_plan.true_colours = dwg;
    w.tags.reserve(estimated_tags(plan));
    w.record_handles.reserve(plan.all_entities.size() + 4096);
    std::size_t seed_pos = header_section(w, d, version, plan, dwg);
    classes_section(w, ctx, plan);
    vport_table(w, d, plan);
    ltype_layer_style_tables(w, d, ctx, plan);
    view_ucs_appid_dimstyle_tables(w, d, ctx);
    block_record_table(w, plan);
    blocks_section(w, d, ctx, plan);
    entities_section(w, d, ctx, plan);
    objects_section(w, d, ctx, plan);
    w.s(gc::kType, "EOF");

    // Records read from a file take back the handles they were read with, and the seed stays
    // where it was when no record is new: the same drawing writes the same file again.
    const std::uint64_t untouched = d.next_handle.exhausted() ? w.next_handle : d.next_handle.next();
    // Keeping read handles goes over the list where its parts are (the round trip's merge joins
    // it when it has something to merge).
    // Beside it: the set of the entities of unknown kinds for the merge, and letting go of the
    // entities of the generated blocks (several for each dimension of a drawing of many),
    // written by now.
    std::optional<std::uint64_t> kept;
    // The records' handles as the list stands once they are kept, read as they are: the seed's
    // group is no record's handle.
    dxf_raw::RecordHandles heads{seed_pos < w.tags.size() ? &w.tags[seed_pos] : nullptr, {}};
    const bool find_unknown = !unknown;
    brivok_base::parallel_tasks(2, [&](std::size_t k) {
        if (k == 0) {
            kept = dxf_raw::keep_read_handles(w.mutable_runs(), d, first, w.next_handle, untouched, &heads);
            return;
        }
        if (find_unknown) {
            // One by one in the drawing's order, as its walk fills the set.
            unknown.emplace();
            for (const auto& run : unknown_runs)
                for (std::uint64_t h : run) unknown->insert(h);
        }
        std::vector<GeneratedBlock>& generated = plan.dim_blocks;
        const std::size_t parts = std::min<std::size_t>(generated.size() / 1024 + 1, brivok_base::hardware_threads());
        brivok_base::parallel_tasks(parts, [&](std::size_t j) {
            for (std::size_t i = generated.size() * j / parts; i < generated.size() * (j + 1) / parts; ++i)
                std::vector<Entity>().swap(generated[i].entities);
        });
    });
    const std::uint64_t seed = kept.value_or(w.next_handle);
    if (seed_pos < w.tags.size()) w.tags[seed_pos] = Tag::text(gc::kHandle, hex(seed));
    if (w.seed_record < w.tags.size()) w.tags[w.seed_record] = Tag::text(1, hex(seed));
    bool merged = round_trip_finish(w, d, std::move(*unknown));
    mark_xrefs(w.mutable_runs(), d);

    // The merge changes the list after: read again then.
    std::vector<std::vector<std::uint64_t>> scanned;
    if (merged) scanned = scan_handles(w, seed_pos);
    std::vector<std::span<const std::uint64_t>> values;
    if (merged || kept) {
        for (const auto& piece : merged ? scanned : heads.pieces) values.emplace_back(piece);
    } else {
        values = w.record_handle_runs();
    }
    auto dup = brivok_doc::repeated_handle_in(values);
    if (dup) return std::unexpected(IoError::duplicate_handle(hex(*dup)));
    return w;
}

}  // namespace

std::expected<TagList, IoError> tags(const Drawing& given, brivok_dxf::Version version,
                                     const std::optional<brivok_geom::Bounds2>& model_but_dimensions) {
    auto w = written(given, version, std::nullopt, model_but_dimensions);
    if (!w) return std::unexpected(w.error());
    w->merge_deferred();
    return std::move(w->tags);
}

std::expected<std::vector<TagList>, IoError> tag_parts(const Drawing& given, brivok_dxf::Version version,
                                                       const std::optional<brivok_geom::Bounds2>& model_but_dimensions) {
    auto w = written(given, version, std::nullopt, model_but_dimensions);
    if (!w) return std::unexpected(w.error());
    return w->take_parts();
}

namespace {

// A DWG holds no viewport numbers: its reader numbers a sheet's viewports in the order they come,
// the first being the sheet's own. A copy with each layout's own viewport (id 1) moved before its
// other viewports, so that it reads back as the sheet's own and no other viewport takes its place;
// none when every layout has it first already.
std::optional<Drawing> own_views_first(const Drawing& d) {
    std::optional<Drawing> out;
    for (std::size_t k = 0; k < d.layouts.size(); ++k) {
        std::optional<brivok_doc::Handle> first;
        std::optional<brivok_doc::Handle> own;
        for (const auto& e : d.layouts[k].entities) {
            const auto* vp = e->kind.get_if<EntityKind::Type::Viewport>();
            if (vp == nullptr) continue;
            if (!first) first = e->handle;
            if (vp->id == 1) {
                own = e->handle;
                break;
            }
        }
        if (!own || *own == *first) continue;
        if (!out) out = d;
        (void)out->layouts[k].entities.move_next_to(*own, *first, false);
    }
    return out;
}

}  // namespace

std::expected<std::vector<TagList>, IoError> dwg_parts(const Drawing& given,
                                                       const std::optional<brivok_geom::Bounds2>& model_but_dimensions) {
    const std::optional<Drawing> reordered = own_views_first(given);
    auto w = written(reordered ? *reordered : given, brivok_dxf::Version::AC1015, std::nullopt, model_but_dimensions, true);
    if (!w) return std::unexpected(w.error());
    return w->take_parts();
}

namespace {

// The text of a finished write whose parts are held as groups, made as it is taken; each part
// waiting outside the list is let go once its text is made, the list once all of its stretches'
// is, and what is left once the last piece is taken.
class ListSource final : public brivok_base::PieceSource {
public:
    ListSource(W&& w, bool unicode, bool binary)
        : w_(std::move(w)),
          runs_(w_.runs()),
          parts_(w_.run_parts()),
          stretches_(static_cast<std::size_t>(std::count_if(runs_.begin(), runs_.end(), [&](const std::span<const Tag>& r) {
              return !r.empty() && parts_[static_cast<std::size_t>(&r - runs_.data())] == SIZE_MAX;
          }))),
          text_(binary ? brivok_dxf::binary_piece_source(runs_, unicode, [this](std::size_t k) { made(k); })
                       : brivok_dxf::ascii_piece_source(runs_, unicode, [this](std::size_t k) { made(k); })) {}
    std::optional<std::string> next() override {
        if (!text_) return std::nullopt;
        std::optional<std::string> piece = text_->next();
        if (!piece) {
            text_.reset();
            // Letting go of tens of millions of groups takes a while: done beside what the taker
            // does next (flushing the file to the disk), and waited for when the source goes.
            try {
                releasing_ = std::jthread([this] { w_.release(); });
            } catch (const std::system_error&) {
                w_.release();
            }
        }
        return piece;
    }

private:
    // The text of run k is all made: its groups go now, beside the writing of the text before.
    void made(std::size_t k) {
        if (parts_[k] != SIZE_MAX) {
            TagList().swap(w_.deferred[parts_[k]]);
        } else if (stretches_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            TagList().swap(w_.tags);
        }
    }

    W w_;
    std::vector<std::span<const Tag>> runs_;
    std::vector<std::size_t> parts_;
    std::atomic<std::size_t> stretches_;  // stretches of the list whose text is not all made
    // Last: their threads end before the groups go.
    std::unique_ptr<brivok_base::PieceSource> text_;
    std::jthread releasing_;
};

}  // namespace

std::expected<std::unique_ptr<brivok_base::PieceSource>, IoError> ascii_source(
    const Drawing& drawing, brivok_dxf::Version version, bool unicode,
    const std::optional<brivok_geom::Bounds2>& model_but_dimensions) {
    auto w = written(drawing, version, unicode, model_but_dimensions);
    if (!w) return std::unexpected(w.error());
    if (w->deferred_text.empty()) return std::make_unique<ListSource>(std::move(*w), unicode, false);
    // The parts' text between the text of the list before and after them.
    std::vector<std::string> pieces;
    auto take = [&pieces](std::vector<std::string> more) {
        for (std::string& t : more) pieces.push_back(std::move(t));
    };
    const std::span<const Tag> all(w->tags);
    const std::span<const Tag> before[] = {all.first(w->deferred_at)};
    const std::span<const Tag> after[] = {all.subspan(w->deferred_at)};
    take(brivok_dxf::write_ascii_pieces(before, unicode));
    take(std::move(w->deferred_text));
    take(brivok_dxf::write_ascii_pieces(after, unicode));
    w->deferred_text.clear();
    TagList().swap(w->tags);
    return std::make_unique<brivok_base::PieceList>(std::move(pieces));
}

std::expected<std::unique_ptr<brivok_base::PieceSource>, IoError> binary_source(
    const Drawing& drawing, brivok_dxf::Version version, bool unicode,
    const std::optional<brivok_geom::Bounds2>& model_but_dimensions) {
    // The parts stay groups (no text is made beside them): the runs hold them in file order.
    auto w = written(drawing, version, std::nullopt, model_but_dimensions);
    if (!w) return std::unexpected(w.error());
    return std::make_unique<ListSource>(std::move(*w), unicode, true);
}

std::expected<std::string, IoError> binary(const Drawing& drawing, brivok_dxf::Version version, bool unicode,
                                           const std::optional<brivok_geom::Bounds2>& model_but_dimensions) {
    auto source = binary_source(drawing, version, unicode, model_but_dimensions);
    if (!source) return std::unexpected(source.error());
    std::vector<std::string> pieces;
    while (std::optional<std::string> piece = (*source)->next()) pieces.push_back(std::move(*piece));
    if (pieces.size() == 1) return std::move(pieces.front());
    return brivok_base::join_releasing(pieces);
}

std::expected<std::vector<std::string>, IoError> ascii_pieces(const Drawing& drawing, brivok_dxf::Version version,
                                                              bool unicode,
                                                              const std::optional<brivok_geom::Bounds2>& model_but_dimensions) {
    auto source = ascii_source(drawing, version, unicode, model_but_dimensions);
    if (!source) return std::unexpected(source.error());
    std::vector<std::string> pieces;
    while (std::optional<std::string> piece = (*source)->next()) pieces.push_back(std::move(*piece));
    return pieces;
}

std::expected<std::string, IoError> ascii(const Drawing& drawing, brivok_dxf::Version version, bool unicode,
                                          const std::optional<brivok_geom::Bounds2>& model_but_dimensions) {
    auto pieces = ascii_pieces(drawing, version, unicode, model_but_dimensions);
    if (!pieces) return std::unexpected(pieces.error());
    if (pieces->size() == 1) return std::move(pieces->front());
    return brivok_base::join_releasing(*pieces);
}

std::expected<std::string, IoError> write(const Drawing& drawing) { return ascii(drawing, brivok_dxf::Version::AC1015, false); }

}  // namespace brivok_io::dxf_write
