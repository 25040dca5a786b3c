// The constraint upkeep after every command that changed the drawing, and the module's
// registration. The objects the command changed are held where it put them (the points and
// values it changed, to the bit) and the rest of the sketch follows; an edit that leaves the
// constraints no solution, or moves fixed geometry, is refused. It lies on the road of every command: without constraints, or when the command
// left the very same shared drawing, it returns before any copy.
#include <algorithm>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>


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

std::expected<void, EngineError> after_command(Session& session, const hooks::DrawingPtr& before, bool ran) {
    if (!ran || !before) return {};
    auto state = session.state();
    if (!state) return {};
    DocState& doc = **state;
    if (doc.current != before && infers(*doc.current) && same_constraints(*doc.current, *before)) {
        infer_after(session, before);
    }
    const hooks::DrawingPtr current = doc.current;
    if (current->constraints.empty() || current == before) return {};

    auto refuse = [](const brivok_constraints::SolveError& e) {
        return std::unexpected(EngineError::message(msg::unsatisfied(e.message())));
    };
    auto copy = std::make_shared<brivok_doc::Drawing>(*current);
    const auto removed = brivok_constraints::purge_invalid(*copy);
    // Fixed geometry stays put: an edit that moved what a Fix holds conflicts with it.
    if (auto fixes = brivok_constraints::moved_fixes(*before, *copy); !fixes.empty()) {
        return refuse(brivok_constraints::SolveError::conflict(std::move(fixes)));
    }
    const bool satisfied = brivok_constraints::all_satisfied(*copy);
    if (removed.empty() && satisfied) return {};

    std::vector<std::string> messages;
    if (!removed.empty()) messages.push_back(msg::removed(removed.size()));
    if (!satisfied) {
        // What the command changed stays exactly where it put it; the rest follows.
        brivok_constraints::SolveOptions options;
        options.held = moved_objects(*before, *copy);
        options.before = before.get();
        auto solved = std::make_shared<brivok_doc::Drawing>(*copy);
        if (auto r = brivok_constraints::solve(*solved, options)) {
            copy = std::move(solved);
        } else if (brivok_constraints::all_satisfied(*before)) {
            // The edit left the constraints no solution: it is refused rather than half kept.
            return refuse(r.error());
        } else {
            // They had none before the command either: the command stands, as it would without them.
            messages.push_back(msg::unsatisfied(r.error().message()));
        }
    }
    doc.current = std::move(copy);
    for (auto& m : messages) session.echo(std::move(m));
    return {};
}

void install() { hooks::set_constraints(&after_command); }

}  // namespace brivok_engine::cmd::constraints
