// DATAEXTRACTION typed: block names, combining, where the data goes, the table's point and the
// file name, then the same extraction as the JSON face (model space and every layout, every tag,
// no title).
#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/json.hpp"
#include "engine/cmd/block/block.hpp"
#include "engine/cmd/block/extract/extract.hpp"
#include "engine/cmd/block/extract/msg.hpp"
#include "engine/cmd/block/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/names.hpp"
#include "engine/command.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::extract {

namespace {

// Names that open a device instead of a file where the drawing may be taken next.
bool device_name(std::string_view stem) {
    // The caller passes the name with its extension already cut. Folding to upper case makes "nul"
    // and "Nul" match as well.
    const std::string s = brivok_base::ascii::upper(stem);
    if (s == "CON" || s == "PRN" || s == "AUX" || s == "NUL") return true;
    // The length is tested before s[3] is read. "lpt1" matches, while "COM0" and "COM10" do not.
    return s.size() == 4 && (s.starts_with("COM") || s.starts_with("LPT")) && s[3] >= '1' && s[3] <= '9';
}

// The drawing's file (else its name) with the extension "csv".
std::string default_file(const Session& session) {
    auto state = session.state();
    if (!state) return "extraction.csv";
    std::string path = (*state)->path.value_or((*state)->name);
    const std::size_t slash = path.find_last_of('/');
    // The name starts after the last slash, and a dot counts only behind that start, so
    // "/plans.v2/site" keeps its folder name whole.
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of('.');
    // A dot that is the first character of the name belongs to the name: for "/plans/.hidden" dot
    // equals start, nothing is cut, and the result is "/plans/.hidden.csv".
    if (dot != std::string::npos && dot > start) path.erase(dot);
    // This is tested after the extension is gone, since "/plans/LPT1.dxf" shows its device name
    // only as the stem "LPT1". It becomes "/plans/_LPT1.csv".
    if (device_name(std::string_view(path).substr(start))) path.insert(start, 1, '_');
    return path + ".csv";
}

// A staged dialogue that only collects answers until finish() runs the extraction. Blocks and
// Combine come first, then Where picks the path: Table goes to Point and finishes there, File goes
// straight to File, and Both passes through Point and then File. prompt() asks the question of the
// current stage, and input() takes its answer and moves the stage on.
class ExtractM final : public Interactive {
public:
    enum class Stage : std::uint8_t { Blocks, Combine, Where, Point, File };

    std::string name() const override { return "DATAEXTRACTION"; }

    Prompt prompt(const Session& session) const override {
        switch (stage_) {
            case Stage::Blocks:
                return Prompt(std::string(msg::kBlocksPrompt), Accept{.text = true, .enter = true}).with_default("*");
            case Stage::Combine:
                return Prompt(std::string(msg::kCombinePrompt), Accept{.enter = true})
                    .kw({"Yes", "No"})
                    .with_default("Yes");
            case Stage::Where:
                return Prompt(std::string(msg::kWherePrompt), Accept{.enter = true})
                    .kw({"Table", "File", "Both"})
                    .with_default("Table");
            // No default is shown here because Enter does not stand for a point: input() cancels
            // the command on it.
            case Stage::Point: return Prompt(std::string(msg::kPointPrompt), Accept{.point = true, .enter = true});
            case Stage::File:
                return Prompt(std::string(msg::kFilePrompt), Accept{.text = true, .enter = true})
                    .with_default(default_file(session))
                    .whole_line();
        }
        return {};
    }

    StepResult input(Session& session, const Input& in) override {
        const bool enter = in.is(Input::Kind::Enter);
        const bool text = in.is(Input::Kind::Text) || in.is(Input::Kind::Keyword);
        switch (stage_) {
            case Stage::Blocks: {
                if (!text && !enter) return Step::Continue;
                const std::string_view typed = brivok_base::unicode::trim(in.str());
                // White space alone counts as no answer, so it selects the pattern "*" just as
                // Enter does.
                options_.blocks = typed.empty() ? "*" : std::string(typed);
                stage_ = Stage::Combine;
                return Step::Continue;
            }
            case Stage::Combine:
                if (in.is_keyword("No")) {
                    options_.combine = false;
                } else if (in.is_keyword("Yes") || enter) {
                    options_.combine = true;
                } else {
                    // The stage is left as it is, so the same question is asked again after the
                    // message.
                    return std::unexpected(kit::message(msg::kInvalidKeyword));
                }
                stage_ = Stage::Where;
                return Step::Continue;
            case Stage::Where:
                if (in.is_keyword("File")) {
                    table_ = false;
                    file_ = true;
                    stage_ = Stage::File;
                } else if (in.is_keyword("Both") || in.is_keyword("Table") || enter) {
                    table_ = true;
                    // Enter and "Table" leave this false, so the point is then the last question.
                    file_ = in.is_keyword("Both");
                    stage_ = Stage::Point;
                } else {
                    return std::unexpected(kit::message(msg::kInvalidKeyword));
                }
                return Step::Continue;
            case Stage::Point:
                if (enter) return Step::Cancel;
                if (!in.is(Input::Kind::Point)) return Step::Continue;
                // A point too far out is refused before it is stored, and the question stays open
                // for another one.
                if (!blocks::within_reach(in.where())) return std::unexpected(kit::message(blocks::msg::kPointOutOfReach));
                // When a file is wanted too, the point has to wait in at_ until the name is known.
                // For a table alone nothing more is needed and the extraction runs at once.
                if (file_) {
                    at_ = in.where();
                    stage_ = Stage::File;
                    return Step::Continue;
                }
                return finish(session, std::nullopt, in.where());
            case Stage::File: {
                if (!text && !enter) return Step::Continue;
                // Double quotes around the path, as one holding a space may be typed, are dropped.
                const std::string_view typed = kit::unquoted(in.str());
                // After the choice "File" the Point stage was never entered, so at_ is still empty
                // here. A blank name takes the same default that the prompt showed.
                return finish(session, typed.empty() ? default_file(session) : std::string(typed), at_);
            }
        }
        return Step::Continue;
    }

private:
    StepResult finish(Session& session, const std::optional<std::string>& file, std::optional<brivok_geom::Vec2> at) {
        // The empty object holds neither handle key, so the current selection does not narrow the
        // typed extraction. The point is passed on only when a table was chosen.
        auto result = extract(session, Json::object(), options_, file, table_ ? at : std::nullopt, std::nullopt);
        if (!result) return std::unexpected(result.error());
        const auto rows = result->find("rows");
        session.echo(msg::extracted(rows != result->end() && rows->is_array() ? rows->size() : 0));
        // The second echo depends on the result naming a file, not on file_, so it reports the
        // path that the extraction answered with.
        if (const auto f = result->find("file"); f != result->end() && f->is_string()) {
            session.echo(msg::written(f->get<std::string>()));
        }
        return Step::Done;
    }

    Options options_;
    std::optional<brivok_geom::Vec2> at_;
    bool table_ = false;
    bool file_ = false;
    Stage stage_ = Stage::Blocks;
};

}  // namespace

MachineResult extract_machine(Session&) { return std::make_unique<ExtractM>(); }

}  // namespace brivok_engine::cmd::extract
