// The constraint upkeep after every command that changed the drawing, and the module's
// registration. It lies on the road of every command: without constraints, or when the command
// left the very same shared drawing, it returns before any copy.
#include <algorithm>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "constraints/edit.hpp"
#include "constraints/solve.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/constraint/commands.hpp"
#include "engine/cmd/constraint/msg.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::constraints {

namespace {

bool same_constraints(const brivok_doc::Drawing& a, const brivok_doc::Drawing& b) {
    return std::ranges::equal(a.constraints, b.constraints,
                              [](const auto& x, const auto& y) { return x == y || *x == *y; });
}

// The objects the command changed among those the constraints refer to, in first-seen order.
std::vector<Handle> moved_objects(const brivok_doc::Drawing& before, const brivok_doc::Drawing& now) {
    std::vector<Handle> out;
    std::unordered_set<Handle> seen;
    for (const auto& c : now.constraints) {
        for (const auto& r : c->refs) {
            if (seen.contains(r.handle)) continue;
            auto was = before.entity(r.handle);
            auto is = now.entity(r.handle);
            if (!was || !is || was == is || *was == *is) continue;
            seen.insert(r.handle);
            out.push_back(r.handle);
        }
    }
    return out;
}

}  // namespace

void after_command(Session& session, const hooks::DrawingPtr& before, bool ran) {
    if (!ran || !before) return;
    auto state = session.state();
    if (!state) return;
    DocState& doc = **state;
    if (doc.current != before && infers(*doc.current) && same_constraints(*doc.current, *before)) {
        infer_after(session, before);
    }
    const hooks::DrawingPtr current = doc.current;
    if (current->constraints.empty() || current == before) return;

    auto copy = std::make_shared<brivok_doc::Drawing>(*current);
    const auto removed = brivok_constraints::purge_invalid(*copy);
    const bool satisfied = brivok_constraints::all_satisfied(*copy);
    if (removed.empty() && satisfied) return;

    std::vector<std::string> messages;
    if (!removed.empty()) messages.push_back(fmt::format(fmt::runtime(msg::kRemoved), removed.size()));
    if (!satisfied) {
        brivok_constraints::SolveOptions options;
        options.held = moved_objects(*before, *copy);
        auto solved = std::make_shared<brivok_doc::Drawing>(*copy);
        if (auto r = brivok_constraints::solve(*solved, options)) {
            copy = std::move(solved);
        } else {
            messages.push_back(fmt::format(fmt::runtime(msg::kUnsatisfied), r.error().message()));
        }
    }
    doc.current = std::move(copy);
    for (auto& m : messages) session.echo(std::move(m));
}

void install() { hooks::set_constraints(&after_command); }

}  // namespace brivok_engine::cmd::constraints
