// -LAYER: the typed face of the layer command, an option loop over the layer table. The machine
// changes nothing itself: every change goes through the run functions of layer.new,
// layer.current and layer.set, one call per layer, and their refusals are shown while the loop
// goes on.
#include <cmath>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/quote.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "engine/cmd/layer/layer.hpp"
#include "engine/cmd/layer/msg.hpp"
#include "engine/cmd/layer/prompts/prompts.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::layer::prompts {

namespace {

namespace ascii = brivok_base::ascii;
using brivok_color::Color;

constexpr double kMaxLineweightMm = 2.11;
constexpr std::uint64_t kMaxTransparency = 90;

// What a name list receives.
struct Change {
    enum class Kind : std::uint8_t { On, Off, Freeze, Thaw, Lock, Unlock, Color, Linetype, Lineweight, Transparency, Plot, Description };
    Kind kind = Kind::On;
    std::string text;            // the colour, linetype or description
    double mm = 0.0;             // the lineweight
    std::uint64_t percent = 0;   // the transparency
    bool plot = true;

    // The name-list prompt, and whether the current layer is its default.
    std::pair<std::string, bool> prompt() const {
        switch (kind) {
            case Kind::On: return {"Enter name list of layer(s) to turn on", false};
            case Kind::Off: return {"Enter name list of layer(s) to turn off", false};
            case Kind::Freeze: return {"Enter name list of layer(s) to freeze", false};
            case Kind::Thaw: return {"Enter name list of layer(s) to thaw", false};
            case Kind::Lock: return {"Enter name list of layer(s) to lock", false};
            case Kind::Unlock: return {"Enter name list of layer(s) to unlock", false};
            case Kind::Color: return {fmt::format("Enter name list of layer(s) for color {}", text), true};
            case Kind::Linetype:
                return {fmt::format("Enter name list of layer(s) for linetype \"{}\"", brivok_base::quote::text(text)), true};
            case Kind::Lineweight: return {fmt::format("Enter name list of layer(s) for lineweight {:.2f}mm", mm), true};
            case Kind::Transparency: return {fmt::format("Enter name list of layer(s) for transparency {}%", percent), true};
            case Kind::Plot: return {"Enter layer name(s) for this plot preference", true};
            case Kind::Description: return {"Enter name list of layer(s) to apply description", true};
        }
        return {};
    }

    // The layer.set parameters for one layer.
    Json params(const std::string& name) const {
        Json p{{"name", name}};
        switch (kind) {
            case Kind::On: p["on"] = true; break;
            case Kind::Off: p["on"] = false; break;
            case Kind::Freeze: p["frozen"] = true; break;
            case Kind::Thaw: p["frozen"] = false; break;
            case Kind::Lock: p["locked"] = true; break;
            case Kind::Unlock: p["locked"] = false; break;
            case Kind::Color: p["color"] = text; break;
            case Kind::Linetype: p["linetype"] = text; break;
            case Kind::Lineweight: p["lineweight"] = mm; break;
            case Kind::Transparency: p["transparency"] = percent; break;
            case Kind::Plot: p["plot"] = plot; break;
            case Kind::Description: p["description"] = text; break;
        }
        return p;
    }
};

struct Stage {
    enum class Kind : std::uint8_t {
        Options, List, Make, Set, New, RenameFrom, RenameTo, Color, TrueColor, Linetype, Lineweight, Transparency,
        Plot, Description, Names, ConfirmOff,
    };
    Kind kind = Kind::Options;
    std::string old_name;            // RenameTo
    Change change;                   // Names
    std::vector<std::string> names;  // ConfirmOff
};

Stage at(Stage::Kind kind) {
    Stage s;
    s.kind = kind;
    return s;
}
Stage names_for(Change change) {
    Stage s = at(Stage::Kind::Names);
    s.change = std::move(change);
    return s;
}

// A change without a value, or with its value set by `set`.
Change change(Change::Kind kind) {
    Change c;
    c.kind = kind;
    return c;
}
template <class F>
Change change(Change::Kind kind, F&& set) {
    Change c = change(kind);
    set(c);
    return c;
}

// The keyword or typed text, trimmed; none for other inputs and for blank text.
std::optional<std::string> text_of(const Input& in) {
    if (!in.is(Input::Kind::Keyword) && !in.is(Input::Kind::Text)) return std::nullopt;
    const std::string_view t = brivok_base::unicode::trim(in.str());
    if (t.empty()) return std::nullopt;
    return std::string(t);
}

std::string colour_text(const Color& c) {
    if (c.kind() == Color::Kind::Index) return std::to_string(c.aci());
    return fmt::format("{},{},{}", c.rgb().r, c.rgb().g, c.rgb().b);
}

// Fills to `width` characters with spaces; a longer text is kept whole. Names come from files:
// shown made safe to print.
std::string padded(std::string_view s, std::size_t width) {
    std::string out = brivok_base::quote::path(s);
    const std::size_t n = brivok_base::utf8::count(out);
    if (n < width) out.append(width - n, ' ');
    return out;
}

Accept typed_names() { return Accept{.number = true, .text = true, .enter = true}; }

class LayerM final : public Interactive {
public:
    std::string name() const override { return "-LAYER"; }

    StepResult begin(Session& session) override {
        session.echo(msg::current_line(current_layer(session)));
        return Step::Continue;
    }

    Prompt prompt(const Session& session) const override {
        using K = Stage::Kind;
        const std::string current = current_layer(session);
        switch (stage_.kind) {
            case K::Options:
                return Prompt("Enter an option", Accept{.enter = true})
                    .kw({"?", "Make", "Set", "New", "Rename", "ON", "OFF", "Color", "Ltype", "LWeight", "TRansparency",
                         "MATerial", "Plot", "Freeze", "Thaw", "LOck", "Unlock", "stAte", "Description", "rEconcile"});
            case K::List: return Prompt("Enter layer name(s) to list", typed_names()).with_default("*");
            case K::Make:
                return Prompt("Enter name for new layer (becomes the current layer)", typed_names()).with_default(current);
            case K::Set: return Prompt("Enter layer name to make current", typed_names());
            case K::New: return Prompt("Enter name list for new layer(s)", typed_names());
            case K::RenameFrom: return Prompt("Enter old layer name", typed_names());
            case K::RenameTo: return Prompt("Enter new layer name", typed_names());
            case K::Color:
                return Prompt("Enter color name or number (1-255)", typed_names()).kw({"Truecolor", "COlorbook"});
            case K::TrueColor: return Prompt("Red, Green, Blue", typed_names());
            case K::Linetype:
                return Prompt("Enter a loaded linetype name", typed_names()).kw({"?"}).with_default("Continuous");
            case K::Lineweight: return Prompt("Enter lineweight (0.0mm - 2.11mm)", typed_names());
            case K::Transparency: return Prompt("Enter transparency value (0-90)", typed_names()).with_default("0");
            case K::Plot:
                return Prompt("Enter a plotting preference", Accept{.enter = true}).kw({"Plot", "No"}).with_default("Plot");
            case K::Description: return Prompt("Enter layer description", Accept{.text = true, .enter = true}).whole_line();
            case K::Names: {
                auto [text, with_default] = stage_.change.prompt();
                Prompt p(std::move(text), typed_names());
                if (with_default) p = std::move(p).with_default(current);
                return p;
            }
            case K::ConfirmOff:
                return Prompt(msg::confirm_off(current), Accept{.enter = true}).kw({"Yes", "No"}).with_default("N");
        }
        return Prompt();
    }

    StepResult input(Session& session, const Input& in) override {
        if (in.is(Input::Kind::Escape)) return Step::Cancel;
        if (stage_.kind != Stage::Kind::Options) return sub(session, std::exchange(stage_, Stage{}), in);
        if (in.is(Input::Kind::Enter)) return Step::Done;
        if (!in.is(Input::Kind::Keyword)) return std::unexpected(EngineError::message(std::string(msg::kInvalidOption)));
        const std::string& k = in.str();
        using K = Stage::Kind;
        using C = Change::Kind;
        static const std::pair<std::string_view, K> kStages[] = {
            {"?", K::List},         {"Make", K::Make},           {"Set", K::Set},       {"New", K::New},
            {"Rename", K::RenameFrom}, {"Color", K::Color},      {"Ltype", K::Linetype}, {"LWeight", K::Lineweight},
            {"TRansparency", K::Transparency}, {"Plot", K::Plot}, {"Description", K::Description},
        };
        static const std::pair<std::string_view, C> kChanges[] = {
            {"ON", C::On}, {"OFF", C::Off}, {"Freeze", C::Freeze}, {"Thaw", C::Thaw}, {"LOck", C::Lock}, {"Unlock", C::Unlock},
        };
        for (const auto& [word, kind] : kStages) {
            if (k == word) {
                stage_ = at(kind);
                return Step::Continue;
            }
        }
        for (const auto& [word, kind] : kChanges) {
            if (k == word) {
                stage_ = names_for(change(kind));
                return Step::Continue;
            }
        }
        session.echo(msg::not_available(k));
        return Step::Continue;
    }

private:
    // Asks the same prompt again with the text shown.
    StepResult retry(Stage again, std::string_view text) {
        stage_ = std::move(again);
        return std::unexpected(EngineError::message(std::string(text)));
    }

    // Runs a layer command; its refusal is shown as its message, optionally after the layer's name.
    static void run_shown(Session& session, std::string_view id, const Json& params,
                          const std::string* layer_name = nullptr) {
        auto r = call(session, id, params);
        if (r) return;
        session.echo(layer_name ? msg::layer_failed(*layer_name, message(r.error())) : message(r.error()));
    }

    StepResult sub(Session& session, Stage old, const Input& in) {
        using K = Stage::Kind;
        using C = Change::Kind;
        const std::optional<std::string> text = text_of(in);
        switch (old.kind) {
            case K::Options: break;
            case K::List: list(session, text.value_or("*")); break;
            case K::Make: {
                if (!text) break;
                auto doc = session.doc();
                if (!doc) return std::unexpected(doc.error());
                if ((*doc)->layer(*text) != nullptr) {
                    run_shown(session, "layer.current", Json{{"name", *text}});
                } else {
                    run_shown(session, "layer.new", Json{{"name", *text}, {"current", true}});
                }
                break;
            }
            case K::Set: {
                if (!text) break;
                auto doc = session.doc();
                if (!doc) return std::unexpected(doc.error());
                if ((*doc)->layer(*text) == nullptr) {
                    session.echo(msg::cannot_find(*text));
                } else {
                    run_shown(session, "layer.current", Json{{"name", *text}});
                }
                break;
            }
            case K::New: {
                const std::string list = text.value_or("");
                for (const std::string_view piece : name_pieces(list, kMaxNamePieces)) {
                    run_shown(session, "layer.new", Json{{"name", std::string(piece)}});
                }
                break;
            }
            case K::RenameFrom: {
                if (!text) break;
                auto doc = session.doc();
                if (!doc) return std::unexpected(doc.error());
                if (const auto* l = (*doc)->layer(*text)) {
                    stage_ = at(K::RenameTo);
                    stage_.old_name = l->name;
                } else {
                    session.echo(msg::cannot_find(*text));
                }
                break;
            }
            case K::RenameTo:
                if (text) run_shown(session, "layer.set", Json{{"name", old.old_name}, {"newName", *text}});
                break;
            case K::Color: {
                if (in.is(Input::Kind::Keyword) && in.str() == "Truecolor") {
                    stage_ = at(K::TrueColor);
                    break;
                }
                if (in.is(Input::Kind::Keyword)) {
                    session.echo(std::string(msg::kColorBooks));
                    break;
                }
                if (!text) break;
                const auto c = Color::parse(*text);
                if (!c || (c->kind() != Color::Kind::Index && c->kind() != Color::Kind::True)) {
                    return retry(std::move(old), msg::kRetryColor);
                }
                stage_ = names_for(change(C::Color, [&](Change& ch) { ch.text = colour_text(*c); }));
                break;
            }
            case K::TrueColor: {
                if (!text) break;
                const auto c = Color::parse(*text);
                if (!c || c->kind() != Color::Kind::True) return retry(std::move(old), msg::kRetryTrueColor);
                stage_ = names_for(change(C::Color, [&](Change& ch) { ch.text = colour_text(*c); }));
                break;
            }
            case K::Linetype: return linetype(session, std::move(old), in, text);
            case K::Lineweight: {
                if (!text) break;
                std::string_view t = *text;
                while (t.ends_with("mm")) t.remove_suffix(2);
                const auto mm = units::parse_number(t);
                if (!mm || *mm < 0.0 || *mm > kMaxLineweightMm) return retry(std::move(old), msg::kRetryLineweight);
                stage_ = names_for(change(C::Lineweight, [&](Change& ch) { ch.mm = snap_lineweight(*mm * 100.0) / 100.0; }));
                break;
            }
            case K::Transparency: {
                std::uint64_t v = 0;
                if (text) {
                    const auto n = ascii::whole_number(*text);
                    if (!n || *n > kMaxTransparency) return retry(std::move(old), msg::kRetryTransparency);
                    v = *n;
                }
                stage_ = names_for(change(C::Transparency, [&](Change& ch) { ch.percent = v; }));
                break;
            }
            case K::Plot:
                if (!in.is(Input::Kind::Keyword) && !in.is(Input::Kind::Enter)) return retry(std::move(old), msg::kRetryPlot);
                stage_ = names_for(change(C::Plot, [&](Change& ch) { ch.plot = !in.is_keyword("No"); }));
                break;
            case K::Description:
                stage_ = names_for(change(C::Description, [&](Change& ch) { ch.text = text.value_or(""); }));
                break;
            case K::Names: names(session, old.change, text); break;
            case K::ConfirmOff:
                apply(session, old.change, filter_off(std::move(old.names), current_layer(session), in.is_keyword("Yes")));
                break;
        }
        return Step::Continue;
    }

    StepResult linetype(Session& session, Stage old, const Input& in, const std::optional<std::string>& text) {
        if (in.is(Input::Kind::Keyword)) {
            auto doc = session.doc();
            if (!doc) return std::unexpected(doc.error());
            std::string joined;
            for (const auto& lt : (*doc)->linetypes) {
                if (!joined.empty()) joined += ", ";
                joined += brivok_base::quote::path(lt.name);
            }
            session.echo(msg::loaded_linetypes(joined));
            stage_ = std::move(old);
            return Step::Continue;
        }
        if (!text) {
            stage_ = names_for(change(Change::Kind::Linetype, [](Change& ch) { ch.text = "Continuous"; }));
            return Step::Continue;
        }
        auto doc = session.doc();
        if (!doc) return std::unexpected(doc.error());
        const auto* lt = (*doc)->linetype(*text);
        if (lt == nullptr || ascii::iequals(lt->name, "ByLayer") || ascii::iequals(lt->name, "ByBlock")) {
            session.echo(msg::linetype_not_loaded_echo(*text));
        } else {
            stage_ = names_for(change(Change::Kind::Linetype, [&](Change& ch) { ch.text = lt->name; }));
        }
        return Step::Continue;
    }

    void names(Session& session, const Change& change, const std::optional<std::string>& text) {
        const std::string current = current_layer(session);
        std::vector<std::string> list;
        if (!text) {
            if (change.prompt().second) list.push_back(current);
        } else {
            list = matching(session, *text);
        }
        const auto holds_current = [&] {
            return std::ranges::any_of(list, [&](const std::string& n) { return ascii::iequals(n, current); });
        };
        if (change.kind == Change::Kind::Off && holds_current()) {
            stage_ = at(Stage::Kind::ConfirmOff);
            stage_.change = change;
            stage_.names = std::move(list);
            return;
        }
        if (change.kind == Change::Kind::Freeze && holds_current()) {
            session.echo(msg::cannot_freeze_current(current));
            list = filter_freeze(std::move(list), current);
        }
        apply(session, change, list);
    }

    static void apply(Session& session, const Change& change, const std::vector<std::string>& names) {
        for (const auto& n : names) run_shown(session, "layer.set", change.params(n), &n);
    }

    void list(Session& session, const std::string& pattern) {
        if (!session.has_document()) return;
        const std::vector<std::string> names = matching(session, pattern);
        auto doc = session.doc();
        session.echo(fmt::format("{} {} {} {} Lineweight", padded("Layer name", 24), padded("State", 26), padded("Color", 10),
                                 padded("Linetype", 14)));
        for (const auto& n : names) {
            const auto* l = (*doc)->layer(n);
            if (l == nullptr) continue;
            std::string state = fmt::format("{} {} {}", l->on ? "On" : "Off", l->frozen ? "Frozen" : "Thawed",
                                            l->locked ? "Locked" : "Unlocked");
            if (!l->plot) state += " No plot";
            session.echo(fmt::format("{} {} {} {} {}", padded(l->name, 24), padded(state, 26), padded(l->color.name(), 10),
                                     padded(l->linetype, 14), l->lineweight.name()));
        }
        session.echo(msg::current_line(current_layer(session)));
    }

    Stage stage_;
};

}  // namespace

MachineResult layer_machine(Session&) { return std::make_unique<LayerM>(); }

}  // namespace brivok_engine::cmd::layer::prompts
