// The texts of LEADER and MLEADER: parameter refusals, prompts, keywords and echoes. Refusals of
// a parameter's shape come from the command kit's reader (engine/cmd/kit/params.hpp).
#pragma once

#include <string>
#include <string_view>

namespace brivok_engine::cmd::annotate::leader_msg {

// ---- parameters ----
inline constexpr std::string_view kLeaderTwoPoints = "need 2+ points";
inline constexpr std::string_view kArrowAndLanding = "need an arrowhead and a landing point";
inline constexpr std::string_view kBadPoints = "bad points";
inline constexpr std::string_view kBadLeader = "bad leader";
inline constexpr std::string_view kTooManyPoints = "a multileader takes at most 100000 `points`";
// The rules of "`leaderType` must be ..." and "`blockAttach` must be ...".
inline constexpr std::string_view kLeaderTypeRule = "\"straight\", \"spline\" or \"none\"";
inline constexpr std::string_view kBlockAttachRule = "\"center\" or \"insertion\"";
// "Block \"{name}\" not found.", the name quoted as given
std::string block_not_found(std::string_view name);
inline constexpr std::string_view kNothingDrawn = "A multileader needs a leader line or content; nothing was drawn.";

// ---- main prompts ----
inline constexpr std::string_view kEnterText = "Enter leader text";
inline constexpr std::string_view kTextLocation = "Specify location of the text";
inline constexpr std::string_view kBlockLocation = "Specify location of the block";
inline constexpr std::string_view kArrowheadLocation = "Specify leader arrowhead location";
inline constexpr std::string_view kLandingLocation = "Specify leader landing location";
inline constexpr std::string_view kNextPoint = "Specify next point";

// ---- main keywords ----
inline constexpr std::string_view kArrowheadFirst = "leader arrowHead first";
inline constexpr std::string_view kLandingFirst = "leader Landing first";
inline constexpr std::string_view kContentFirst = "Content first";
inline constexpr std::string_view kOptions = "Options";

// ---- the options ----
inline constexpr std::string_view kEnterOption = "Enter an option";
inline constexpr std::string_view kOptLeaderType = "Leader type";
inline constexpr std::string_view kOptLanding = "leader lAnding";
inline constexpr std::string_view kOptContentType = "Content type";
inline constexpr std::string_view kOptMaxPoints = "Maxpoints";
inline constexpr std::string_view kOptFirstAngle = "First angle";
inline constexpr std::string_view kOptSecondAngle = "Second angle";
inline constexpr std::string_view kOptExit = "eXit options";

inline constexpr std::string_view kSelectLeaderType = "Select a leader type";
inline constexpr std::string_view kStraight = "Straight";
inline constexpr std::string_view kSpline = "sPline";
inline constexpr std::string_view kNone = "None";

inline constexpr std::string_view kUseLanding = "Use landing";
inline constexpr std::string_view kYes = "Yes";
inline constexpr std::string_view kNo = "No";

inline constexpr std::string_view kSelectContentType = "Select a content type";
inline constexpr std::string_view kBlock = "Block";
inline constexpr std::string_view kMtext = "Mtext";

inline constexpr std::string_view kMaxPoints = "Enter the maximum points for leader line";
inline constexpr std::string_view kFirstAngle = "Enter first angle constraint";
inline constexpr std::string_view kSecondAngle = "Enter second angle constraint";
inline constexpr std::string_view kBlockName = "Enter block name";
inline constexpr std::string_view kBlockAttachment = "Specify block attachment";
inline constexpr std::string_view kCenterExtents = "Center extents";
inline constexpr std::string_view kInsertionPoint = "Insertion point";

// ---- echoes ----
inline constexpr std::string_view kInvalidKeyword = "Invalid option keyword.";
inline constexpr std::string_view kMaxPointsRange = "Requires an integer between 2 and 64.";
inline constexpr std::string_view kNeedBlock = "Requires the name of a block defined in the drawing.";

}  // namespace brivok_engine::cmd::annotate::leader_msg
