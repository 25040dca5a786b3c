// -LINETYPE: the typed option loop of the linetype command. It lists the drawing's linetypes,
// loads from the built-in library or a linetype file (asking, linetype by linetype, whether one
// already loaded is to be reloaded) and sets the current linetype. Failures of the steps it runs
// are shown and the loop goes on.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/ascii.hpp"
#include "base/quote.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "engine/cmd/kit/layer_rules.hpp"
#include "engine/cmd/props/linfile/linfile.hpp"
#include "engine/cmd/props/msg.hpp"
#include "engine/helpers.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::props::linfile {

namespace {

using brivok_doc::tables::Linetype;

constexpr std::size_t kMaxPieces = 1000;
constexpr std::size_t kNameColumn = 20;

std::string current_linetype(const Session& session) {
    auto doc = session.doc();
    return doc ? (*doc)->header.str("CELTYPE", "ByLayer") : std::string("ByLayer");
}

void list(Session& session) {
    session.echo(std::string(msg::kLoadedLinetypes));
    auto doc = session.doc();
    if (!doc) return;
    // Names and descriptions come from files: shown whole, only made safe to print.
    for (const Linetype& l : (*doc)->linetypes) {
        std::string line = brivok_base::quote::path(l.name);
        const std::size_t chars = brivok_base::utf8::count(line);
        if (chars < kNameColumn) line.append(kNameColumn - chars, ' ');
        session.echo(line + " " + brivok_base::quote::path(l.description));
    }
}

class DashLinetype final : public Interactive {
public:
    std::string name() const override { return "-LINETYPE"; }

    Prompt prompt(const Session& session) const override {
        const Accept words{.text = true, .enter = true};
        switch (stage_) {
            case Stage::Options: return Prompt(std::string(msg::kEnterOption), words).kw({"?", "Load", "Set"});
            case Stage::Names: return Prompt(std::string(msg::kLinetypesToLoad), words);
            case Stage::File:
                return Prompt(std::string(msg::kLinetypeFile), words).with_default(std::string(msg::kBuiltInLibrary)).whole_line();
            case Stage::Reload:
                return Prompt(msg::reload_question(pending_.empty() ? std::string() : pending_.back().name), words)
                    .kw({"Yes", "No"})
                    .with_default("Yes");
            case Stage::Current:
                return Prompt(std::string(msg::kSpecifyLinetype), words).kw({"?"}).with_default(current_linetype(session));
        }
        return {};
    }

    StepResult begin(Session& session) override {
        auto doc = session.doc();
        if (!doc) return std::unexpected(doc.error());
        session.echo(msg::current_linetype(current_linetype(session)));
        return Step::Continue;
    }

    StepResult input(Session& session, const Input& in) override {
        if (in.is(Input::Kind::Escape)) return Step::Cancel;
        std::string text;
        if (in.is(Input::Kind::Text) || in.is(Input::Kind::Keyword)) {
            text = std::string(brivok_base::unicode::trim(in.str()));
        } else if (!in.is(Input::Kind::Enter)) {
            return Step::Continue;
        }
        switch (stage_) {
            case Stage::Options: return option(session, brivok_base::ascii::lower(text));
            case Stage::Names:
                if (text.empty()) {
                    stage_ = Stage::Options;
                } else {
                    names_ = std::move(text);
                    stage_ = Stage::File;
                }
                return Step::Continue;
            case Stage::File: {
                // A path typed in double quotes, as one holding a space may be, names the file inside.
                const std::string path(brivok_base::ascii::trim(text, "\""));
                return path.empty() ? from_library(session) : from_file(session, path);
            }
            case Stage::Reload: return reload(session, text);
            case Stage::Current:
                if (text == "?") {
                    list(session);
                    return Step::Continue;
                }
                if (!text.empty()) {
                    if (auto r = linetype_call(session, Json{{"current", text}}); !r) session.echo(r.error().text());
                }
                stage_ = Stage::Options;
                return Step::Continue;
        }
        return Step::Continue;
    }

private:
    enum class Stage : std::uint8_t { Options, Names, File, Reload, Current };

    StepResult option(Session& session, const std::string& word) {
        if (word.empty()) return Step::Done;
        if (word == "load" || word == "l") {
            stage_ = Stage::Names;
        } else if (word == "set" || word == "s") {
            stage_ = Stage::Current;
        } else if (word == "?") {
            list(session);
        } else {
            session.echo(std::string(msg::kInvalidOption));
        }
        return Step::Continue;
    }

    StepResult from_library(Session& session) {
        for (const std::string_view piece : kit::layers::name_pieces(names_, kMaxPieces)) {
            auto doc = session.doc();
            if (!doc) return std::unexpected(doc.error());
            const std::size_t before = (*doc)->linetypes.size();
            auto r = linetype_call(session, Json{{"load", std::string(piece)}});
            if (!r) {
                session.echo(r.error().text());
            } else if ((*session.doc())->linetypes.size() > before) {
                session.echo(msg::loaded_some(piece));
            } else {
                session.echo(msg::already_loaded(piece));
            }
        }
        stage_ = Stage::Options;
        return Step::Continue;
    }

    StepResult from_file(Session& session, const std::string& path) {
        auto source = helpers::support_text("linetype", Json{{"file", path}}, "file", "text");
        if (!source || !*source) {
            if (!source) session.echo(source.error().text());
            return Step::Continue;
        }
        Loaded report;
        std::vector<Linetype> found = read((*source)->first, names_, report);
        for (const std::string& w : report.warnings) session.echo(w);
        report.warnings.clear();
        if (found.empty()) session.echo(msg::no_match_in_file(names_, path));
        auto d = session.doc_mut();
        if (!d) return std::unexpected(d.error());
        pending_.clear();
        for (Linetype& l : found) {
            if ((*d)->linetype(l.name) != nullptr) {
                pending_.push_back(std::move(l));
            } else {
                put(**d, l, false, report);
            }
        }
        for (const std::string& w : report.warnings) session.echo(w);
        for (const std::string& n : report.added) session.echo(msg::loaded_one(n));
        // The first of the file is asked about first: the next one is the last element.
        std::reverse(pending_.begin(), pending_.end());
        stage_ = pending_.empty() ? Stage::Options : Stage::Reload;
        return Step::Continue;
    }

    StepResult reload(Session& session, const std::string& answer) {
        if (pending_.empty()) {
            stage_ = Stage::Options;
            return Step::Continue;
        }
        const bool no = !answer.empty() && brivok_base::ascii::lower(answer[0]) == 'n';
        if (!no) {
            auto d = session.doc_mut();
            if (!d) return std::unexpected(d.error());
            Loaded fresh;
            put(**d, pending_.back(), true, fresh);
            session.echo(msg::reloaded_one(pending_.back().name));
        }
        pending_.pop_back();
        if (pending_.empty()) stage_ = Stage::Options;
        return Step::Continue;
    }

    std::string names_;
    std::vector<Linetype> pending_;
    Stage stage_ = Stage::Options;
};

}  // namespace

MachineResult dash_linetype_machine(Session&) { return std::make_unique<DashLinetype>(); }

}  // namespace brivok_engine::cmd::props::linfile
