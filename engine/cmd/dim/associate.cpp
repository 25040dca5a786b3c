// DIMREASSOCIATE and DIMDISASSOCIATE: binding existing dimensions to the objects under their
// definition points, or releasing them.
#include <memory>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/assoc/index.hpp"
#include "engine/cmd/dim/annotate.hpp"
#include "engine/cmd/dim/msg.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::annotate {

namespace {

namespace ent = brivok_doc::entity;
using Type = ent::EntityKind::Type;

// Shared by both rows, which differ only in what they do to the selected dimensions.
constexpr kit::Param kAssociateParams[] = {kit::handles()};

// Works in two passes: the first computes every new association list from the drawing as it
// stands, the second writes them. DIMASSOC is not consulted here, as it governs new dimensions.
std::expected<kit::Answer, EngineError> run_dimreassociate(Session& session, const kit::Params& p) {
    auto targets = p.handles();
    if (!targets) return std::unexpected(targets.error());
    // Dimensions on locked layers are already left out here, so they appear in none of the counts
    // below.
    const auto dims = dims_of(session, *targets);
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    // Each dimension is matched against the objects of its own space, whichever space is current.
    std::vector<std::pair<Handle, std::vector<assoc::DimAssoc>>> found;
    found.reserve(dims.size());
    for (const Handle h : dims) {
        const auto e = (**doc).entity(h);
        const auto* d = e ? e->kind.get_if<Type::Dimension>() : nullptr;
        if (d == nullptr) continue;
        const auto space = (**doc).space_of(h).value_or(session.space());
        // An empty result is kept as well, so a dimension with nothing under its points loses its
        // former associations in the second pass.
        found.emplace_back(h, assoc::reassociate(**doc, space, *d));
    }
    // Asked for only once all matches are known; a failure here returns before any dimension has
    // been changed.
    auto out = session.doc_mut();
    if (!out) return std::unexpected(out.error());
    std::size_t associated = 0;
    std::size_t points = 0;
    for (auto& [h, list] : found) {
        // With three dimensions whose lists hold 2, 1 and 0 entries, the answer reports dimensions
        // 3, associated 2 and points 3. A handle given twice counts twice.
        if (!list.empty()) ++associated;
        points += list.size();
        (void)(*out)->modify_entity(h, [&](ent::Entity& e) {
            // Replaces the whole list rather than adding to it, so running the command again does
            // not pile up duplicates.
            if (auto* d = e.kind.get_if<Type::Dimension>()) d->assoc = list;
        });
    }
    kit::Answer a = kit::Answer::object();
    a.set("dimensions", dims.size())
        .set("associated", associated)
        .set("points", points)
        .set("message", msg::associated(associated, dims.size()));
    return a;
}

// Needs no matching, so it reads and clears in a single pass over the drawing.
std::expected<kit::Answer, EngineError> run_dimdisassociate(Session& session, const kit::Params& p) {
    auto targets = p.handles();
    if (!targets) return std::unexpected(targets.error());
    const auto dims = dims_of(session, *targets);
    auto doc = session.doc_mut();
    if (!doc) return std::unexpected(doc.error());
    std::size_t count = 0;
    for (const Handle h : dims) {
        const auto e = (*doc)->entity(h);
        const auto* d = e ? e->kind.get_if<Type::Dimension>() : nullptr;
        // Dimensions without associations are neither modified nor counted. A handle given twice
        // therefore counts once, as its list is already empty the second time.
        if (d == nullptr || d->assoc.empty()) continue;
        (void)(*doc)->modify_entity(h, [](ent::Entity& ent) {
            if (auto* dim = ent.kind.get_if<Type::Dimension>()) dim->assoc.clear();
        });
        ++count;
    }
    kit::Answer a = kit::Answer::object();
    a.set("disassociated", count).set("message", msg::disassociated(count));
    return a;
}

// The interactive form only gathers a selection; the first argument is the id under which the row
// below registers the run function, so the two have to change together.
MachineResult reassociate_machine(Session&) {
    return std::make_unique<kit::SelectRun>("dimreassociate", "DIMREASSOCIATE");
}
MachineResult disassociate_machine(Session&) {
    return std::make_unique<kit::SelectRun>("dimdisassociate", "DIMDISASSOCIATE");
}

}  // namespace

// A namespace-scope object, so both rows are set up during static initialisation; the constexpr
// parameter array they share is ready before that.
const kit::Register associate_commands{
    kit::Command("dimreassociate", "Reassociate Dimensions", kRowDefaults)
        .menu({"Dimension", "Reassociate Dimensions"})
        .aliases({"dre"})
        .params("{handles?} (dimensions; attaches their definition points to the objects under them)")
        .schema(kAssociateParams)
        .machine(&reassociate_machine)
        .run(&run_dimreassociate),
    kit::Command("dimdisassociate", "Disassociate Dimensions", kRowDefaults)
        .aliases({"dda"})
        .params("{handles?}")
        .schema(kAssociateParams)
        .machine(&disassociate_machine)
        .run(&run_dimdisassociate),
};

}  // namespace brivok_engine::cmd::annotate
