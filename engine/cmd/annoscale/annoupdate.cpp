// ANNOUPDATE: text, dimensions, multileaders and block references made annotative or not as their
// style or block is.
#include <memory>
#include <utility>
#include <vector>

#include "doc/anno.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/annoscale/annoscale.hpp"
#include "engine/cmd/annoscale/msg.hpp"
#include "engine/cmd/kit/locks.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::annoscale {

namespace {

constexpr kit::Param kAnnoUpdateParams[] = {kit::handles()};

std::expected<kit::Answer, EngineError> run_annoupdate(Session& session, const kit::Params& p) {
    auto given = p.handles();
    if (!given) return std::unexpected(given.error());
    if (given->empty()) return std::unexpected(p.bad(msg::kNothingSelected));
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const AnnoScale current = (*doc)->current_anno_scale();
    using T = brivok_doc::entity::EntityKind::Type;
    std::vector<std::pair<Handle, bool>> taking_part;
    // Objects on locked layers are passed over, as every edit of many objects does.
    for (Handle h : kit::unlocked(session, *given)) {
        const auto e = (*doc)->entity(h);
        if (!e) continue;
        const T type = e->kind.type();
        if (type != T::Text && type != T::MText && type != T::Insert && type != T::Dimension && type != T::MLeader) {
            continue;
        }
        const bool wanted = (*doc)->annotative_by_style(e->kind);
        if (wanted != !e->common.annoScales.empty()) taking_part.emplace_back(h, wanted);
    }
    if (!taking_part.empty()) {
        auto d = session.doc_mut();
        if (!d) return std::unexpected(d.error());
        for (const auto& [h, wanted] : taking_part) {
            auto r = (*d)->modify_entity(
                h, [&](brivok_doc::entity::Entity& e) { brivok_doc::anno::set_annotative(e, wanted, current); });
            if (!r) return std::unexpected(EngineError::from(r.error()));
        }
    }
    const std::size_t n = taking_part.size();
    kit::Answer a = kit::Answer::object();
    a.set("message", msg::updated(n)).set("updated", n);
    return a;
}

MachineResult annoupdate_machine(Session&) { return std::make_unique<kit::SelectRun>("annoupdate", "ANNOUPDATE"); }

}  // namespace

const kit::Register annoupdate_commands{
    kit::Command("annoupdate", "Annotative Update", kRowDefaults)
        .params("{handles?} (makes text, dimensions, multileaders and block references annotative or not as their "
                "style or block is)")
        .schema(kAnnoUpdateParams)
        .machine(&annoupdate_machine)
        .run(&run_annoupdate),
};

}  // namespace brivok_engine::cmd::annoscale
