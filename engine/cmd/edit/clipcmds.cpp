// The Edit menu's clipboard commands: cut, copy and copy with a base point fill the session
// clipboard; paste, paste as block and paste to original coordinates put it into the active
// drawing.
#include <memory>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/entity/insert.hpp"
#include "doc/extents.hpp"
#include "doc/json.hpp"
#include "engine/cmd/clipboard/clipboard.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/command.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::edit {

namespace ent = brivok_doc::entity;
using brivok_geom::Mat3;

namespace {

// Limits the copying and transforming that one preview call does. With 800 objects on the
// clipboard the first 500 are drawn at the cursor, while the paste itself takes them all.
constexpr std::size_t kPreviewObjects = 500;

const Clipboard* clip_of(const Session& session) { return clipboard::find(session); }
// Two states count as empty: no clipboard in the session yet, and one whose object list is empty,
// as a cut of nothing but locked objects leaves it. A false result also means that clip_of is not
// null, which the callers rely on when they read `base`.
bool clip_empty(const Session& session) {
    const auto* c = clip_of(session);
    return c == nullptr || c->objects.empty();
}

// An absent `at` and one that point_value cannot read both come back as nullopt, so callers fall
// back to their default position in either case.
std::optional<Vec2> at_param(const Json& params) {
    const Json* at = member(params, "at");
    return at ? point_value(*at) : std::nullopt;
}

}  // namespace

// Fills the clipboard for cut and both copies, and returns how many objects went in. Handles that
// the drawing does not hold are skipped, so the count can be lower than handles.size(): two lines
// and an unknown handle give 2. An empty list still goes through and replaces what the clipboard
// held.
std::expected<std::size_t, EngineError> copy_to_clip(Session& session, const std::vector<Handle>& handles,
                                                     std::optional<Vec2> base) {
    auto d = session.doc();
    if (!d) return std::unexpected(d.error());
    const brivok_doc::Drawing& drawing = **d;
    std::vector<ent::Entity> objects;
    for (Handle h : handles) {
        if (auto e = drawing.entity(h)) objects.push_back(*e);
    }
    // Without a base point the lower-left corner of the copied objects serves: lines (0,0)-(10,0)
    // and (2,5)-(4,5) give (0,0).
    if (!base) {
        auto corner = clipboard::lower_left(session, objects);
        if (!corner) return std::unexpected(corner.error());
        base = *corner;
    }
    // Counted before the call below moves the vector away.
    const std::size_t n = objects.size();
    if (auto copied = clipboard::copy(session, std::move(objects), *base); !copied) return std::unexpected(copied.error());
    return n;
}

// The copy comes before the removal, so a copy that fails leaves the drawing as it was.
std::expected<Json, EngineError> run_cut(Session& session, const Json& params) {
    auto handles = targets(session, params);
    if (!handles) return std::unexpected(handles.error());
    // Locked objects are dropped before the copy, so the clipboard receives only what is then
    // removed. Of three selected lines with one locked, two are cut and the third stays in the
    // drawing.
    std::erase_if(*handles, [&](Handle h) { return curves::is_locked(session, h); });
    auto n = copy_to_clip(session, *handles, std::nullopt);
    if (!n) return std::unexpected(n.error());
    // The drawing is opened for change only when something was copied, so a cut of locked objects
    // alone records no undo step.
    if (*n > 0) {
        auto d = session.doc_mut();
        if (!d) return std::unexpected(d.error());
        for (Handle h : *handles) (void)(*d)->remove_entity(h);
    }
    session.set_selection({});
    return Json{{"cut", *n}};
}

std::expected<Json, EngineError> run_copyclip(Session& session, const Json& params) {
    auto handles = targets(session, params);
    if (!handles) return std::unexpected(handles.error());
    auto n = copy_to_clip(session, *handles, std::nullopt);
    if (!n) return std::unexpected(n.error());
    return Json{{"copied", *n}};
}

std::expected<Json, EngineError> run_copybase(Session& session, const Json& params) {
    auto handles = targets(session, params);
    if (!handles) return std::unexpected(handles.error());
    const Json* base = member(params, "base");
    // With no readable `base`, copy_to_clip falls back to the lower-left corner, as for a plain
    // copy.
    auto n = copy_to_clip(session, *handles, base ? point_value(*base) : std::nullopt);
    if (!n) return std::unexpected(n.error());
    return Json{{"copied", *n}};
}

std::expected<Json, EngineError> run_paste(Session& session, const Json& params) {
    if (clip_empty(session)) return std::unexpected(bad("pasteclip", "the clipboard is empty"));
    // The shift carries the clipboard's base onto `at`. With base (0,0) and `at` (100,100), a line
    // starting at (2,5) lands at (102,105). Without `at` the shift is zero and the copies land on
    // the original coordinates. The empty check above must come first, because the lambda
    // dereferences the clipboard.
    const Vec2 offset = at_param(params).transform([&](Vec2 at) { return at - clip_of(session)->base; })
                            .value_or(Vec2{0, 0});
    auto pasted = clipboard::paste(session, Mat3::translation(offset));
    if (!pasted) return std::unexpected(pasted.error());
    return kit::added_all(*pasted);
}

std::expected<Json, EngineError> run_pasteblock(Session& session, const Json& params) {
    // By default the block goes in at the clipboard's base, so its contents appear where they were
    // copied. The empty test here only guards the dereference; paste_block itself answers for an
    // empty clipboard.
    const Vec2 at = at_param(params).value_or(clip_empty(session) ? Vec2{0, 0} : clip_of(session)->base);
    auto ref = clipboard::paste_block(session, at);
    if (!ref) return std::unexpected(ref.error());
    auto d = session.doc();
    if (!d) return std::unexpected(d.error());
    // The block's name is chosen during the paste, so it is read back from the new reference for
    // the answer.
    std::string block;
    if (auto e = (*d)->entity(*ref)) {
        if (const auto* ins = e->kind.get_if<ent::EntityKind::Type::Insert>()) block = ins->block;
    }
    return Json{{"handle", ref->hex()}, {"block", block}};
}

std::expected<Json, EngineError> run_pasteorig(Session& session, const Json&) {
    auto pasted = clipboard::paste(session, Mat3::identity());
    if (!pasted) return std::unexpected(pasted.error());
    return kit::added_all(*pasted);
}

namespace {

// Asks for the base point first and the objects second. When begin already finds the selection
// settled, the point alone completes the command.
class CopyBaseM final : public Interactive {
public:
    std::string name() const override { return "COPYBASE"; }
    Prompt prompt(const Session&) const override {
        if (!base_) return Prompt("Specify base point", Accept{.point = true, .enter = true});
        return phase_.prompt();
    }
    StepResult begin(Session& session) override {
        phase_.begin(session);
        return Step::Continue;
    }
    StepResult input(Session& session, const Input& in) override {
        if (!base_) {
            if (!in.is(Input::Kind::Point)) return Step::Continue;
            // The objects are known already, so the copy runs at once and base_ is never set.
            if (phase_.done()) {
                auto n = copy_to_clip(session, phase_.handles(), in.where());
                if (!n) return std::unexpected(n.error());
                return Step::Done;
            }
            base_ = in.where();
            return Step::Continue;
        }
        auto fed = phase_.feed(session, in);
        if (!fed) return std::unexpected(fed.error());
        switch (fed->outcome) {
            case kit::SelectPhase::Outcome::Selecting: return Step::Continue;
            // Nothing was selected: the command ends and the clipboard keeps its earlier contents.
            case kit::SelectPhase::Outcome::Nothing: return Step::Done;
            case kit::SelectPhase::Outcome::Finished: {
                auto n = copy_to_clip(session, fed->handles, base_);
                if (!n) return std::unexpected(n.error());
                session.set_selection({});
                return Step::Done;
            }
        }
        return Step::Continue;
    }

private:
    std::optional<Vec2> base_;
    kit::SelectPhase phase_;
};

// One machine for three commands: Mode decides the name, whether a point is asked for, and which
// paste runs.
class PasteM final : public Interactive {
public:
    enum class Mode : std::uint8_t { Paste, Block, Original };
    explicit PasteM(Mode mode) : mode_(mode) {}

    std::string name() const override {
        switch (mode_) {
            case Mode::Paste: return "PASTECLIP";
            case Mode::Block: return "PASTEBLOCK";
            case Mode::Original: return "PASTEORIG";
        }
        return {};
    }
    Prompt prompt(const Session&) const override {
        return Prompt("Specify insertion point", Accept{.point = true, .enter = true});
    }
    StepResult begin(Session& session) override {
        if (clip_empty(session)) {
            session.echo("Clipboard is empty.");
            return Step::Done;
        }
        // Original needs no point, so it pastes here and finishes before any prompt is answered.
        if (mode_ != Mode::Original) return Step::Continue;
        auto pasted = clipboard::paste(session, Mat3::identity());
        if (!pasted) return std::unexpected(pasted.error());
        return Step::Done;
    }
    StepResult input(Session& session, const Input& in) override {
        if (in.is(Input::Kind::Enter)) return Step::Done;
        if (!in.is(Input::Kind::Point)) return Step::Continue;
        // Tested again because begin ran before this input arrived, and the base is dereferenced
        // below.
        if (clip_empty(session)) return Step::Done;
        if (mode_ == Mode::Block) {
            auto ref = clipboard::paste_block(session, in.where());
            if (!ref) return std::unexpected(ref.error());
        } else {
            auto pasted = clipboard::paste(session, Mat3::translation(in.where() - clip_of(session)->base));
            if (!pasted) return std::unexpected(pasted.error());
        }
        return Step::Done;
    }
    // Each kind is copied before it is transformed, so following the cursor leaves the clipboard's
    // objects unchanged.
    void preview(const Session& session, Vec2 cursor, std::vector<ent::EntityKind>& out) const override {
        const auto* clip = clip_of(session);
        if (clip == nullptr) return;
        const Mat3 move = Mat3::translation(cursor - clip->base);
        const std::size_t n = std::min(clip->objects.size(), kPreviewObjects);
        for (std::size_t i = 0; i < n; ++i) {
            ent::EntityKind k = clip->objects[i].kind;
            k.transform(move);
            out.push_back(std::move(k));
        }
    }

private:
    Mode mode_;
};

}  // namespace

// Cut and copy need only objects, so the kit's selection machine serves them, given the command id
// and the typed name.
MachineResult cutclip_machine(Session&) { return std::make_unique<kit::SelectRun>("cutclip", "CUTCLIP"); }
MachineResult copyclip_machine(Session&) { return std::make_unique<kit::SelectRun>("copyclip", "COPYCLIP"); }
MachineResult copybase_machine(Session&) { return std::make_unique<CopyBaseM>(); }
MachineResult pasteclip_machine(Session&) { return std::make_unique<PasteM>(PasteM::Mode::Paste); }
MachineResult pasteblock_machine(Session&) { return std::make_unique<PasteM>(PasteM::Mode::Block); }
MachineResult pasteorig_machine(Session&) { return std::make_unique<PasteM>(PasteM::Mode::Original); }

}  // namespace brivok_engine::cmd::edit
