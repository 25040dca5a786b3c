// PURGE typed: the type, the name patterns, whether to confirm each name, then Yes or No per
// candidate, kind by kind.
#include <deque>
#include <fmt/format.h>
#include <memory>

#include "base/ascii.hpp"
#include "base/quote.hpp"
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "engine/cmd/block/purge/purge.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::purge {

namespace {

constexpr std::string_view kInvalidKeyword = "Invalid option keyword.";
constexpr std::string_view kYesOrNo = "Enter Yes or No.";

class PurgeM final : public Interactive {
public:
    std::string name() const override { return "-PURGE"; }

    Prompt prompt(const Session&) const override {
        switch (stage_) {
            case Stage::Type: {
                std::vector<std::string> words;
                for (const TypeRow& r : types()) words.emplace_back(r.keyword);
                return Prompt("Enter type of unused objects to purge", Accept{.enter = true}).kw(std::move(words));
            }
            case Stage::Names:
                return Prompt("Enter name(s) to purge", Accept{.number = true, .text = true, .enter = true})
                    .with_default("*");
            case Stage::Verify:
                return Prompt("Verify each name to be purged?", Accept{.enter = true}).kw({"Yes", "No"}).with_default("Y");
            case Stage::Confirm:
                return Prompt(fmt::format("Purge {} \"{}\"?", label_of(kind_), brivok_base::quote::text(pending_.front())), Accept{.enter = true})
                    .kw({"Yes", "No"})
                    .with_default("N");
        }
        return Prompt("", Accept{});
    }

    StepResult input(Session& session, const Input& in) override {
        switch (stage_) {
            case Stage::Type: return on_type(session, in);
            case Stage::Names:
                names_.assign(1, '*');
                if (in.is(Input::Kind::Text) || in.is(Input::Kind::Keyword)) {
                    const std::string_view t = brivok_base::unicode::trim(in.str());
                    if (!t.empty()) names_ = std::string(t);
                }
                stage_ = Stage::Verify;
                return Step::Continue;
            case Stage::Verify:
                if (in.is_keyword("No")) {
                    if (auto done = purge_kind(session, kind_, names_, report_); !done) return std::unexpected(done.error());
                    return finish(session);
                }
                if (in.is(Input::Kind::Enter) || in.is_keyword("Yes")) {
                    queue_.clear();
                    if (kind_ == Kind::All) queue_.assign(all_kinds().begin(), all_kinds().end());
                    else queue_.push_back(kind_);
                    return next_confirm(session);
                }
                return std::unexpected(kit::message(kYesOrNo));
            case Stage::Confirm: return on_confirm(session, in);
        }
        return Step::Continue;
    }

private:
    enum class Stage : std::uint8_t { Type, Names, Verify, Confirm };

    StepResult on_type(Session& session, const Input& in) {
        if (in.is(Input::Kind::Enter)) return Step::Done;
        if (!in.is(Input::Kind::Keyword)) return std::unexpected(kit::message(kInvalidKeyword));
        const auto kind = kind_of(in.str());
        if (!kind) return std::unexpected(kit::message(kInvalidKeyword));
        const bool at_once = kind->second == Kind::ZeroLength || kind->second == Kind::EmptyText ||
                             (kind->second == Kind::Other && in.str() == "Orphaned data");
        if (at_once) {
            if (auto done = purge_kind(session, kind->second, "*", report_); !done) return std::unexpected(done.error());
            return finish(session);
        }
        kind_ = kind->second;
        stage_ = Stage::Names;
        return Step::Continue;
    }

    StepResult on_confirm(Session& session, const Input& in) {
        if (in.is_keyword("Yes")) {
            const std::string name = pending_.front();
            auto gone = purge_one(session, kind_, name);
            if (!gone) return std::unexpected(gone.error());
            pending_.pop_front();
            if (*gone) {
                report_.add(kind_, name);
                session.echo(report_.lines.back());
                report_.lines.pop_back();
            }
        } else if (in.is(Input::Kind::Enter) || in.is_keyword("No")) {
            pending_.pop_front();
        } else {
            return std::unexpected(kit::message(kYesOrNo));
        }
        if (auto d = session.doc(); d && skip_held(**d)) return Step::Continue;
        report_.summary(kind_);
        return next_confirm(session);
    }

    // Drops the blocks that a block kept by an earlier answer, or by anything else that stays,
    // still uses; true while names remain.
    bool skip_held(const brivok_doc::Drawing& d) {
        while (!pending_.empty() && kind_ == Kind::Blocks) {
            const std::vector<std::string> going(pending_.begin(), pending_.end());
            if (users_.deletable(d, going).contains(brivok_base::ascii::lower(pending_.front()))) break;
            pending_.pop_front();
        }
        return !pending_.empty();
    }

    StepResult next_confirm(Session& session) {
        while (!queue_.empty()) {
            const Kind kind = queue_.front();
            queue_.pop_front();
            auto d = session.doc();
            if (!d) return std::unexpected(d.error());
            auto found = matching(**d, kind, names_);
            if (!found) {
                report_.too_large(kind);
                continue;
            }
            kind_ = kind;
            pending_.assign(found->begin(), found->end());
            users_ = kind == Kind::Blocks ? BlockUsers(**d, *found) : BlockUsers();
            if (!skip_held(**d)) {
                report_.summary(kind);
                continue;
            }
            flush(session);
            stage_ = Stage::Confirm;
            return Step::Continue;
        }
        return finish(session);
    }

    void flush(Session& session) {
        for (auto& line : report_.lines) session.echo(std::move(line));
        report_.lines.clear();
    }

    StepResult finish(Session& session) {
        flush(session);
        session.set_selection({});
        return Step::Done;
    }

    Stage stage_ = Stage::Type;
    Kind kind_ = Kind::All;
    std::string names_ = "*";
    std::deque<std::string> pending_;
    std::deque<Kind> queue_;
    BlockUsers users_;
    Report report_;
};

}  // namespace

MachineResult purge_machine(Session&) { return std::make_unique<PurgeM>(); }

}  // namespace brivok_engine::cmd::purge
