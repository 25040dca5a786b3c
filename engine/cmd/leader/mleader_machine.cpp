// MLEADER at the command line: leader points, the text or block content, and an options menu
// whose choices the session keeps for the next run.
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <utility>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/leader/leader.hpp"
#include "engine/cmd/leader/msg.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::annotate {

namespace {

namespace ent = brivok_doc::entity;
namespace lmsg = leader_msg;
using Kind = Input::Kind;

// Runs the multileader command one input at a time: a stage decides which prompt is shown and how
// the next input is read. The main stage gathers points and text; the other stages form an options
// menu, which can be entered only before the first point. Points stay in the order they were
// picked and are turned round only when an entity is built. The preview and the final result share
// that build step, so both follow the same layout. Option changes reach the session's settings at
// once, so they survive a run that is cancelled later.
constexpr int kMinPoints = 2;
// These bounds hold for the typed face only and lie far below kMaxMLeaderPoints. They clamp the
// stored setting and also check a newly typed one.
constexpr int kMaxPoints = 64;

std::string s(std::string_view v) { return std::string(v); }

// The point moved onto the nearest multiple of the angle constraint `a` around q, at the picked
// distance; unchanged without a constraint or when it coincides with q.
Vec2 constrained(Vec2 q, Vec2 p, double a) {
    const Vec2 d = p - q;
    const double r = d.len();
    // The comparisons are negated so that a NaN angle or distance also returns the point as
    // picked. A distance near zero has no direction to snap.
    if (!(a > 1e-9) || !std::isfinite(a) || !(r > 1e-12)) return p;
    constexpr double kTurn = 2 * std::numbers::pi;
    double theta = std::fmod(std::atan2(d.y, d.x), kTurn);
    // atan2 gives -pi to pi, and this brings it into 0 up to a full turn. Adding a turn to a tiny
    // negative angle can round to exactly one turn, which the next line puts back to 0.
    if (theta < 0) theta += kTurn;
    if (!std::isfinite(theta) || theta >= kTurn) theta = 0.0;
    // For q (0,0), p (3,4) and a constraint of 45 degrees: r is 5, theta about 53.1 degrees, theta
    // / a about 1.18, which rounds to 1. The result lies at 45 degrees and distance 5, about
    // (3.54, 3.54).
    const double snapped = std::round(theta / a) * a;
    return q + Vec2::from_angle(snapped) * r;
}

// One run of the command, from the first prompt to Done or Cancel. It works on copies of the
// settings, so a change takes effect for later runs only through store().
class MLeaderM final : public Interactive {
public:
    // Block content is dropped when the remembered block is missing from the active drawing, but
    // its name is kept. A stored point limit outside 2 to 64 is pulled to the nearer bound.
    explicit MLeaderM(const MLeaderSettings& set, bool block_exists)
        : blockName_(set.blockName),
          maxPoints_(std::clamp(set.maxPoints, kMinPoints, kMaxPoints)),
          firstAngle_(set.firstAngle),
          secondAngle_(set.secondAngle),
          useLanding_(set.useLanding),
          hasContent_(set.hasContent),
          blockContent_(set.blockContent && block_exists),
          attachCenter_(set.attachCenter),
          order_(set.order),
          leaderType_(set.leaderType) {}

    std::string name() const override { return "MLEADER"; }

    Prompt prompt(const Session&) const override {
        switch (step_) {
            case Stage::Main: return main_prompt();
            case Stage::Options:
                return keywords(lmsg::kEnterOption,
                                {lmsg::kOptLeaderType, lmsg::kOptLanding, lmsg::kOptContentType, lmsg::kOptMaxPoints,
                                 lmsg::kOptFirstAngle, lmsg::kOptSecondAngle, lmsg::kOptExit},
                                lmsg::kOptExit);
            case Stage::LeaderType:
                return keywords(lmsg::kSelectLeaderType, {lmsg::kStraight, lmsg::kSpline, lmsg::kNone},
                                lmsg::kStraight);
            case Stage::Landing: return keywords(lmsg::kUseLanding, {lmsg::kYes, lmsg::kNo}, lmsg::kYes);
            case Stage::ContentType:
                return keywords(lmsg::kSelectContentType, {lmsg::kBlock, lmsg::kMtext, lmsg::kNone}, lmsg::kMtext);
            case Stage::MaxPoints: return Prompt(s(lmsg::kMaxPoints), Accept{.number = true, .enter = true});
            case Stage::FirstAngle: return Prompt(s(lmsg::kFirstAngle), Accept{.number = true, .enter = true});
            case Stage::SecondAngle: return Prompt(s(lmsg::kSecondAngle), Accept{.number = true, .enter = true});
            // A block's name may hold spaces: the typed line is one name.
            case Stage::BlockName:
                return Prompt(s(lmsg::kBlockName), Accept{.text = true, .enter = true}).whole_line();
            case Stage::BlockAttach:
                return keywords(lmsg::kBlockAttachment, {lmsg::kCenterExtents, lmsg::kInsertionPoint},
                                lmsg::kCenterExtents);
        }
        return {};
    }

    // Option stages store after every input, even a refused one, which just writes the same values
    // again. The main stage stores for itself, and only when the order changes.
    StepResult input(Session& session, const Input& in) override {
        if (step_ == Stage::Main) return main_input(session, in);
        option_input(session, in);
        store(session);
        return Step::Continue;
    }

    void preview(const Session& session, Vec2 cursor, std::vector<ent::EntityKind>& out) const override {
        // Nothing is shown while text is awaited, since the cursor is not choosing a point then. A
        // leader type of None never gets past this line, because its first point already completes
        // the run.
        if (step_ != Stage::Main || complete_ || text_due() || points_.empty()) return;
        auto points = points_;
        // The cursor is snapped exactly as a click there would be, so the preview shows the point
        // that would be stored. A failed build simply shows nothing.
        points.push_back(snap(points, cursor));
        auto made = build(session, std::move(points));
        if (made) out.push_back(std::move(*made));
    }

private:
    // Only Main collects points. The option stages lead back to Options, and Options leads back to
    // Main; BlockName is reached from ContentType and goes on to BlockAttach.
    enum class Stage : std::uint8_t {
        Main,
        Options,
        LeaderType,
        Landing,
        ContentType,
        MaxPoints,
        FirstAngle,
        SecondAngle,
        BlockName,
        BlockAttach,
    };

    static Prompt keywords(std::string_view text, std::initializer_list<std::string_view> list,
                           std::string_view fallback) {
        std::vector<std::string> kws;
        for (const auto k : list) kws.emplace_back(k);
        return Prompt(s(text), Accept{.enter = true}).kw(std::move(kws)).with_default(s(fallback));
    }

    bool block_content() const { return hasContent_ && blockContent_; }

    bool text_due() const {
        // A text_ that holds a value, even an empty one, means the question has been answered, so
        // it is asked once per run.
        if (!hasContent_ || blockContent_ || text_) return false;
        // Content first asks for the text right after the first point and then goes on with
        // points; the other orders ask after the last one. With None the first point completes the
        // run, so the first condition covers it.
        return complete_ ||
               (order_ == LeaderOrder::ContentFirst && points_.size() == 1 && leaderType_ != LeaderType::None);
    }

    Prompt main_prompt() const {
        if (text_due()) return Prompt(s(lmsg::kEnterText), Accept{.text = true, .enter = true}).whole_line();
        const Accept pick{.point = true, .enter = true};
        if (points_.empty()) {
            if (leaderType_ == LeaderType::None) {
                return Prompt(s(block_content() ? lmsg::kBlockLocation : lmsg::kTextLocation), pick)
                    .kw({s(lmsg::kOptions)})
                    .with_default(s(lmsg::kOptions));
            }
            switch (order_) {
                case LeaderOrder::ArrowheadFirst:
                    return Prompt(s(lmsg::kArrowheadLocation), pick)
                        .kw({s(lmsg::kLandingFirst), s(lmsg::kContentFirst), s(lmsg::kOptions)})
                        .with_default(s(lmsg::kOptions));
                case LeaderOrder::LandingFirst:
                    return Prompt(s(lmsg::kLandingLocation), pick)
                        .kw({s(lmsg::kArrowheadFirst), s(lmsg::kContentFirst), s(lmsg::kOptions)})
                        .with_default(s(lmsg::kOptions));
                case LeaderOrder::ContentFirst:
                    return Prompt(s(lmsg::kTextLocation), pick)
                        .kw({s(lmsg::kArrowheadFirst), s(lmsg::kLandingFirst), s(lmsg::kOptions)})
                        .with_default(s(lmsg::kOptions));
            }
        }
        std::string_view text = lmsg::kNextPoint;
        // True when the coming point will be the last. With a limit of 2 that is the second point,
        // with a limit of 4 the fourth; its prompt then names the end still open.
        if (points_.size() + 1 >= static_cast<std::size_t>(maxPoints_)) {
            text = order_ == LeaderOrder::ArrowheadFirst ? lmsg::kLandingLocation : lmsg::kArrowheadLocation;
        }
        Prompt p(s(text), pick);
        // points_ cannot be empty here: each branch for an empty list has returned above.
        p.base = points_.back();
        return p;
    }

    // The second and third points follow the first and second angle constraints.
    Vec2 snap(const std::vector<Vec2>& before, Vec2 p) const {
        // Counted in picking order, before any reversal. When the landing is picked first, the
        // first angle therefore shapes the segment at the landing, not the one at the arrowhead.
        if (before.size() == 1) return constrained(before.back(), p, firstAngle_);
        if (before.size() == 2) return constrained(before.back(), p, secondAngle_);
        return p;
    }

    // The multileader from these points: picked in order, the landing last once reversed.
    std::expected<ent::EntityKind, EngineError> build(const Session& session, std::vector<Vec2> points) const {
        // mleader_kind wants the arrowhead first and the landing last. Picks of landing, bend,
        // arrow become arrow, bend, landing. This works on a copy, so points_ keeps its order for
        // later previews and snaps.
        if (order_ != LeaderOrder::ArrowheadFirst && points.size() >= 2) std::reverse(points.begin(), points.end());
        // A text not yet given is passed as empty, which lays out no text. That is also the case
        // with block content, where the text is never asked for.
        const auto kind = mleader_kind(session, points, text_.value_or(std::string()), useLanding_);
        if (!kind) return std::unexpected(EngineError::message(s(lmsg::kBadLeader)));
        mleader_content::MLeaderContent content;
        if (block_content()) content.block = blockName_;
        content.attachCenter = attachCenter_;
        content.leaderType = leaderType_;
        return mleader_content::apply(session, *kind, content);
    }

    StepResult finish(Session& session) {
        // Having nothing to draw ends the run with a message and Cancel rather than an error, and
        // adds no entity.
        const auto refuse = [&] {
            session.echo(s(lmsg::kNothingDrawn));
            return Step::Cancel;
        };
        // This combination can never draw anything, so it is turned down before any layout work.
        if (leaderType_ == LeaderType::None && !hasContent_) return refuse();
        auto kind = build(session, points_);
        if (!kind) return std::unexpected(kind.error());
        // An empty text with no leader line would draw nothing either.
        if (const auto* ml = kind->get_if<ent::EntityKind::Type::MLeader>();
            ml != nullptr && ml->leaders.empty() && !ml->text && !ml->block) {
            return refuse();
        }
        auto added = session.add_entity(std::move(*kind));
        if (!added) return std::unexpected(added.error());
        return Step::Done;
    }

    // After a point or Enter: finish, unless the text is still to come.
    StepResult after_points(Session& session) {
        // When the text was given early, as with content first, text_due() is already false and
        // the last point finishes the run.
        if (complete_ && !text_due()) return finish(session);
        return Step::Continue;
    }

    StepResult main_input(Session& session, const Input& in) {
        // Tested before the kind of input, because while text is due every input is taken as the
        // answer.
        if (text_due()) {
            // Anything but typed text, such as Enter, counts as an empty text. Storing an empty
            // string instead of leaving text_ unset is what makes text_due() false; otherwise the
            // same question would come back.
            text_ = in.is(Kind::Text) ? in.str() : std::string();
            // Still incomplete when content comes first and just one point is picked: the run goes
            // on to the leader's other points.
            if (complete_) return finish(session);
            return Step::Continue;
        }
        switch (in.kind()) {
            case Kind::Point: {
                // snap sees the list as it was before this point, so its size tells which
                // constraint applies.
                points_.push_back(snap(points_, in.where()));
                // With a limit of 2 the second point completes the run. None needs only a
                // location, so one point is enough whatever the limit.
                if (points_.size() >= static_cast<std::size_t>(maxPoints_) || leaderType_ == LeaderType::None) {
                    complete_ = true;
                }
                return after_points(session);
            }
            case Kind::Keyword:
                // Changing the order after a pick would change which end the existing points stand
                // for, so keywords have no effect from the first point on.
                if (!points_.empty()) return Step::Continue;
                if (in.is_keyword(lmsg::kArrowheadFirst)) {
                    order_ = LeaderOrder::ArrowheadFirst;
                } else if (in.is_keyword(lmsg::kLandingFirst)) {
                    order_ = LeaderOrder::LandingFirst;
                } else if (in.is_keyword(lmsg::kContentFirst)) {
                    order_ = LeaderOrder::ContentFirst;
                } else {
                    // Any keyword other than the three orders opens the options menu.
                    step_ = Stage::Options;
                    return Step::Continue;
                }
                store(session);
                return Step::Continue;
            case Kind::Enter:
                if (points_.empty()) {
                    step_ = Stage::Options;
                    return Step::Continue;
                }
                // One point makes no leader line, so Enter here gives up the run. A single point
                // under None has already completed and does not get this far.
                if (points_.size() == 1) return Step::Cancel;
                // Enter ends the leader before the limit: with a limit of 5, two points and Enter
                // are enough.
                complete_ = true;
                return after_points(session);
            default: return Step::Continue;
        }
    }

    // Refused input leaves step_ as it is, so the same prompt is shown again. Values change only
    // once the input has passed its check.
    void option_input(Session& session, const Input& in) {
        const bool keyword = in.is(Kind::Keyword);
        const bool typed = in.is(Kind::Text);
        const bool enter = in.is(Kind::Enter);
        const auto invalid_keyword = [&] { session.echo(s(lmsg::kInvalidKeyword)); };
        switch (step_) {
            case Stage::Main: return;
            case Stage::Options:
                if (typed) return invalid_keyword();
                if (in.is_keyword(lmsg::kOptMaxPoints)) {
                    step_ = Stage::MaxPoints;
                } else if (in.is_keyword(lmsg::kOptLeaderType)) {
                    step_ = Stage::LeaderType;
                } else if (in.is_keyword(lmsg::kOptFirstAngle)) {
                    step_ = Stage::FirstAngle;
                } else if (in.is_keyword(lmsg::kOptContentType)) {
                    step_ = Stage::ContentType;
                } else if (in.is_keyword(lmsg::kOptSecondAngle)) {
                    step_ = Stage::SecondAngle;
                } else if (in.is_keyword(lmsg::kOptLanding)) {
                    step_ = Stage::Landing;
                } else if (keyword || enter) {
                    step_ = Stage::Main;
                }
                return;
            case Stage::LeaderType:
                if (typed) return invalid_keyword();
                if (keyword) {
                    leaderType_ = in.is_keyword(lmsg::kNone)     ? LeaderType::None
                                  : in.is_keyword(lmsg::kSpline) ? LeaderType::Spline
                                                                 : LeaderType::Straight;
                }
                if (keyword || enter) step_ = Stage::Options;
                return;
            case Stage::Landing:
                if (typed) return invalid_keyword();
                if (keyword) useLanding_ = in.is_keyword(lmsg::kYes);
                if (keyword || enter) step_ = Stage::Options;
                return;
            case Stage::ContentType:
                if (typed) return invalid_keyword();
                if (enter) step_ = Stage::Options;
                if (!keyword) return;
                hasContent_ = !in.is_keyword(lmsg::kNone);
                // Cleared even when Block is chosen, and set again only once a name has been
                // found. A run abandoned at the name prompt thus leaves no block content in the
                // settings.
                blockContent_ = false;
                step_ = in.is_keyword(lmsg::kBlock) ? Stage::BlockName : Stage::Options;
                return;
            case Stage::MaxPoints: {
                if (enter) step_ = Stage::Options;
                if (!typed) return;
                const auto n = brivok_base::ascii::whole_number(brivok_base::ascii::trim(in.str()));
                // The missing value is tested first, then the range on the parsed number, so the
                // narrowing to int below only sees 2 to 64.
                if (!n || *n < std::uint64_t{kMinPoints} || *n > std::uint64_t{kMaxPoints}) {
                    session.echo(s(lmsg::kMaxPointsRange));
                    return;
                }
                maxPoints_ = static_cast<int>(*n);
                step_ = Stage::Options;
                return;
            }
            case Stage::FirstAngle:
            case Stage::SecondAngle: {
                if (enter) step_ = Stage::Options;
                if (!typed) return;
                // Read in the session's angle unit. The result is used as radians by
                // constrained(), so 45 degrees is kept as about 0.785; 0 is accepted and means no
                // constraint.
                const auto a = units::parse_units(in.str(), session.angle_settings().aunits);
                if (!a || !std::isfinite(*a) || *a < 0) {
                    session.echo(s(kit::msg::kValidAngle));
                    return;
                }
                (step_ == Stage::FirstAngle ? firstAngle_ : secondAngle_) = *a;
                // Moved on only now, since the assignment above reads step_ to tell the first
                // angle from the second.
                step_ = Stage::Options;
                return;
            }
            case Stage::BlockName: {
                if (!typed && !enter) return;
                // Enter takes the remembered name, but it is looked up again because it may come
                // from another drawing. A failed lookup stays at this prompt.
                auto found = mleader_content::block_name(session, typed ? in.str() : blockName_);
                if (!found) {
                    session.echo(typed ? found.error().text() : s(lmsg::kNeedBlock));
                    return;
                }
                // The stored spelling replaces the typed one, so later lookups and the insert use
                // the drawing's own name.
                blockName_ = std::move(*found);
                blockContent_ = true;
                step_ = Stage::BlockAttach;
                return;
            }
            case Stage::BlockAttach:
                if (typed) return invalid_keyword();
                if (keyword) attachCenter_ = in.is_keyword(lmsg::kCenterExtents);
                if (keyword || enter) step_ = Stage::Options;
                return;
        }
    }

    // The choices so far become the session's settings for the next run.
    void store(Session& session) const {
        // Every setting is written, changed or not. A setting added to MLeaderSettings must be
        // copied here and in the constructor, or the next run will not see it. Points and text
        // belong to one run and are left out.
        MLeaderSettings& set = mleader_settings(session);
        set.blockName = blockName_;
        set.firstAngle = firstAngle_;
        set.secondAngle = secondAngle_;
        set.maxPoints = maxPoints_;
        set.order = order_;
        set.leaderType = leaderType_;
        set.useLanding = useLanding_;
        set.hasContent = hasContent_;
        set.blockContent = blockContent_;
        set.attachCenter = attachCenter_;
    }

    // Already snapped, in the order picked; the landing comes first unless order_ is
    // ArrowheadFirst.
    std::vector<Vec2> points_;
    std::string blockName_;
    // Unset means not asked yet; an empty string means asked and answered with no text.
    std::optional<std::string> text_;
    int maxPoints_ = kMinPoints;
    double firstAngle_ = 0.0;
    double secondAngle_ = 0.0;
    // Set once no more points are wanted, and never cleared within a run.
    bool complete_ = false;
    bool useLanding_ = true;
    bool hasContent_ = true;
    bool blockContent_ = false;
    bool attachCenter_ = true;
    LeaderOrder order_ = LeaderOrder::ArrowheadFirst;
    LeaderType leaderType_ = LeaderType::Straight;
    Stage step_ = Stage::Main;
};

}  // namespace

MachineResult mleader_machine(Session& session) {
    // A copy, so the constructor reads values that do not depend on the session's own object.
    const MLeaderSettings set = mleader_settings(session);
    bool block_exists = false;
    // The settings outlive a document, so the remembered block may not exist in the active one.
    // Having no document open counts as the block missing, not as an error.
    if (auto doc = session.doc(); doc && !set.blockName.empty()) block_exists = (*doc)->block(set.blockName) != nullptr;
    return std::make_unique<MLeaderM>(set, block_exists);
}

}  // namespace brivok_engine::cmd::annotate
