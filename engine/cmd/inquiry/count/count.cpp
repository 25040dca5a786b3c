// COUNT and COUNTLIST: block references per name in a scope, nested ones multiplied out, one
// block's references, or the objects shaped like a given one.
#include "engine/cmd/inquiry/count/count.hpp"

#include <cmath>
#include <limits>
#include <memory>
#include <unordered_map>
#include <unordered_set>


#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "base/json_sink.hpp"
#include "doc/tables/block.hpp"
#include "engine/cmd/inquiry/internal.hpp"
#include "engine/cmd/inquiry/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/interactive.hpp"
#include "engine/params.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/inquiry/inquiry.hpp"
#include "engine/session.hpp"
#include "geom/mat.hpp"

namespace brivok_engine::cmd::inquiry::count {

namespace {

namespace ent = brivok_doc::entity;
namespace ascii = brivok_base::ascii;
using Type = ent::EntityKind::Type;

// Counts block references, or objects of one shape, from the typed prompt or from parameters. Both
// ways settle a Scope and a Request and meet in count_in, which picks one of three counts and may
// then select what was found. Scope::of turns handles or a space name into a Scope, objects lists
// that scope's entities, and tally adds up the references among them. tally shares one Expander
// across a run, so results for nested blocks are reused. Counts saturate rather than wrap, and a
// cut expansion sets the truncated flag.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// Tests before it computes, so the result sticks at kMax and never wraps round to a small count.
// Large arrays nested in one another can reach that limit.
std::uint64_t add(std::uint64_t a, std::uint64_t b) { return a > kMax - b ? kMax : a + b; }
// The test of b keeps the division defined; with b at 0 the product is simply 0.
std::uint64_t mul(std::uint64_t a, std::uint64_t b) { return b != 0 && a > kMax / b ? kMax : a * b; }

// A reference with 3 columns and 4 rows stands for 12. A row or column count of 0 is taken as 1,
// so a reference counts at least once.
std::uint64_t multiplier(const ent::Insert& ref) {
    return mul(std::max<std::uint64_t>(ref.cols, 1), std::max<std::uint64_t>(ref.rows, 1));
}

// A reference counts under the stored name of the block it resolves to. If no block is found it
// counts under the text it carries, so it still shows up in the tally.
std::string counted_name(const brivok_doc::Drawing& d, const ent::Insert& ref) {
    const auto def = d.block(ref.block);
    return def ? def->name : ref.block;
}

// Blocks whose names begin with '*' get no entry of their own in a tally, but they are still
// expanded, so the named blocks inside them are counted.
bool anonymous(std::string_view name) { return name.starts_with('*'); }

// The nested expansion of one tally. A block is expanded once per remaining depth; a result
// that skipped a block already on the path depends on that path and is not kept. Blocks are known
// by their counted names, the stored names, as they are: a file may hold blocks whose names
// differ only in case, and one's counts must not stand for the other's.
class Expander {
public:
    explicit Expander(const brivok_doc::Drawing& d) : d_(d) {}

    // Counts what one reference to `name` holds, leaving out the reference itself. The memo key
    // joins name and depth, since the same block expanded with fewer levels left may give smaller
    // counts. A name without a definition gives an empty map.
    std::shared_ptr<const Counts> expand(const std::string& name, int depth) {
        std::string key = name;
        key += '\x1f';
        key += std::to_string(depth);
        if (auto it = memo_.find(key); it != memo_.end()) return it->second;
        // The flag is set aside and cleared so that the test below sees only cycles met under this
        // block, then joined back so that the callers learn of them too. With A holding B and C,
        // and B holding A, the counts of B and A are not kept, while those of a cycle-free C are.
        const bool outer_cycle = cycle_seen_;
        cycle_seen_ = false;
        auto counts = std::make_shared<Counts>();
        if (const auto def = d_.block(name)) fill(*def, depth, *counts);
        if (!cycle_seen_) memo_.emplace(std::move(key), counts);
        cycle_seen_ = cycle_seen_ || outer_cycle;
        return counts;
    }

    bool truncated = false;

private:
    const brivok_doc::Drawing& d_;
    std::unordered_map<std::string, std::shared_ptr<const Counts>> memo_;
    std::unordered_set<std::string> path_;
    std::uint64_t visits_ = 0;
    bool cycle_seen_ = false;  // a block on the path was skipped below the current expansion

    // Adds the references in `def` to `counts`, each with all that it holds. It calls back into
    // expand for the children, and path_ then has the names from the outermost expanded block down
    // to this one.
    void fill(const brivok_doc::tables::Block& def, int depth, Counts& counts) {
        // With no depth left nothing more is counted, and a single reference is enough to show
        // that something was left out. A block without references ends here with truncated
        // unchanged.
        if (depth <= 0) {
            for (const auto& e : def.entities) {
                if (e->kind.type() == Type::Insert) {
                    truncated = true;
                    break;
                }
            }
            return;
        }
        const std::string& own = def.name;
        path_.insert(own);
        for (const auto& e : def.entities) {
            const auto* ref = e->kind.get_if<Type::Insert>();
            if (ref == nullptr) continue;
            // The budget covers the Expander's whole life, not one block. Once it is spent, each
            // fill still running stops at its next reference and hands back what it has so far.
            if (visits_ >= kVisitBudget) {
                truncated = true;
                break;
            }
            const std::string child_name = counted_name(d_, *ref);
            if (path_.contains(child_name)) {
                // A block that holds itself would repeat without end.
                truncated = true;
                cycle_seen_ = true;
                continue;
            }
            const std::uint64_t m = multiplier(*ref);
            const auto child = expand(child_name, depth - 1);
            // The cost is charged after the child returns: 1 for the reference plus the number of
            // names merged from it. Memo hits are charged as well, because the merge below runs
            // for them too.
            visits_ = add(visits_, add(1, child->size()));
            // If this reference is a 2 by 3 array of B and one B holds 4 of C, m is 6: B goes up
            // by 6 and C by 24.
            counts[child_name] = add(counts[child_name], m);
            for (const auto& [k, n] : *child) counts[k] = add(counts[k], mul(n, m));
        }
        // Reached after the budget break too. A name left on the path would make later references
        // to this block look like cycles.
        path_.erase(own);
    }
};

// {name: n} in name order.
struct CountsRecord {
    // Points at a map owned by the caller, which must stay alive until the record has been
    // written.
    const Counts* counts;
};
void serialize(brivok_base::json::Sink& sink, const CountsRecord& r) {
    sink.begin_object();
    for (const auto& [k, n] : *r.counts) sink.member_uint(k, n);
    sink.end_object();
}

// {space: {name: n}} in space order.
struct SpacesRecord {
    const std::map<std::string, Counts>* spaces;
};
void serialize(brivok_base::json::Sink& sink, const SpacesRecord& r) {
    sink.begin_object();
    for (const auto& [k, c] : *r.spaces) {
        sink.key(k);
        serialize(sink, CountsRecord{&c});
    }
    sink.end_object();
}

// What one count asks besides its scope: what (one block's references, the objects like one
// object, else every block) and how.
struct Request {
    // When both are set, count_in uses the block and passes over the object.
    std::optional<std::string> block;
    std::optional<Handle> object;
    bool nested = true;
    bool highlight = false;
};

// A count's answer, with its message for the typed face and the references it found.
struct Counted {
    kit::Answer answer;
    std::string message;
    // None for a count of all blocks, which leaves the selection alone even with highlight set. An
    // empty list means that a search ran and found nothing.
    std::optional<std::vector<Handle>> handles;
};

// Takes the tally of the whole scope and reads one name out of it. `count` already includes the
// nested part: 3 references placed directly and 4 inside other blocks give count 7 and nested 4.
Counted count_block(const brivok_doc::Drawing& d, const Scope& scope, bool nested, const std::string& t) {
    const Tally tl = tally(d, scope, nested, t);
    const auto def = d.block(t);
    // The maps are keyed by stored name, so the requested text is exchanged for it before the
    // lookup. A name that is in neither map reads as 0.
    const std::string name = def ? def->name : t;
    const auto find = [&name](const Counts& c) {
        auto it = c.find(name);
        return it == c.end() ? std::uint64_t{0} : it->second;
    };
    const std::uint64_t count = find(tl.blocks);
    const std::uint64_t nest = find(tl.nested);
    std::string message = msg::block_count(name, count, scope.label(), nest);
    Counted out{kit::Answer::object(), message, tl.handles};
    out.answer.set("block", name)
        .set("count", count)
        .set("handles", std::span<const Handle>(tl.handles))
        .set("message", message)
        .set("nested", nest)
        .set("truncated", tl.truncated);
    return out;
}

// The named block that an anonymous block holds the most references of, nested ones
// multiplied out (the first in name order on a tie), or none when it holds no named block.
std::optional<std::string> repeated_block(const brivok_doc::Drawing& d, const std::string& anonymous_name) {
    Expander ex(d);
    const auto inside = ex.expand(anonymous_name, kMaxDepth);
    std::optional<std::string> best;
    std::uint64_t most = 0;
    for (const auto& [k, n] : *inside) {
        // The strict comparison keeps the earlier name on a tie. If the block holds six B and each
        // B holds one C, both stand at 6 and B wins by coming first in the map.
        if (anonymous(k) || n <= most) continue;
        best = k;
        most = n;
    }
    return best;
}

// Counts by example. A block reference turns into a block count; another kind is compared by
// shape_key, so copies match wherever they lie. The example itself is among the results only if it
// lies in the scope.
std::expected<Counted, EngineError> count_like(const brivok_doc::Drawing& d, const Scope& scope, bool nested, Handle h,
                                               std::string_view id) {
    const auto e = d.entity(h);
    if (!e) return std::unexpected(bad(id, msg::no_object(h.hex())));
    if (const auto* ref = e->kind.get_if<Type::Insert>()) {
        // An anonymous block is never counted itself: an array or other anonymous reference
        // counts the named block it repeats.
        if (const std::string name = counted_name(d, *ref); anonymous(name)) {
            if (auto inner = repeated_block(d, name)) return count_block(d, scope, nested, *inner);
        }
        return count_block(d, scope, nested, ref->block);
    }
    const std::string kind_name(e->kind.type_name());
    const auto key = shape_key(*e);
    if (!key) return std::unexpected(bad(id, msg::no_shape(kind_name)));
    std::vector<Handle> found;
    for (const Scoped& o : objects(scope, d)) {
        // The reported count is the size of this list, so it goes no higher than kMaxHandles.
        if (found.size() >= kMaxHandles) break;
        // The cheap test of the kind comes first, as shape_key copies and serializes an entity.
        if (o.entity->kind.type_name() != kind_name) continue;
        if (shape_key(*o.entity) == key) found.push_back(o.entity->handle);
    }
    std::string message = msg::like_count(kind_name, found.size(), scope.label());
    Counted out{kit::Answer::object(), message, found};
    out.answer.set("count", found.size())
        .set("handles", std::span<const Handle>(found))
        .set("message", message)
        .set("object", kind_name);
    return out;
}

// Reports the named blocks of the scope. The total adds up `blocks`, where nested references are
// included: two references to a block that holds 3 references to another give 2 + 6 = 8.
Counted count_all(const brivok_doc::Drawing& d, const Scope& scope, bool nested) {
    const Tally t = tally(d, scope, nested, std::nullopt);
    std::uint64_t total = 0;
    std::string message;
    if (t.blocks.empty()) {
        message = msg::no_references(scope.label());
    } else {
        message = msg::references_in(scope.label());
        for (const auto& [k, n] : t.blocks) {
            total = add(total, n);
            const auto it = t.nested.find(k);
            if (it != t.nested.end() && it->second != 0) {
                message += msg::count_line(k, n, it->second);
            } else {
                message += msg::count_line(k, n, 0);
            }
        }
        message += msg::total_line(total);
        if (t.truncated) message += msg::kPartialCounts;
    }
    Counted out{kit::Answer::object(), message, std::nullopt};
    out.answer.record("blocks", CountsRecord{&t.blocks})
        .set("message", message)
        .record("nested", CountsRecord{&t.nested})
        .record("spaces", SpacesRecord{&t.spaces})
        .set("total", total)
        .set("truncated", t.truncated);
    return out;
}

std::expected<Counted, EngineError> count_in(Session& session, const Scope& scope, const Request& q, std::string_view id) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(EngineError::no_document());
    const brivok_doc::Drawing& d = **doc;
    // Only a starting value; one of the three branches below replaces it.
    std::expected<Counted, EngineError> result = std::unexpected(EngineError::no_document());
    if (q.block) {
        result = count_block(d, scope, q.nested, *q.block);
    } else if (q.object) {
        result = count_like(d, scope, q.nested, *q.object, id);
    } else {
        result = count_all(d, scope, q.nested);
    }
    if (!result) return result;
    if (q.highlight && result->handles) {
        // Only what the current space holds can be selected: a count over all spaces would
        // otherwise hand the next edit objects of a sheet not shown, moved by model distances.
        std::vector<Handle> shown = *result->handles;
        // A null store makes the filter drop every handle. It works on a copy, so the answer still
        // carries the full list.
        const auto* store = d.space(session.space());
        std::erase_if(shown, [&](Handle h) { return store == nullptr || !store->contains(h); });
        session.set_selection(shown);
    }
    return result;
}

class CountM final : public Interactive {
public:
    std::string name() const override { return "COUNT"; }
    Prompt prompt(const Session&) const override {
        Prompt p = Prompt("Select object to count", Accept{.point = true, .select = true, .enter = true})
                       .kw({"List", "Spaces"})
                       .with_default("List");
        p.style = PromptStyle::Or;
        return p;
    }
    // Picking one object counts those like it in the current space and selects them, while picking
    // several counts the blocks among just those. Spaces covers all spaces, List and Enter the
    // current one. Other input, a point included, returns Step::Continue without counting.
    StepResult input(Session& session, const Input& in) override {
        Request q;
        std::optional<std::vector<Handle>> handles;
        std::optional<std::string> space;
        if (in.is(Input::Kind::Handles)) {
            const auto& hs = in.handle_list();
            if (hs.empty()) return Step::Continue;
            if (hs.size() == 1) {
                q.highlight = true;
                // The single handle goes into the request and not into `handles`: as a scope it
                // would limit the search to the picked object itself.
                q.object = hs.front();
            } else {
                handles = unique_handles(hs);
            }
        } else if (in.is_keyword("Spaces")) {
            space = "all";
        } else if (!in.is_keyword("List") && !in.is(Input::Kind::Enter)) {
            return Step::Continue;
        }
        auto scope = Scope::of(session, handles, space, "count", false);
        if (!scope) return std::unexpected(scope.error());
        auto r = count_in(session, *scope, q, "count");
        if (!r) return std::unexpected(r.error());
        kit::echo_lines(session, r->message);
        return Step::Done;
    }
};

// In the row text's order.
constexpr kit::Param kCountParams[] = {
    kit::text("block"), kit::value("object"), kit::value("space"), kit::handles(), kit::boolean("nested"),
    kit::boolean("highlight"),
};
// COUNTLIST takes every parameter of COUNT (its row names two); only its default scope differs.
constexpr kit::Param kCountListParams[] = {
    kit::value("space"), kit::boolean("nested"), kit::text("block").unlisted(), kit::value("object").unlisted(),
    kit::handles().unlisted(), kit::boolean("highlight").unlisted(),
};

// Reads the parameters one after another and returns at the first bad one, so nothing is counted
// or selected until all that are read have passed.
std::expected<kit::Answer, EngineError> run_count_as(Session& session, const kit::Params& p, bool list_mode) {
    Request q;
    auto scope = Scope::parse(session, p, p.id(), list_mode);
    if (!scope) return std::unexpected(scope.error());
    auto nested = p.opt_boolean("nested");
    if (!nested) return std::unexpected(nested.error());
    q.nested = nested->value_or(true);
    auto block = p.opt_text("block");
    if (!block) return std::unexpected(block.error());
    q.block = std::move(*block);
    // The object is read only when there is no block; with `block` given, `object` is not checked
    // either.
    if (!q.block) {
        auto object = object_value(p);
        if (!object) return std::unexpected(object.error());
        q.object = *object;
    }
    auto highlight = p.opt_boolean("highlight");
    if (!highlight) return std::unexpected(highlight.error());
    q.highlight = highlight->value_or(false);
    auto r = count_in(session, *scope, q, p.id());
    if (!r) return std::unexpected(r.error());
    return std::move(r->answer);
}

std::expected<kit::Answer, EngineError> run_count(Session& session, const kit::Params& p) {
    return run_count_as(session, p, false);
}
std::expected<kit::Answer, EngineError> run_countlist(Session& session, const kit::Params& p) {
    return run_count_as(session, p, true);
}

MachineResult count_machine(Session&) { return std::make_unique<CountM>(); }

}  // namespace

// Handles win over a space, and a space over the default. The words all, model and current are
// tested before the layouts, so they keep their meaning even if a layout bears one of them as its
// name. Only a layout name needs the open document here.
std::expected<Scope, EngineError> Scope::of(const Session& session, const std::optional<std::vector<Handle>>& handles,
                                            const std::optional<std::string>& space, std::string_view id,
                                            bool default_all) {
    const auto current = [&session]() {
        const brivok_doc::Space s = session.space();
        // An empty optional stands for model space, so it must not be read as a missing scope.
        return Scope{s.is_model() ? std::optional<std::string>() : std::optional<std::string>(s.layout())};
    };
    if (handles) return Scope{*handles};
    if (space) {
        const std::string low = ascii::lower(*space);
        if (low == "all") return Scope{All{}};
        if (low == "model") return Scope{std::optional<std::string>()};
        if (low == "current") return current();
        auto doc = session.doc();
        if (!doc) return std::unexpected(EngineError::no_document());
        for (const auto& layout : (*doc)->layouts) {
            // The layout's own spelling goes into the scope, because objects() later compares
            // names exactly.
            if (ascii::iequals(layout.name, *space)) return Scope{std::optional<std::string>(layout.name)};
        }
        return std::unexpected(bad(id, msg::no_layout(*space)));
    }
    if (default_all) return Scope{All{}};
    return current();
}

std::expected<Scope, EngineError> Scope::parse(const Session& session, const kit::Params& p, std::string_view id,
                                               bool default_all) {
    std::optional<std::vector<Handle>> handles;
    if (p.has("handles") || p.has("handle")) {
        auto hs = p.handles();
        if (!hs) return std::unexpected(hs.error());
        handles = std::move(*hs);
    }
    std::optional<std::string> space;
    // With handles given, `space` is neither read nor checked.
    if (!handles) {
        auto given = space_value(p);
        if (!given) return std::unexpected(given.error());
        space = std::move(*given);
    }
    return of(session, handles, space, id, default_all);
}

std::string Scope::label() const {
    if (const auto* space = std::get_if<std::optional<std::string>>(&what)) {
        // The outer dereference gives the optional and the inner one its text, which is reached
        // only for a named layout.
        return *space ? msg::layout_scope(**space) : std::string("model space");
    }
    return std::holds_alternative<All>(what) ? "all spaces" : "the selection";
}

// The result borrows raw entity pointers from the drawing, so use it before the drawing changes.
// Model space comes before the layouts, while given handles keep their own order, and a handle
// listed twice gives two entries.
std::vector<Scoped> objects(const Scope& scope, const brivok_doc::Drawing& d) {
    std::vector<Scoped> out;
    const auto take = [&out](const std::string& key, const auto& store) {
        for (const auto& e : store) out.push_back({key, e.get()});
    };
    if (const auto* space = std::get_if<std::optional<std::string>>(&scope.what)) {
        if (!*space) {
            take("Model", d.model);
        } else {
            for (const auto& layout : d.layouts) {
                // If no layout has this name, the result is an empty list and not an error.
                if (layout.name == **space) {
                    take(layout.name, layout.entities);
                    break;
                }
            }
        }
    } else if (std::holds_alternative<Scope::All>(scope.what)) {
        take("Model", d.model);
        for (const auto& layout : d.layouts) take(layout.name, layout.entities);
    } else {
        for (Handle h : std::get<std::vector<Handle>>(scope.what)) {
            // Model space is tried first, then the layouts in turn until one has the handle. A
            // handle found nowhere is dropped without an error.
            const brivok_doc::entity::Entity* e = d.model.get(h).get();
            std::string key = "Model";
            if (e == nullptr) {
                for (const auto& layout : d.layouts) {
                    if ((e = layout.entities.get(h).get()) != nullptr) {
                        key = layout.name;
                        break;
                    }
                }
            }
            if (e != nullptr) out.push_back({std::move(key), e});
        }
    }
    return out;
}

// Fills all the totals in one walk over the scope. Without `nested` the Expander never runs, so
// truncated stays false; without `name` no handles are collected.
Tally tally(const brivok_doc::Drawing& d, const Scope& scope, bool nested, std::optional<std::string_view> name) {
    Expander ex(d);
    Tally t;
    // The references found are those counted under the block's stored name; a name no block has
    // is matched in any case, as references may write it.
    const auto filtered = name ? d.block(*name) : nullptr;
    const auto is_wanted = [&](const std::string& counted) {
        if (!name) return false;
        return filtered ? counted == filtered->name : ascii::iequals(*name, counted);
    };
    for (const Scoped& o : objects(scope, d)) {
        const auto* ref = o.entity->kind.get_if<Type::Insert>();
        if (ref == nullptr) continue;
        const std::string counted = counted_name(d, *ref);
        const std::uint64_t m = multiplier(*ref);
        bool matched = is_wanted(counted);
        // This creates the space's entry even if nothing is added to it; entries still empty are
        // removed after the loop.
        Counts& inner = t.spaces[o.space];
        if (!anonymous(counted)) {
            t.blocks[counted] = add(t.blocks[counted], m);
            inner[counted] = add(inner[counted], m);
        }
        if (nested) {
            const auto child = ex.expand(counted, kMaxDepth);
            for (const auto& [k, n] : *child) {
                // What an anonymous block holds is already in this map under its own names, so
                // skipping the entry loses no named block.
                if (anonymous(k)) continue;
                // For a reference that stands for 2 copies of a block holding 3 of k, p is 6. It
                // goes into blocks, nested and the space's map alike, which keeps nested a part of
                // blocks.
                const std::uint64_t p = mul(n, m);
                t.blocks[k] = add(t.blocks[k], p);
                t.nested[k] = add(t.nested[k], p);
                inner[k] = add(inner[k], p);
                if (is_wanted(k)) matched = true;
            }
        }
        // A listed object adds its handle once, however many times it holds the block. At
        // kMaxHandles only this list stops growing; the counts go on.
        if (matched && t.handles.size() < kMaxHandles) t.handles.push_back(o.entity->handle);
    }
    std::erase_if(t.spaces, [](const auto& kv) { return kv.second.empty(); });
    t.truncated = ex.truncated;
    return t;
}

// Both commands end in run_count_as when run with parameters. COUNT also names a machine, which
// creates a CountM for the prompted form.
const kit::Register count_commands{
    kit::Command("countlist", "Count List", kRowDefaults)
        .params("{space?: all (default)|current|model|<layout>, nested?: bool} \u2192 per-block counts, as COUNT")
        .schema(kCountListParams)
        .run(&run_countlist),
    kit::Command("count", "Count", kRowDefaults)
        .menu({"Tools", "Count"})
        .params(
            "{block?, object?: handle (count objects like this one), space?: current|model|all|<layout> (default "
            "current), handles?: [...] (count in these objects), nested?: bool (default true), highlight?: bool} "
            "\u2192 {blocks: {name: n}, nested: {name: n}, spaces: {space: {name: n}}, total} | {block, count, "
            "nested, handles}, plus `message`")
        .schema(kCountParams)
        .machine(&count_machine)
        .run(&run_count),
};

}  // namespace brivok_engine::cmd::inquiry::count
