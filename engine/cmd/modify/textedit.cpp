// TEXTEDIT: the text of a text, multiline text, attribute definition (its default value) or
// dimension (its override) replaced, one object per JSON call, one after another when typed.
#include <memory>

#include "base/utf8.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/kit/dim_overrides.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/in_range.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/kit/paragraphs.hpp"
#include "engine/cmd/modify/modify.hpp"
#include "engine/cmd/modify/msg.hpp"
#include "engine/cmd/modify/object_commands.hpp"
#include "engine/cmd/modify/object_edit.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::modify2 {

namespace {

namespace ent = brivok_doc::entity;
namespace msg = modify::msg;
using Type = ent::EntityKind::Type;

constexpr std::size_t kMaxText = 1'000'000;

// Each paragraph code of multiline contents as a line feed. An escaped backslash ("\\") is
// passed over whole, so the letter after it stays a letter: "C:\\Plans" has no paragraph break.
std::string mtext_lines(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == 'P')) {
            out += s[i + 1] == 'P' ? std::string_view("\n") : std::string_view("\\\\");
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The kind of the stored entity with the edited text stored; none for kinds without text.
std::optional<ent::EntityKind> with_text(const brivok_doc::Drawing& drawing, const ent::Entity& stored,
                                         const std::string& text) {
    ent::EntityKind kind = stored.kind;
    switch (kind.type()) {
        case Type::Text: kind.get_if<Type::Text>()->value = text; return kind;
        case Type::AttDef: kind.get_if<Type::AttDef>()->text.value = text; return kind;
        case Type::MText: kind.get_if<Type::MText>()->contents = kit::paragraph_breaks(text); return kind;
        case Type::Dimension: {
            auto& d = *kind.get_if<Type::Dimension>();
            const ent::Dimension was = d;
            d.text = text == "<>" ? std::string() : text;
            // Drawn again from its definition, its text where that puts it.
            kit::redrawn(drawing, stored, d, was);
            return kind;
        }
        default: return std::nullopt;
    }
}

}  // namespace

std::optional<std::string> text_of(const ent::EntityKind& kind) {
    switch (kind.type()) {
        case Type::Text: return kind.get_if<Type::Text>()->value;
        case Type::AttDef: return kind.get_if<Type::AttDef>()->text.value;
        case Type::MText: return mtext_lines(kind.get_if<Type::MText>()->contents);
        case Type::Dimension: {
            const auto& t = kind.get_if<Type::Dimension>()->text;
            return t.empty() ? std::string("<>") : t;
        }
        default: return std::nullopt;
    }
}

std::expected<void, EngineError> set_text(Session& session, Handle handle, const std::string& text) {
    if (curves::is_locked(session, handle)) return std::unexpected(other(kit::msg::kLockedLayer));
    auto e = curves::entity(session, handle);
    if (!e) return std::unexpected(e.error());
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    auto kind = with_text(**doc, *e, text);
    if (!kind) return std::unexpected(other(msg::kSelectAnnotation));
    return set_kind(session, handle, std::move(*kind));
}

namespace {

constexpr kit::Param kTextEditParams[] = {kit::handles(), kit::text("text").required().bare_refusal()};

std::expected<kit::Answer, EngineError> run_textedit(Session& session, const kit::Params& p) {
    auto handles = p.handles();
    if (!handles) return std::unexpected(handles.error());
    if (handles->empty()) return std::unexpected(p.bad(msg::kHandleRequired));
    auto text = p.text("text");
    if (!text) return std::unexpected(text.error());
    if (text->size() > kMaxText) return std::unexpected(p.bad(msg::kTextTooLong));
    if (auto r = set_text(session, handles->front(), *text); !r) return std::unexpected(r.error());
    kit::Answer out = kit::Answer::added(handles->front());
    // A single-line text keeps its line breaks as given, as TEXT does; the file writers turn them
    // into spaces, which is said. An attribute definition's go to a DXF file as a multi-line one.
    if (text->find_first_of("\r\n") != std::string::npos) {
        auto e = curves::entity(session, handles->front());
        if (e && (e->kind.type() == Type::Text || e->kind.type() == Type::AttDef)) {
            const std::string_view note =
                e->kind.type() == Type::Text ? kit::msg::kTextLineBreaks : kit::msg::kAttribLineBreaks;
            session.echo(std::string(note));
            out.set("message", note);
        }
    }
    return out;
}

}  // namespace

namespace {

class TextEditM final : public Interactive {
public:
    std::string name() const override { return "TEXTEDIT"; }

    Prompt prompt(const Session&) const override {
        if (asking_mode_) {
            return Prompt("Enter a text edit mode option", Accept{.enter = true})
                .kw({"Single", "Multiple"})
                .with_default(single_ ? "Single" : "Multiple");
        }
        if (!current_) return Prompt("Select an annotation object", Accept{.point = true, .enter = true}).kw({"Undo", "Mode"});
        return Prompt("Enter new text", Accept{.text = true, .enter = true})
            .with_default(std::string(brivok_base::utf8::first_chars(current_->second, 40)))
            .whole_line();
    }

    StepResult input(Session& session, const Input& in) override {
        if (asking_mode_) return mode(in);
        if (!current_) return select(session, in);
        if (in.is(Input::Kind::Enter)) return next();
        if (!in.is(Input::Kind::Text) && !in.is(Input::Kind::Keyword)) return Step::Continue;
        auto before = curves::entity(session, current_->first);
        if (!before) return std::unexpected(before.error());
        // A text the drawing can't hold is refused now, the object kept: the check at the
        // command's end would take back the texts edited before it as well.
        if (auto r = kit::in_range(session, [&] { return set_text(session, current_->first, in.str()); }); !r) {
            return std::unexpected(r.error());
        }
        undo_.emplace_back(current_->first, std::move(before->kind));
        return next();
    }

private:
    StepResult mode(const Input& in) {
        if (in.is_keyword("Single") || in.is_keyword("Multiple")) {
            single_ = in.is_keyword("Single");
        } else if (!in.is(Input::Kind::Enter)) {
            return std::unexpected(other(msg::kSingleOrMultiple));
        }
        asking_mode_ = false;
        return Step::Continue;
    }

    StepResult select(Session& session, const Input& in) {
        if (in.is(Input::Kind::Enter)) return Step::Done;
        if (in.is_keyword("Undo")) {
            if (undo_.empty()) {
                session.echo(std::string(msg::kAllUndone));
                return Step::Continue;
            }
            auto [h, kind] = std::move(undo_.back());
            undo_.pop_back();
            if (auto r = set_kind(session, h, std::move(kind)); !r) return std::unexpected(r.error());
            return Step::Continue;
        }
        if (in.is_keyword("Mode")) {
            asking_mode_ = true;
            return Step::Continue;
        }
        if (!in.is(Input::Kind::Point)) return Step::Continue;
        const auto h = curves::pick_at(session, in.where());
        if (!h) return std::unexpected(other(kit::msg::kInvalidSelection));
        auto e = curves::entity(session, *h);
        if (!e) return std::unexpected(e.error());
        auto text = text_of(e->kind);
        if (!text) return std::unexpected(other(msg::kSelectAnnotation));
        current_ = std::pair{*h, std::move(*text)};
        return Step::Continue;
    }

    // The object is done with: the command ends in Single mode, else the next object is asked.
    StepResult next() {
        current_.reset();
        return single_ ? Step::Done : Step::Continue;
    }

    std::vector<std::pair<Handle, ent::EntityKind>> undo_;
    std::optional<std::pair<Handle, std::string>> current_;
    bool single_ = false;
    bool asking_mode_ = false;
};

}  // namespace

MachineResult textedit_machine(Session&) { return std::make_unique<TextEditM>(); }

const kit::Register textedit_commands{
    kit::Command("textedit", "Edit Text...", modify::kRowDefaults)
        .menu({"Modify", "Object", "Edit Text..."})
        .aliases({"ed", "ddedit"})
        .params("{handle, text} (text, mtext, attribute definitions, dimension text override)")
        .schema(kTextEditParams)
        .machine(&textedit_machine)
        .run(&run_textedit),
};

}  // namespace brivok_engine::cmd::modify2
