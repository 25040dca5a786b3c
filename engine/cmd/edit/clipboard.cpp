// The Edit menu's clipboard commands: cut, copy and copy with a base point fill the session
// clipboard; paste, paste as block and paste to original coordinates put it into the active
// drawing.
#include <memory>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/entity/insert.hpp"
#include "doc/extents.hpp"
#include "engine/cmd/edit/clipboard_store.hpp"
#include "engine/cmd/edit/clipboard_msg.hpp"
#include "engine/cmd/edit/msg.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::edit {

namespace ent = brivok_doc::entity;
using brivok_geom::Mat3;

namespace {

constexpr std::size_t kPreviewObjects = 500;

const Clipboard* clip_of(const Session& session) { return clipboard::find(session); }
bool clip_empty(const Session& session) {
    const auto* c = clip_of(session);
    return c == nullptr || c->objects.empty();
}

constexpr kit::Param kClipHandlesParams[] = {kit::handles()};
constexpr kit::Param kCopyBaseParams[] = {kit::handles(), kit::point("base").defaulted()};
constexpr kit::Param kPasteAtParams[] = {kit::point("at")};

std::expected<std::size_t, EngineError> copy_to_clip(Session& session, const std::vector<Handle>& handles,
                                                     std::optional<Vec2> base) {
    auto d = session.doc();
    if (!d) return std::unexpected(d.error());
    const brivok_doc::Drawing& drawing = **d;
    std::vector<ent::Entity> objects;
    for (Handle h : drawing.in_draw_order(handles)) {
        if (auto e = drawing.entity(h)) objects.push_back(*e);
    }
    if (!base) {
        auto corner = clipboard::lower_left(session, objects);
        if (!corner) return std::unexpected(corner.error());
        base = *corner;
    }
    const std::size_t n = objects.size();
    if (auto copied = clipboard::copy(session, std::move(objects), *base); !copied) return std::unexpected(copied.error());
    return n;
}

std::expected<kit::Answer, EngineError> run_cutclip(Session& session, const kit::Params& p) {
    auto handles = p.handles();
    if (!handles) return std::unexpected(handles.error());
    std::erase_if(*handles, [&](Handle h) { return curves::is_locked(session, h); });
    auto n = copy_to_clip(session, *handles, std::nullopt);
    if (!n) return std::unexpected(n.error());
    if (*n > 0) {
        auto d = session.doc_mut();
        if (!d) return std::unexpected(d.error());
        for (Handle h : *handles) (void)(*d)->remove_entity(h);
    }
    session.set_selection({});
    kit::Answer a = kit::Answer::object();
    a.set("cut", *n);
    return a;
}

std::expected<kit::Answer, EngineError> run_copyclip(Session& session, const kit::Params& p) {
    auto handles = p.handles();
    if (!handles) return std::unexpected(handles.error());
    auto n = copy_to_clip(session, *handles, std::nullopt);
    if (!n) return std::unexpected(n.error());
    kit::Answer a = kit::Answer::object();
    a.set("copied", *n);
    return a;
}

std::expected<kit::Answer, EngineError> run_copybase(Session& session, const kit::Params& p) {
    auto handles = p.handles();
    if (!handles) return std::unexpected(handles.error());
    // Without a base point the copy takes the lower-left corner of the objects, as COPYCLIP
    // does; a base that is no point is refused.
    auto base = p.opt_point("base");
    if (!base) return std::unexpected(base.error());
    auto n = copy_to_clip(session, *handles, *base);
    if (!n) return std::unexpected(n.error());
    kit::Answer a = kit::Answer::object();
    a.set("copied", *n);
    return a;
}

std::expected<kit::Answer, EngineError> run_pasteclip(Session& session, const kit::Params& p) {
    if (clip_empty(session)) return std::unexpected(p.bad(clipboard::msg::kEmpty));
    auto at = p.opt_point("at");
    if (!at) return std::unexpected(at.error());
    const Vec2 offset = at->transform([&](Vec2 to) { return to - clip_of(session)->base; }).value_or(Vec2{0, 0});
    auto pasted = clipboard::paste(session, Mat3::translation(offset));
    if (!pasted) return std::unexpected(pasted.error());
    return kit::Answer::added(*pasted);
}

std::expected<kit::Answer, EngineError> run_pasteblock(Session& session, const kit::Params& p) {
    auto given = p.opt_point("at");
    if (!given) return std::unexpected(given.error());
    const Vec2 at = given->value_or(clip_empty(session) ? Vec2{0, 0} : clip_of(session)->base);
    auto ref = clipboard::paste_block(session, at);
    if (!ref) return std::unexpected(ref.error());
    auto d = session.doc();
    if (!d) return std::unexpected(d.error());
    std::string block;
    if (auto e = (*d)->entity(*ref)) {
        if (const auto* ins = e->kind.get_if<ent::EntityKind::Type::Insert>()) block = ins->block;
    }
    kit::Answer a = kit::Answer::object();
    a.set("handle", *ref).set("block", block);
    return a;
}

std::expected<kit::Answer, EngineError> run_pasteorig(Session& session, const kit::Params&) {
    auto pasted = clipboard::paste(session, Mat3::identity());
    if (!pasted) return std::unexpected(pasted.error());
    return kit::Answer::added(*pasted);
}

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
            session.echo(std::string(msg::kClipboardEmpty));
            return Step::Done;
        }
        if (mode_ != Mode::Original) return Step::Continue;
        auto pasted = clipboard::paste(session, Mat3::identity());
        if (!pasted) return std::unexpected(pasted.error());
        return Step::Done;
    }
    StepResult input(Session& session, const Input& in) override {
        if (in.is(Input::Kind::Enter)) return Step::Done;
        if (!in.is(Input::Kind::Point)) return Step::Continue;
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

MachineResult cutclip_machine(Session&) { return std::make_unique<kit::SelectRun>("cutclip", "CUTCLIP"); }
MachineResult copyclip_machine(Session&) { return std::make_unique<kit::SelectRun>("copyclip", "COPYCLIP"); }
MachineResult copybase_machine(Session&) { return std::make_unique<CopyBaseM>(); }
MachineResult pasteclip_machine(Session&) { return std::make_unique<PasteM>(PasteM::Mode::Paste); }
MachineResult pasteblock_machine(Session&) { return std::make_unique<PasteM>(PasteM::Mode::Block); }
MachineResult pasteorig_machine(Session&) { return std::make_unique<PasteM>(PasteM::Mode::Original); }

}  // namespace

const kit::Register clipboard_commands{
    kit::Command("cutclip", "Cut", {.enabled = &has_doc})
        .shortcut("Cmd+X")
        .menu({"Edit", "Cut"})
        .params("{handles?}")
        .schema(kClipHandlesParams)
        .machine(&cutclip_machine)
        .run(&run_cutclip)
        .undo(),
    kit::Command("copyclip", "Copy", {.enabled = &has_doc})
        .shortcut("Cmd+C")
        .menu({"Edit", "Copy"})
        .params("{handles?}")
        .schema(kClipHandlesParams)
        .machine(&copyclip_machine)
        .run(&run_copyclip),
    kit::Command("copybase", "Copy with Base Point", {.enabled = &has_doc})
        .shortcut("Cmd+Shift+C")
        .menu({"Edit", "Copy with Base Point"})
        .params("{handles?, base: [x,y]}")
        .schema(kCopyBaseParams)
        .machine(&copybase_machine)
        .run(&run_copybase),
    kit::Command("pasteclip", "Paste", {.enabled = &clipboard::has_clip})
        .shortcut("Cmd+V")
        .menu({"Edit", "Paste"})
        .params("{at?: [x,y]} (where the base point lands; default: the original coordinates)")
        .schema(kPasteAtParams)
        .machine(&pasteclip_machine)
        .run(&run_pasteclip)
        .undo(),
    kit::Command("pasteblock", "Paste as Block", {.enabled = &clipboard::has_clip})
        .shortcut("Cmd+Shift+V")
        .menu({"Edit", "Paste as Block"})
        .params("{at?: [x,y]} (insertion point; default: the original coordinates)")
        .schema(kPasteAtParams)
        .machine(&pasteblock_machine)
        .run(&run_pasteblock)
        .undo(),
    kit::Command("pasteorig", "Paste to Original Coordinates", {.enabled = &clipboard::can_paste_orig})
        .menu({"Edit", "Paste to Original Coordinates"})
        .params("{} (only into a drawing other than the one copied from)")
        .machine(&pasteorig_machine)
        .run(&run_pasteorig)
        .undo(),
};

}  // namespace brivok_engine::cmd::edit
