// BLOCK and -BLOCK: a block definition made from objects of the drawing (or a redefinition of
// an existing one), the source objects turned into a reference, kept or removed.
#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/anno.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/assoc/copies.hpp"
#include "engine/cmd/block/block.hpp"
#include "engine/cmd/block/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/block_place.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/locks.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/kit/object_edit.hpp"
#include "engine/cmd/kit/transform.hpp"
#include "engine/command.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::blocks {

namespace ent = brivok_doc::entity;
namespace ascii = brivok_base::ascii;

namespace {

constexpr std::string_view kBlockId = "block";

// The key a (re)definition is stored under: the first key equal to the name ignoring ASCII
// case, so a redefinition keeps the spelling the block already has.
std::string stored_name(const brivok_doc::Drawing& d, const std::string& name) {
    for (const auto& [key, block] : d.blocks) {
        if (ascii::iequals(key, name)) return key;
    }
    return name;
}

}  // namespace

void store_definition(brivok_doc::Drawing& drawing, std::shared_ptr<const brivok_doc::tables::Block> def) {
    const std::string name = def->name;
    if (drawing.blocks.contains(name)) drawing.forget_kept(brivok_doc::Drawing::Named::Block, name);
    drawing.blocks[name] = std::move(def);
}

std::expected<std::optional<Handle>, EngineError> make_block(Session& session, const std::string& name, Vec2 base,
                                                             std::span<const Handle> handles, Keep keep,
                                                             const std::string& description) {
    if (!valid_block_name(name)) return std::unexpected(bad(kBlockId, msg::kInvalidName));
    auto current = session.doc();
    if (!current) return std::unexpected(current.error());
    if (auto refused = redefine_refusal(**current, name)) return std::unexpected(bad(kBlockId, *refused));
    std::vector<ent::Entity> sources;
    std::vector<Handle> taken;
    std::size_t viewports = 0;
    for (Handle h : (*current)->in_draw_order(handles)) {
        auto e = (*current)->entity(h);
        if (!e) continue;
        if (!kit::block_content(e->kind)) {
            ++viewports;
            continue;
        }
        sources.push_back(*e);
        taken.push_back(h);
    }
    if (sources.empty()) return std::unexpected(bad(kBlockId, msg::kNoObjects));
    if (references_block(**current, sources, name)) return std::unexpected(bad(kBlockId, msg::references_itself(name)));
    const std::string stored = stored_name(**current, name);

    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    auto def = std::make_shared<brivok_doc::tables::Block>(stored);
    def->base = base.to3();
    def->description = description;
    // The contents take handles of their own and keep their ties among themselves.
    auto fresh = assoc::fresh_handles(sources, (*d)->next_handle);
    if (!fresh) return std::unexpected(EngineError::from(fresh.error()));
    (*d)->carry_kept(*fresh);
    for (ent::Entity& e : sources) {
        if (!def->entities.push(std::move(e))) return std::unexpected(kit::message(msg::kNoObjects));
    }
    store_definition(**d, std::move(def));
    // Objects on locked layers stay where they are, as every command leaves them; the block
    // holds their copies.
    const std::vector<Handle> going = keep == Keep::Retain ? std::vector<Handle>{} : kit::unlocked(session, taken);
    session.set_selection({});
    // The viewports stay on their sheet, and the user is told they are not in the block.
    const auto made = [&](std::optional<Handle> placed) {
        if (viewports > 0) session.echo(kit::msg::viewports_left_out(viewports));
        return placed;
    };
    if (keep != Keep::Convert) {
        auto w = session.doc_mut();
        if (!w) return std::unexpected(w.error());
        for (Handle h : going) (void)(*w)->remove_entity(h);
        return made(std::nullopt);
    }
    auto placed = kit::insert_defaults(session, stored, base, 1.0, 1.0, 0.0);
    if (!placed) return std::unexpected(placed.error());
    // The reference takes the objects' place, on their sheet whatever space the command runs in.
    if (auto moved = kit::beside_source(session, taken.front(), {&*placed, 1}); !moved) {
        return std::unexpected(moved.error());
    }
    auto w = session.doc_mut();
    if (!w) return std::unexpected(w.error());
    kit::stand_in(**w, going, *placed);
    return made(*placed);
}

kit::Answer block_answer(const std::string& name, std::optional<Handle> placed) {
    kit::Answer a = kit::Answer::object();
    a.set("block", name);
    if (placed) {
        a.set("insert", *placed);
    } else {
        a.set_null("insert");
    }
    return a;
}

std::expected<std::optional<Handle>, EngineError> define_block(Session& session, const std::string& name, Vec2 base,
                                                               std::span<const Handle> handles, Keep keep,
                                                               const std::string& description, bool annotative) {
    auto placed = make_block(session, name, base, handles, keep, description);
    if (!placed) return std::unexpected(placed.error());
    if (annotative) {
        auto d = session.doc_mut();
        if (!d) return std::unexpected(d.error());
        const auto scale = (*d)->current_anno_scale();
        if (auto* def = (*d)->block_mut(stored_name(**d, name))) def->annotative = true;
        if (*placed) {
            auto set = (*d)->modify_entity(**placed, [&](ent::Entity& e) { brivok_doc::anno::set_annotative(e, true, scale); });
            if (!set) return std::unexpected(EngineError::from(set.error()));
        }
    }
    return placed;
}

MachineResult block_machine(Session& session);
MachineResult dash_block_machine(Session& session);

namespace {

constexpr std::string_view kKeepWords[] = {"convert", "retain", "delete"};  // in the order of enum Keep
constexpr kit::Param kBlockParams[] = {
    kit::text("name").required().refused_as(msg::kNameRequired),
    // The origin when not given; a point beyond reach keeps the family's own refusal.
    kit::point("base").defaulted().unbounded(),
    kit::handles(),
    kit::word("keep", kKeepWords).refused_as(msg::kKeepUnknown),
    kit::text("description"),
    kit::boolean("annotative"),
};

std::expected<kit::Answer, EngineError> run_block(Session& session, const kit::Params& p) {
    auto name = p.text("name");
    if (!name) return std::unexpected(name.error());
    auto given_base = p.opt_point("base");
    // A wrong base is refused rather than taken for the origin.
    if (!given_base) return std::unexpected(p.bad(brivok_engine::msg::point_required("base")));
    const Vec2 base = given_base->value_or(Vec2{0, 0});
    if (!within_reach(base)) return std::unexpected(p.bad(msg::point_out_of_reach("base")));
    auto handles = p.handles();
    if (!handles) return std::unexpected(handles.error());
    // An unknown mode is refused before anything changes: a misspelt "retain" must not remove
    // the objects.
    auto keep = p.opt_choice<Keep>("keep");
    if (!keep) return std::unexpected(keep.error());
    auto description = p.opt_text("description");
    if (!description) return std::unexpected(description.error());
    auto annotative = p.opt_boolean("annotative");
    if (!annotative) return std::unexpected(annotative.error());
    auto placed = define_block(session, *name, base, *handles, keep->value_or(Keep::Convert),
                               description->value_or(""), annotative->value_or(false));
    if (!placed) return std::unexpected(placed.error());
    return block_answer(*name, *placed);
}

}  // namespace

const kit::Register define_commands{
    kit::Command("block", "Make...", {.enabled = &has_doc, .undo = true})
        .menu({"Draw", "Block", "Make..."})
        .aliases({"b", "bmake"})
        .params(
            "{name, base: [x,y], handles?, keep?: \"convert\"|\"retain\"|\"delete\" (default \"convert\"), "
            "description?, annotative?}")
        .machine(&block_machine)
        .schema(kBlockParams)
        .run(&run_block),
};

MachineResult block_machine(Session&) { return std::make_unique<BlockM>(false); }
MachineResult dash_block_machine(Session&) { return std::make_unique<BlockM>(true); }

Prompt BlockM::prompt(const Session&) const {
    if (pending_) {
        return Prompt(msg::redefine_prompt(*pending_), Accept{.enter = true}).kw({"Yes", "No"}).with_default("N");
    }
    if (!name_) return Prompt(std::string(msg::kNamePrompt), Accept{.text = true, .enter = true}).kw({"?"});
    if (!base_) return Prompt(std::string(msg::kBasePrompt), Accept{.point = true, .enter = true}).kw({"Annotative"});
    return selection_.prompt();
}

StepResult BlockM::input(Session& session, const Input& in) {
    if (pending_) {
        std::string answer;
        if (in.is(Input::Kind::Keyword) || in.is(Input::Kind::Text)) {
            answer = ascii::lower(brivok_base::unicode::trim(in.str()));
        }
        if (!answer.empty() && answer.front() == 'y') name_ = std::move(*pending_);
        pending_.reset();
        return Step::Continue;
    }
    if (!name_) {
        if (!in.is(Input::Kind::Keyword) && !in.is(Input::Kind::Text)) return Step::Continue;
        const std::string typed(brivok_base::unicode::trim(in.str()));
        if (typed == "?") {
            auto d = session.doc();
            if (!d) return std::unexpected(d.error());
            session.echo(msg::defined_blocks(block_names(**d), "(none)"));
            return Step::Continue;
        }
        if (!valid_block_name(typed)) {
            session.echo(std::string(msg::kInvalidNameEcho));
            return Step::Continue;
        }
        auto d = session.doc();
        if (!d) return std::unexpected(d.error());
        if (auto refused = redefine_refusal(**d, typed)) {
            session.echo(*refused);
        } else if ((*d)->block(typed)) {
            pending_ = typed;
        } else {
            name_ = typed;
        }
        return Step::Continue;
    }
    if (!base_) {
        if (in.is(Input::Kind::Keyword) && in.str() == "Annotative") {
            annotative_ = true;
            session.echo(std::string(msg::kAnnotativeChosen));
            return Step::Continue;
        }
        if (!in.is(Input::Kind::Point)) return Step::Continue;
        if (!within_reach(in.where())) return std::unexpected(kit::message(msg::kPointOutOfReach));
        base_ = in.where();
        selection_.begin(session);
        if (selection_.done()) return finish(session, selection_.handles());
        return Step::Continue;
    }
    auto fed = selection_.feed(session, in);
    if (!fed) return std::unexpected(fed.error());
    switch (fed->outcome) {
        case kit::SelectPhase::Outcome::Selecting: return Step::Continue;
        case kit::SelectPhase::Outcome::Nothing: return Step::Cancel;
        case kit::SelectPhase::Outcome::Finished: return finish(session, fed->handles);
    }
    return Step::Continue;
}

StepResult BlockM::finish(Session& session, const std::vector<Handle>& handles) {
    if (!name_ || !base_) return Step::Cancel;
    auto made = define_block(session, *name_, *base_, handles, dash_ ? Keep::Delete : Keep::Convert, "", annotative_);
    session.echo(made ? msg::defined_with(*name_, handles.size()) : made.error().text());
    return Step::Done;
}

}  // namespace brivok_engine::cmd::blocks
