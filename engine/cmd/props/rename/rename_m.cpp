// The typed face of RENAME: the kind of object, the old name (which must exist), the new name;
// the rename itself is the JSON command's. A refused new name is asked for again.
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "engine/cmd/props/msg.hpp"
#include "engine/cmd/props/rename/rename.hpp"
#include "engine/command.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::props::rename {

namespace {

struct Kind {
    std::string_view keyword;
    std::string_view word;  // empty: this kind cannot be renamed here
    std::string_view display;
};

constexpr std::array<Kind, 12> kKinds{{
    {"Block", "block", "block"},
    {"Dimstyle", "dimstyle", "dimension style"},
    {"LAyer", "layer", "layer"},
    {"LType", "linetype", "linetype"},
    {"Material", "", "material"},
    {"multileadeRstyle", "mleaderstyle", "multileader style"},
    {"Plotstyle", "", "plot style"},
    {"textStyle", "style", "text style"},
    {"Tablestyle", "tablestyle", "table style"},
    {"Ucs", "ucs", "UCS"},
    {"VIew", "view", "view"},
    {"VPort", "", "viewport configuration"},
}};

// The trimmed text of a typed or keyword answer; none for other inputs.
std::optional<std::string> name_of(const Input& in) {
    if (!in.is(Input::Kind::Text) && !in.is(Input::Kind::Keyword)) return std::nullopt;
    return std::string(brivok_base::unicode::trim(in.str()));
}

std::string message_of(const EngineError& e) {
    return e.kind() == EngineError::Kind::BadParams ? e.detail() : e.text();
}

class RenameM final : public Interactive {
public:
    std::string name() const override { return "-RENAME"; }

    Prompt prompt(const Session&) const override {
        if (!kind_) {
            std::vector<std::string> words;
            for (const Kind& k : kKinds) words.emplace_back(k.keyword);
            return Prompt(std::string(msg::kObjectType), Accept{.text = true, .enter = true}).kw(std::move(words));
        }
        const std::string_view display = kKinds[*kind_].display;
        return Prompt(old_ ? msg::new_name_prompt(display) : msg::old_name_prompt(display),
                      Accept{.text = true, .enter = true});
    }

    StepResult input(Session& session, const Input& in) override {
        if (in.is(Input::Kind::Enter)) return Step::Done;
        if (in.is(Input::Kind::Escape)) return Step::Cancel;
        if (!kind_) return choose(in);
        const auto text = name_of(in);
        if (!text || text->empty()) return Step::Continue;
        const Kind& kind = kKinds[*kind_];
        if (!old_) {
            if (!kind.word.empty()) {
                auto doc = session.doc();
                if (!doc) return std::unexpected(doc.error());
                if (!exists(**doc, kind.word, *text)) {
                    return std::unexpected(EngineError::message(msg::no_named(kind.display, *text)));
                }
            }
            old_ = *text;
            return Step::Continue;
        }
        if (kind.word.empty()) {
            session.echo(msg::rename_unavailable(kind.display));
            return Step::Done;
        }
        auto r = rename_in(session, kind.word, *old_, *text);
        if (!r) return std::unexpected(EngineError::message(message_of(r.error())));
        return Step::Done;
    }

private:
    StepResult choose(const Input& in) {
        if (in.is(Input::Kind::Keyword)) {
            for (std::size_t i = 0; i < kKinds.size(); ++i) {
                if (in.str() == kKinds[i].keyword) {
                    kind_ = i;
                    return Step::Continue;
                }
            }
        }
        return std::unexpected(EngineError::message(std::string(msg::kInvalidOption)));
    }

    std::optional<std::size_t> kind_;
    std::optional<std::string> old_;
};

}  // namespace

MachineResult rename_machine(Session&) { return std::make_unique<RenameM>(); }

}  // namespace brivok_engine::cmd::props::rename
