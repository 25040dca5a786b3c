// The typed forms of XATTACH and -XREF (one machine: option, names, paths, the file and the
// placement of the reference) and of XBIND.
#include <memory>
#include <variant>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "engine/cmd/kit/block_refs.hpp"
#include "engine/cmd/kit/names.hpp"
#include "engine/cmd/xref/msg.hpp"
#include "engine/cmd/xref/xref.hpp"
#include "engine/command.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::xref {

namespace {

// An option's parameter failure shows only its message; the machine goes on.
std::expected<void, EngineError> run_option(Session& session, const XrefCall& call) {
    // Typed input reaches the same dash_xref_apply() as a call with parameters, so both forms
    // share its checks. Callers here can't tell a refusal from success, because a BadParams
    // failure comes back as an empty success once its detail is echoed.
    auto r = dash_xref_apply(session, call);
    if (r) return {};
    if (r.error().kind() == EngineError::Kind::BadParams) {
        session.echo(r.error().detail());
        return {};
    }
    return std::unexpected(r.error());
}

// True when strtod reads the whole trimmed text: "2.5" leaves end at the terminator and passes,
// "2.5x" stops at the x and fails. Empty text is refused first, since strtod would consume nothing
// and end would then equal the end of the string.
bool is_number(std::string_view text) {
    const std::string t(brivok_base::unicode::trim(text));
    if (t.empty()) return false;
    char* end = nullptr;
    (void)std::strtod(t.c_str(), &end);
    return end == t.c_str() + t.size();
}

struct Choice {};
struct Names {
    // The view owns nothing. choose() fills it with string literals, which live as long as the
    // program; a view of typed text would dangle after the input call.
    std::string_view option;
};
struct PathNames {};
struct NewPath {
    // The xrefs still waiting for a path, with the one being asked about at the front.
    // path_names() enters this stage only with a non-empty list, which prompt() relies on when it
    // calls front().
    std::vector<std::string> names;
};
struct File {
    bool overlay = false;
};
struct Place {
    // The nested machine that places the reference. This object owns it and passes on its prompts,
    // input and previews; the unique_ptr makes Stage movable but not copyable.
    std::unique_ptr<Interactive> insert;
};
using Stage = std::variant<Choice, Names, PathNames, NewPath, File, Place>;

// stage_ alone decides what is asked and which handler takes the answer; a handler moves the
// command on by assigning a new alternative. XATTACH and -XREF share the class and differ only in
// their first stage and name.
class XrefM final : public Interactive {
public:
    XrefM(Stage stage, std::string name) : stage_(std::move(stage)), name_(std::move(name)) {}

    std::string name() const override { return name_; }

    Prompt prompt(const Session& session) const override {
        const Accept text{.text = true, .enter = true};
        if (std::holds_alternative<Choice>(stage_)) {
            return Prompt("Enter an option", Accept{.enter = true})
                .kw({"?", "Bind", "Detach", "Path", "Unload", "Reload", "Overlay", "Attach"})
                .with_default("Attach");
        }
        if (const auto* n = std::get_if<Names>(&stage_)) {
            if (n->option == "?") return Prompt("Enter xref(s) to list", text).with_default("*");
            return Prompt(fmt::format("Enter xref name(s) to {}", n->option), text);
        }
        if (std::holds_alternative<PathNames>(stage_)) return Prompt("Edit path for which xref(s)", text);
        if (const auto* p = std::get_if<NewPath>(&stage_)) {
            Prompt out = Prompt(fmt::format("Enter new path for \"{}\"", p->names.front()), text).whole_line();
            if (auto d = session.doc()) {
                // The stored path is shown as the default, but a bare Enter does not submit it:
                // new_path() sees an empty path and skips the xref, which keeps its path and is
                // not loaded again.
                if (auto b = (*d)->block(p->names.front()); b && b->xrefPath) return std::move(out).with_default(*b->xrefPath);
            }
            return out;
        }
        if (const auto* f = std::get_if<File>(&stage_)) {
            return Prompt(fmt::format("Enter name of file to {}", f->overlay ? "overlay" : "attach"), text).whole_line();
        }
        return std::get<Place>(stage_).insert->prompt(session);
    }

    StepResult input(Session& session, const Input& in) override {
        // Escape is handled ahead of the stages, so it cancels the whole command even during
        // placement and is not forwarded to the nested machine.
        if (in.is(Input::Kind::Escape)) return Step::Cancel;
        if (std::holds_alternative<Choice>(stage_)) return choose(session, in);
        if (const auto* n = std::get_if<Names>(&stage_)) return names(session, n->option, in);
        if (std::holds_alternative<PathNames>(stage_)) return path_names(session, in);
        if (std::holds_alternative<NewPath>(stage_)) return new_path(session, in);
        // The flag goes by value because file() may assign stage_, which destroys the File that f
        // points to.
        if (const auto* f = std::get_if<File>(&stage_)) return file(session, f->overlay, in);
        return std::get<Place>(stage_).insert->input(session, in);
    }

    void preview(const Session& session, Vec2 cursor, std::vector<brivok_doc::entity::EntityKind>& out) const override {
        if (const auto* p = std::get_if<Place>(&stage_)) p->insert->preview(session, cursor, out);
    }

private:
    StepResult choose(Session& session, const Input& in) {
        std::string keyword;
        if (in.is(Input::Kind::Enter)) {
            keyword = "Attach";
        } else if (in.is(Input::Kind::Keyword)) {
            keyword = in.str();
        } else if (in.is(Input::Kind::Text)) {
            if (auto k = prompt(session).match_keyword(in.str())) {
                keyword = *k;
            } else if (is_number(in.str())) {
                // A number only selects Attach; its value is dropped, and the file prompt comes
                // next.
                keyword = "Attach";
            } else {
                session.echo(std::string(msg::kInvalidKeyword));
                return Step::Continue;
            }
        } else {
            return Step::Continue;
        }
        // The comparisons need the exact spelling from the prompt's keyword list, while the words
        // stored in Names are the lower-case options that dash_xref_apply() compares. The last
        // else takes Attach as well as Overlay, so a keyword added to the prompt without a branch
        // here would start an attach.
        if (keyword == "?") stage_ = Names{"?"};
        else if (keyword == "Bind") stage_ = Names{"bind"};
        else if (keyword == "Detach") stage_ = Names{"detach"};
        else if (keyword == "Unload") stage_ = Names{"unload"};
        else if (keyword == "Reload") stage_ = Names{"reload"};
        else if (keyword == "Path") stage_ = PathNames{};
        else stage_ = File{keyword == "Overlay"};
        return Step::Continue;
    }

    StepResult names(Session& session, std::string_view option, const Input& in) {
        std::string pattern;
        if (in.is(Input::Kind::Text)) pattern = std::string(brivok_base::unicode::trim(in.str()));
        if (pattern.empty()) {
            // Blank input means "*" only for the listing. For bind, detach, unload and reload it
            // ends the command with nothing changed, so reaching every xref takes a typed pattern.
            if (option != "?") return Step::Done;
            pattern.assign(1, '*');  // not = "*": that draws a false overlap warning here
        }
        if (option == "?") {
            auto listed = records(session, pattern);
            if (!listed) return std::unexpected(listed.error());
            list(session, *listed);
            return Step::Done;
        }
        auto r = run_option(session, XrefCall{.option = std::string(option), .pattern = pattern});
        if (!r) return std::unexpected(r.error());
        return Step::Done;
    }

    StepResult path_names(Session& session, const Input& in) {
        if (!in.is(Input::Kind::Text)) return Step::Done;
        const std::string pattern(brivok_base::unicode::trim(in.str()));
        if (pattern.empty()) return Step::Done;
        auto d = session.doc();
        if (!d) return std::unexpected(d.error());
        // Matching happens before any path is asked for, so the user is prompted once for each
        // matched xref. The parameter form instead gives one path to all of them.
        auto found = matching(**d, pattern);
        if (found.empty()) {
            session.echo(msg::no_match_echo(pattern));
            return Step::Done;
        }
        stage_ = NewPath{std::move(found)};
        return Step::Continue;
    }

    StepResult new_path(Session& session, const Input& in) {
        auto& list = std::get<NewPath>(stage_).names;
        // This must be a copy: erasing the front element invalidates a reference to it, and the
        // name is needed for the call below.
        const std::string name = list.front();
        list.erase(list.begin());
        const bool last = list.empty();
        std::string path;
        if (in.is(Input::Kind::Text)) path = std::string(kit::unquoted(in.str()));
        if (!path.empty()) {
            auto r = run_option(session, XrefCall{.option = "path", .pattern = name, .path = path});
            if (!r) {
                // With the last name erased the list is empty, and another prompt in this stage
                // would call front() on it. Going back to PathNames leaves the machine in a stage
                // that can still prompt.
                if (last) stage_ = PathNames{};
                return std::unexpected(r.error());
            }
        }
        // A skipped name, a refused path and a successful one all move on alike. With A and B
        // matched, the answer for A returns Continue and the answer for B returns Done.
        return last ? Step::Done : Step::Continue;
    }

    StepResult file(Session& session, bool overlay, const Input& in) {
        // Enter and an empty path repeat the file question; Escape is the way out of this stage.
        if (!in.is(Input::Kind::Text)) return Step::Continue;
        const std::string path = std::string(kit::unquoted(in.str()));
        if (path.empty()) return Step::Continue;
        auto stored = attach(session, kit::insert_file::stem(path), path, overlay);
        if (!stored) {
            // Every failure is echoed here, not just BadParams, and the stage stays File, so the
            // user can type another file name.
            session.echo(stored.error().kind() == EngineError::Kind::BadParams ? stored.error().detail()
                                                                               : stored.error().text());
            return Step::Continue;
        }
        const kit::PlaceMachine place = kit::place_machine();
        // The attach has already succeeded at this point. Without a registered placement machine
        // the command simply ends, with no placement prompts.
        if (place == nullptr) return Step::Done;
        stage_ = Place{place(*stored)};
        return Step::Continue;
    }

    Stage stage_;
    std::string name_;
};

// Pairs each keyword, spelled as in the prompt, with the type word that bind_dependents()
// receives. Choosing "LType" stores "linetype", so the next prompt reads "Enter dependent linetype
// name(s)".
constexpr std::pair<std::string_view, std::string_view> kTypeWords[] = {
    {"Block", "block"}, {"Dimstyle", "dimstyle"}, {"LAyer", "layer"}, {"LType", "linetype"}, {"Style", "style"},
};

// Two steps held in one field: while type_ is empty the type is being asked for, afterwards the
// names.
class XbindM final : public Interactive {
public:
    std::string name() const override { return "XBIND"; }

    Prompt prompt(const Session&) const override {
        if (type_.empty()) {
            return Prompt("Enter symbol type to bind", Accept{.enter = true})
                .kw({"Block", "Dimstyle", "LAyer", "LType", "Style"});
        }
        return Prompt(fmt::format("Enter dependent {} name(s)", type_), Accept{.text = true, .enter = true});
    }

    StepResult input(Session& session, const Input& in) override {
        if (type_.empty()) {
            // Enter has no default here and cancels just as Escape does. In the names step, both
            // end the command with Done instead.
            if (in.is(Input::Kind::Enter) || in.is(Input::Kind::Escape)) return Step::Cancel;
            std::optional<std::string> k;
            if (in.is(Input::Kind::Keyword)) k = in.str();
            else if (in.is(Input::Kind::Text)) k = prompt(session).match_keyword(in.str());
            // An empty k, from unmatched text or another kind of input, matches no row and falls
            // through to the invalid keyword message; the type is then asked for again.
            for (const auto& [keyword, word] : kTypeWords) {
                if (k && *k == keyword) {
                    type_ = std::string(word);
                    return Step::Continue;
                }
            }
            session.echo(std::string(msg::kInvalidKeyword));
            return Step::Continue;
        }
        if (!in.is(Input::Kind::Text)) return Step::Done;
        const std::string names(brivok_base::unicode::trim(in.str()));
        if (names.empty()) return Step::Done;
        auto r = bind_dependents(session, type_, names);
        if (!r) {
            // Bad names are shown and the command still finishes; other kinds of error are handed
            // to the caller.
            if (r.error().kind() != EngineError::Kind::BadParams) return std::unexpected(r.error());
            session.echo(r.error().detail());
        }
        return Step::Done;
    }

private:
    std::string type_;
};

}  // namespace

// Starting at File skips the option question, and false makes it an attachment rather than an
// overlay.
MachineResult xattach_machine(Session&) { return std::make_unique<XrefM>(File{false}, "XATTACH"); }
MachineResult dash_xref_machine(Session&) { return std::make_unique<XrefM>(Choice{}, "-XREF"); }
MachineResult xbind_machine(Session&) { return std::make_unique<XbindM>(); }

}  // namespace brivok_engine::cmd::xref
