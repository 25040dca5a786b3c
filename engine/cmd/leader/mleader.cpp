// MLEADER from JSON: a multileader from its points, text, leader type and block content. Its typed
// face is mleader_machine.cpp.
#include <utility>

#include "base/ascii.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/leader/leader.hpp"
#include "engine/cmd/leader/msg.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::annotate {

namespace {

namespace ent = brivok_doc::entity;
using Type = ent::EntityKind::Type;
namespace lmsg = leader_msg;

// The words are matched in lower case but not trimmed: " spline" is no leader type.
constexpr std::string_view kLeaderTypeWords[] = {"straight", "spline", "none"};
constexpr std::string_view kBlockAttachWords[] = {"center", "insertion"};

constexpr kit::Param kMLeaderParams[] = {
    kit::points("points").required().described("arrow \u2026 landing"),
    kit::text("text"),
    kit::text("leaderType").must_be(lmsg::kLeaderTypeRule),
    kit::text("block"),
    kit::text("blockAttach").must_be(lmsg::kBlockAttachRule),
};

// The position of the text among the words in lower case; none when it is none of them.
std::optional<std::size_t> word_at(std::span<const std::string_view> words, const std::string& text) {
    const std::string w = brivok_base::ascii::lower(text);
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] == w) return i;
    }
    return std::nullopt;
}

// "leaderType", "block" and "blockAttach" (read only with a block); a named block must exist.
std::expected<mleader_content::MLeaderContent, EngineError> content_of(const Session& session, const kit::Params& p) {
    mleader_content::MLeaderContent c;
    auto type = p.opt_text("leaderType");
    if (!type) return std::unexpected(type.error());
    if (*type) {
        const auto i = word_at(kLeaderTypeWords, **type);
        if (!i) return std::unexpected(p.refuse("leaderType"));
        c.leaderType = static_cast<LeaderType>(*i);
    }
    auto block = p.opt_text("block");
    if (!block) return std::unexpected(block.error());
    if (*block) {
        auto attach = p.opt_text("blockAttach");
        if (!attach) return std::unexpected(attach.error());
        if (*attach) {
            const auto i = word_at(kBlockAttachWords, **attach);
            if (!i) return std::unexpected(p.refuse("blockAttach"));
            c.attachCenter = *i == 0;
        }
        auto name = mleader_content::block_name(session, **block);
        if (!name) return std::unexpected(p.bad(name.error().text()));
        c.block = std::move(*name);
    }
    return c;
}

// {"handle"}
std::expected<kit::Answer, EngineError> run_mleader(Session& session, const kit::Params& p) {
    auto points = p.points("points");
    if (!points) return std::unexpected(points.error());
    if (points->size() > kMaxMLeaderPoints) return std::unexpected(p.bad(lmsg::kTooManyPoints));
    auto content = content_of(session, p);
    if (!content) return std::unexpected(content.error());
    const bool none = content->leaderType == LeaderType::None;
    if (!(points->size() >= 2 || (points->size() == 1 && none))) {
        return std::unexpected(p.bad(lmsg::kArrowAndLanding));
    }
    auto text = p.opt_text("text");
    if (!text) return std::unexpected(text.error());
    const auto kind = mleader_kind(session, *points, *text, true);
    if (!kind) return std::unexpected(p.bad(lmsg::kBadPoints));
    auto applied = mleader_content::apply(session, *kind, *content);
    if (!applied) return std::unexpected(applied.error());
    // A multileader with neither a leader line nor content would draw nothing: refuse it as
    // the interactive face does.
    if (const auto* ml = applied->get_if<Type::MLeader>(); ml != nullptr && ml->leaders.empty() && !ml->text &&
                                                             !ml->block) {
        return std::unexpected(kit::message(lmsg::kNothingDrawn));
    }
    auto handle = session.add_entity(std::move(*applied));
    if (!handle) return std::unexpected(handle.error());
    return kit::Answer::added(*handle);
}

}  // namespace

const kit::Register mleader_commands{
    kit::Command("mleader", "Multileader", {.enabled = &has_doc, .undo = true})
        .menu({"Dimension", "Multileader"})
        .aliases({"mld"})
        .params(
            "{points: [[arrow], ..., [landing]] ([location] with leaderType none), text?, leaderType?: "
            "straight|spline|none, block?: name, blockAttach?: center|insertion}")
        .schema(kMLeaderParams)
        .machine(&mleader_machine)
        .run(&run_mleader),
};

}  // namespace brivok_engine::cmd::annotate
