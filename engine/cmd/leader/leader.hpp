// Leaders and multileaders: LEADER (a dimension-styled path with an arrowhead and an optional
// text at its end) and MLEADER (a leader ending in a landing that carries text or a block, laid
// out from the current multileader style). Both faces of MLEADER build the entity the same two
// ways: `mleader_kind` lays out leader, landing and text; `mleader_content::apply` then applies
// the leader type and puts a block in place of the text when asked. LEADER's command is leader.cpp,
// MLEADER's mleader.cpp with its typed face in mleader_machine.cpp.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/command.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "geom/vec.hpp"

namespace brivok_engine::cmd::annotate {

enum class LeaderType : std::uint8_t { Straight, Spline, None };
// What the first picked point of the machine means.
enum class LeaderOrder : std::uint8_t { ArrowheadFirst, LandingFirst, ContentFirst };

// The MLEADER choices kept for the whole session (not tied to a document): the next run starts
// with what the last one chose.
struct MLeaderSettings {
    std::string blockName;
    double firstAngle = 0.0;   // radians; 0: no constraint
    double secondAngle = 0.0;
    int maxPoints = 2;
    LeaderOrder order = LeaderOrder::ArrowheadFirst;
    LeaderType leaderType = LeaderType::Straight;
    bool useLanding = true;
    bool hasContent = true;
    bool blockContent = false;
    bool attachCenter = true;

    friend bool operator==(const MLeaderSettings&, const MLeaderSettings&) = default;
};

// The most points a multileader is made from: its leader vertices stay within what the file
// readers keep of one multileader (100000), so a saved one reads back whole.
inline constexpr std::size_t kMaxMLeaderPoints = 100'000;

// The session's settings (made with the start values on first use).
MLeaderSettings& mleader_settings(Session& session);

// A multileader laid out from points p0 … p(n−1) (the last is the landing) with the current
// multileader style, the text (line feeds become paragraph breaks; an empty text gives none)
// and the dogleg when `dogleg` is set; nothing is added. None without a point or a document.
std::optional<brivok_doc::entity::EntityKind> mleader_kind(const Session& session,
                                                           const std::vector<brivok_geom::Vec2>& points,
                                                           const std::optional<std::string>& text, bool dogleg);

MachineResult mleader_machine(Session& session);

}  // namespace brivok_engine::cmd::annotate

namespace brivok_engine::cmd::mleader_content {

using annotate::LeaderType;

// The content options of one multileader.
struct MLeaderContent {
    std::optional<std::string> block;  // the block shown instead of the text
    bool attachCenter = true;          // the block's extents centred on the content point
    LeaderType leaderType = LeaderType::Straight;

    friend bool operator==(const MLeaderContent&, const MLeaderContent&) = default;
};

// The block's name as the active drawing stores it (trimmed, exact name first, then ignoring
// ASCII case); an anonymous block counts as missing: "Block \"{}\" not found.".
std::expected<std::string, EngineError> block_name(const Session& session, std::string_view name);
// The leader type and block content applied to a multileader; other kinds pass unchanged.
std::expected<brivok_doc::entity::EntityKind, EngineError> apply(const Session& session,
                                                                 brivok_doc::entity::EntityKind kind,
                                                                 const MLeaderContent& content);

}  // namespace brivok_engine::cmd::mleader_content
