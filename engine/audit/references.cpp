// Stages 7 to 12 of the audit: definitions that references name but the drawing lacks, the
// references of each entity, block definitions that contain themselves, and groups and
// constraints that name objects that are gone.
#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/constraint.hpp"
#include "doc/cow.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/tables/name.hpp"
#include "engine/audit/repair.hpp"
#include "engine/audit/stages.hpp"
#include "engine/block_names.hpp"

namespace brivok_engine::audit {

namespace {

using brivok_doc::Drawing;
using brivok_doc::entity::Entity;
using brivok_doc::entity::EntityKind;
using brivok_doc::tables::find_named;
using brivok_doc::tables::same_name;
namespace ent = brivok_doc::entity;
namespace ascii = brivok_base::ascii;

bool blank(std::string_view s) { return brivok_base::unicode::trim(s).empty(); }

// The names the writers give the block records of model space and of the layouts. A block of
// such a name would be written beside the space's own record and read back as the space, so a
// reference naming one is removed rather than given an empty definition.
bool names_a_space(std::string_view name) {
    const std::string u = ascii::upper(name);
    return u == "*MODEL_SPACE" || u.starts_with("*PAPER_SPACE");
}

// (reference word, name) -> (count, label of the first location counted), in byte order.
using Tally = std::map<std::pair<std::string, std::string>, std::pair<std::uint64_t, std::string>>;

void count(Tally& tally, std::string_view word, std::string_view name, const std::string& label) {
    auto [it, inserted] = tally.try_emplace({std::string(word), std::string(name)}, 0, label);
    ++it->second.first;
}

std::string_view tally_fix(std::string_view word) {
    if (word == "layer") return "put on layer 0";
    if (word == "linetype") return "set to ByLayer";
    return "set to Standard";
}

// The checks of one entity. Reads the stored entity, writes a copy made on the first change.
class EntityCheck {
public:
    EntityCheck(const Drawing& d, const std::unordered_set<Handle>& objects, const std::string& label, Tally& tally,
                std::vector<Issue>& out)
        : d_(d), objects_(objects), label_(label), tally_(tally), out_(out) {}

    std::optional<Entity> run(const Entity& e) {
        copy_.reset();
        source_ = &e;
        if (blank(e.common.layer)) {
            count(tally_, "layer", "", label_);
            edit().common.layer = "0";
        }
        const std::string& lt = e.common.linetype;
        if (!same_name(lt, "ByBlock") && !same_name(lt, "ByLayer") && d_.linetype(lt) == nullptr) {
            count(tally_, "linetype", lt, label_);
            edit().common.linetype = "ByLayer";
        }
        kind(e);
        return std::move(copy_);
    }

private:
    Entity& edit() {
        if (!copy_) copy_ = *source_;
        return *copy_;
    }
    EntityKind& kind_mut() { return edit().kind; }

    // A text style name that names no style: counted, and its holder (found through `get` on the
    // copy) set to "Standard".
    template <class Get>
    void text_style(const std::string& name, Get get) {
        if (d_.text_style(name) != nullptr) return;
        count(tally_, "text style", name, label_);
        get() = "Standard";
    }

    void kind(const Entity& e) {
        using T = EntityKind::Type;
        const EntityKind& k = e.kind;
        switch (k.type()) {
            case T::Text:
                text_style(k.get_if<T::Text>()->style, [&]() -> std::string& { return kind_mut().get_if<T::Text>()->style; });
                break;
            case T::AttDef:
                text_style(k.get_if<T::AttDef>()->text.style,
                           [&]() -> std::string& { return kind_mut().get_if<T::AttDef>()->text.style; });
                break;
            case T::MText:
                text_style(k.get_if<T::MText>()->style,
                           [&]() -> std::string& { return kind_mut().get_if<T::MText>()->style; });
                break;
            case T::Insert: {
                const auto& attribs = k.get_if<T::Insert>()->attribs;
                for (std::size_t i = 0; i < attribs.size(); ++i) {
                    text_style(attribs[i].text.style,
                               [&, i]() -> std::string& { return kind_mut().get_if<T::Insert>()->attribs[i].text.style; });
                }
                break;
            }
            case T::Dimension: dimension(e); break;
            case T::Leader: {
                const auto& style = k.get_if<T::Leader>()->style;
                if (d_.dim_style(style) == nullptr) {
                    count(tally_, "dimension style", style, label_);
                    kind_mut().get_if<T::Leader>()->style = "Standard";
                }
                break;
            }
            case T::MLeader: {
                const auto* m = k.get_if<T::MLeader>();
                if (m->text) {
                    text_style(m->text->style, [&]() -> std::string& { return kind_mut().get_if<T::MLeader>()->text->style; });
                }
                if (find_named(d_.mleader_styles, m->style) == nullptr) {
                    count(tally_, "multileader style", m->style, label_);
                    kind_mut().get_if<T::MLeader>()->style = "Standard";
                }
                break;
            }
            case T::Viewport: viewport(e); break;
            case T::Table: {
                const auto& style = k.get_if<T::Table>()->style;
                if (find_named(d_.table_styles, style) == nullptr) {
                    count(tally_, "table style", style, label_);
                    kind_mut().get_if<T::Table>()->style = "Standard";
                }
                break;
            }
            default: break;
        }
    }

    void dimension(const Entity& e) {
        using T = EntityKind::Type;
        const auto* dim = e.kind.get_if<T::Dimension>();
        if (d_.dim_style(dim->style) == nullptr) {
            count(tally_, "dimension style", dim->style, label_);
            kind_mut().get_if<T::Dimension>()->style = "Standard";
        }
        if (dim->block && !dim->block->empty() && d_.block(*dim->block) == nullptr) {
            out_.push_back(issue(Kind::MissingBlock, label_, e.handle,
                                 "dimension's block " + in_quotes(*dim->block) + " doesn't exist",
                                 "the dimension draws itself again"));
            kind_mut().get_if<T::Dimension>()->block.reset();
        }
        const bool dangling = std::any_of(dim->assoc.begin(), dim->assoc.end(),
                                          [&](const ent::DimAssoc& a) { return !objects_.contains(a.handle); });
        if (dangling) {
            std::erase_if(kind_mut().get_if<T::Dimension>()->assoc,
                          [&](const ent::DimAssoc& a) { return !objects_.contains(a.handle); });
            out_.push_back(issue(Kind::DanglingReference, label_, e.handle,
                                 "dimension is associated with an object that doesn't exist", "association removed"));
        }
    }

    void viewport(const Entity& e) {
        using T = EntityKind::Type;
        const auto* vp = e.kind.get_if<T::Viewport>();
        auto unknown = [&](const std::string& layer) { return d_.layer(layer) == nullptr; };
        const bool frozen = std::any_of(vp->frozenLayers.begin(), vp->frozenLayers.end(), unknown);
        const bool colours = std::any_of(vp->layerColors.begin(), vp->layerColors.end(),
                                         [&](const auto& entry) { return unknown(entry.first); });
        if (frozen || colours) {
            auto* v = kind_mut().get_if<T::Viewport>();
            std::erase_if(v->frozenLayers, unknown);
            std::erase_if(v->layerColors, [&](const auto& entry) { return unknown(entry.first); });
            out_.push_back(issue(Kind::DanglingReference, label_, e.handle,
                                 "viewport lists layer settings for layers that don't exist", "those entries removed"));
        }
        if (vp->clip && (*vp->clip == e.handle || !objects_.contains(*vp->clip))) {
            out_.push_back(issue(Kind::DanglingReference, label_, e.handle, "viewport's clip boundary doesn't exist",
                                 "the viewport is rectangular again"));
            kind_mut().get_if<T::Viewport>()->clip.reset();
        }
    }

    const Drawing& d_;
    const std::unordered_set<Handle>& objects_;
    const std::string& label_;
    Tally& tally_;
    std::vector<Issue>& out_;
    const Entity* source_ = nullptr;
    std::optional<Entity> copy_;
};

}  // namespace

void missing_blocks(Drawing& d, std::vector<Issue>& out) {
    std::map<std::string, std::uint64_t> missing;  // byte order of the exact name
    // References to a space's own name, per location: no block may take such a name.
    std::vector<std::pair<Loc, std::vector<Action>>> to_spaces;
    for (const Loc& loc : locations(d)) {
        const auto* store = store_of(d, loc);
        if (store == nullptr) continue;
        std::vector<Action> actions;
        for (const auto& e : *store) {
            const auto* ins = e->kind.get_if<EntityKind::Type::Insert>();
            if (ins == nullptr || d.block(ins->block) != nullptr) continue;
            ++missing[ins->block];
            if (names_a_space(ins->block)) actions.push_back(Action{Action::Remove{e->handle}});
        }
        if (!actions.empty()) to_spaces.emplace_back(loc, std::move(actions));
    }
    for (const auto& [name, n] : missing) {
        const bool space = names_a_space(name);
        out.push_back(issue(Kind::MissingBlock, "tables", std::nullopt,
                            std::to_string(n) + " block reference" + (n == 1 ? "" : "s") + " to " + in_quotes(name) +
                                ", which has no definition",
                            space ? "removed" : "created an empty block definition"));
        if (!space) d.blocks.emplace(name, std::make_shared<brivok_doc::tables::Block>(name));
    }
    for (auto& [loc, actions] : to_spaces) apply(d, loc, std::move(actions));
}

void missing_layers(Drawing& d, std::vector<Issue>& out) {
    std::unordered_set<std::string> known;
    for (const auto& layer : d.layers) known.insert(ascii::lower(layer.name));
    std::vector<std::string> missing;
    for (const Loc& loc : locations(d)) {
        const auto* store = store_of(d, loc);
        if (store == nullptr) continue;
        for (const auto& e : *store) {
            if (blank(e->common.layer)) continue;
            if (known.insert(ascii::lower(e->common.layer)).second) missing.push_back(e->common.layer);
        }
    }
    for (auto& name : missing) {
        out.push_back(issue(Kind::MissingLayer, "tables", std::nullopt,
                            "layer " + in_quotes(name) + " is used by objects but doesn't exist",
                            "created with default properties"));
        d.layers.emplace_back(std::move(name));
    }
}

void entity_references(Drawing& d, std::vector<Issue>& out) {
    const std::unordered_set<Handle> objects = all_handles(d);
    Tally tally;
    for (const Loc& loc : locations(d)) {
        const std::string label = loc.label(d.layouts);
        std::vector<Action> actions;
        if (const auto* store = store_of(d, loc)) {
            EntityCheck check(d, objects, label, tally, out);
            for (const auto& e : *store) {
                if (auto fixed = check.run(*e)) {
                    actions.push_back(Action{Action::Replace{std::make_shared<const Entity>(std::move(*fixed))}});
                }
            }
        }
        apply(d, loc, std::move(actions));
    }
    for (const auto& [key, value] : tally) {
        const auto& [word, name] = key;
        const auto& [n, label] = value;
        const std::string shown = word == "layer" ? std::string("no name") : in_quotes(name);
        out.push_back(issue(Kind::MissingReference, label, std::nullopt,
                            std::to_string(n) + " object" + (n == 1 ? " uses " : "s use ") + word + " " + shown +
                                ", which doesn't exist",
                            tally_fix(word)));
    }
}

void block_cycles(Drawing& d, std::vector<Issue>& out) {
    std::vector<std::string> names;
    names.reserve(d.blocks.size());
    for (const auto& [name, block] : d.blocks) names.push_back(name);
    std::unordered_map<std::string, std::size_t> lowered;  // the lowest index of each lowered name
    for (std::size_t i = 0; i < names.size(); ++i) lowered.try_emplace(ascii::lower(names[i]), i);
    auto resolve = [&](const std::string& name) -> std::optional<std::size_t> {
        if (auto it = d.blocks.find(name); it != d.blocks.end()) {
            return static_cast<std::size_t>(std::distance(d.blocks.begin(), it));
        }
        if (auto it = lowered.find(ascii::lower(name)); it != lowered.end()) return it->second;
        return std::nullopt;
    };
    struct Edge {
        Handle ref;
        std::size_t to;
    };
    std::vector<std::vector<Edge>> edges(names.size());
    {
        std::size_t i = 0;
        for (const auto& [name, block] : d.blocks) {
            // Every block an object draws counts, not only references: a multileader or a
            // dimension showing the block it lies in draws that block without end too.
            for (const auto& e : block->entities) {
                brivok_engine::each_drawn_block(*e, [&](const std::string& shown) {
                    if (auto to = resolve(shown)) edges[i].push_back({e->handle, *to});
                });
            }
            ++i;
        }
    }
    enum class State : std::uint8_t { Unvisited, OnPath, Done };
    std::vector<State> state(names.size(), State::Unvisited);
    struct Back {
        std::size_t from;
        Handle ref;
        std::size_t to;
    };
    std::vector<Back> back;
    // Depth first with an explicit stack, so that deep nesting can't exhaust the call stack.
    std::vector<std::pair<std::size_t, std::size_t>> stack;  // (block, its next edge)
    for (std::size_t root = 0; root < names.size(); ++root) {
        if (state[root] != State::Unvisited) continue;
        state[root] = State::OnPath;
        stack.push_back({root, 0});
        while (!stack.empty()) {
            auto& [block, next] = stack.back();
            if (next < edges[block].size()) {
                const Edge edge = edges[block][next++];
                const std::size_t from = block;
                if (state[edge.to] == State::Unvisited) {
                    state[edge.to] = State::OnPath;
                    stack.push_back({edge.to, 0});
                } else if (state[edge.to] == State::OnPath) {
                    back.push_back({from, edge.ref, edge.to});
                }
            } else {
                state[block] = State::Done;
                stack.pop_back();
            }
        }
    }
    std::unordered_set<Handle> removed;  // an object naming several blocks of a cycle goes once
    for (const Back& b : back) {
        if (!removed.insert(b.ref).second) continue;
        std::string message = b.from == b.to
                                  ? std::string("block contains a reference to itself")
                                  : "reference to block " + in_quotes(names[b.to]) + " makes the block contain itself";
        out.push_back(issue(Kind::BlockCycle, "block " + names[b.from], b.ref, std::move(message), "reference removed"));
        apply(d, Loc::block(names[b.from]), {Action{Action::Remove{b.ref}}});
    }
}

void groups_and_constraints(Drawing& d, std::vector<Issue>& out) {
    const std::unordered_set<Handle> objects = all_handles(d);
    for (std::size_t i = 0; i < d.groups.size(); ++i) {
        // Read first: a group with nothing to drop keeps its chunk shared with other versions.
        const auto& members = std::as_const(d.groups)[i].members;
        if (std::ranges::all_of(members, [&](Handle h) { return objects.contains(h); })) continue;
        auto& group = d.groups[i];
        const std::size_t before = group.members.size();
        std::erase_if(group.members, [&](Handle h) { return !objects.contains(h); });
        const std::size_t k = before - group.members.size();
        if (k == 0) continue;
        out.push_back(issue(Kind::DanglingReference, "groups", std::nullopt,
                            "group " + in_quotes(group.name) + " lists " + std::to_string(k) + " object" +
                                (k == 1 ? " that doesn't" : "s that don't") + " exist",
                            "removed from the group"));
    }
    brivok_doc::SharedRecords<brivok_doc::constraint::Constraint> kept;
    kept.reserve(d.constraints.size());
    for (auto& c : d.constraints) {
        auto missing = std::find_if(c->refs.begin(), c->refs.end(),
                                    [&](const auto& ref) { return !objects.contains(ref.handle); });
        if (missing == c->refs.end()) {
            kept.push_back(c);
            continue;
        }
        out.push_back(issue(Kind::DanglingReference, "constraints", missing->handle,
                            "constraint " + std::to_string(c->id) + " refers to an object that doesn't exist",
                            "constraint removed"));
    }
    if (kept.size() != d.constraints.size()) d.constraints = std::move(kept);
}

}  // namespace brivok_engine::audit
