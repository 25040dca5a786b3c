// The block commands and the rules they share: the block name rule, the self-reference test,
// reference placement with attributes (the one routine that places block references), and the
// interactive machines of BLOCK, INSERT and ATTDEF.
#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/entity/text_mirror.hpp"
#include "engine/cmd/kit/block_refs.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/interactive.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_doc::tables {
struct Block;
}
namespace brivok_doc::entity {
struct Insert;
struct Attrib;
}
namespace brivok_geom {
struct Mat3;
}
namespace brivok_engine::cmd::kit {
class Answer;
}

namespace brivok_engine::cmd::blocks {

// ---- rules ----
// A distance text that is not zero, else "Requires a non-zero number.".
std::expected<double, EngineError> nonzero(std::string_view text);
// Coordinates, scale factors and heights a drawing can hold: finite and at most 1e12 in size.
bool within_reach(double v);
bool within_reach(Vec2 p);
// The X and Y factors of a "scale" parameter (engine/cmd/kit/block_refs.hpp).
using kit::scale_factors;
// The names of the definitions that are not anonymous, in key order.
std::vector<std::string> block_names(const brivok_doc::Drawing& drawing);
// Why the block of that name may not be given new contents (an attached external reference,
// whose attachment a local definition would end); none when it may, or when there is none.
std::optional<std::string> redefine_refusal(const brivok_doc::Drawing& drawing, std::string_view name);
// Why the attribute definitions of the block, and the references that follow them, may not be
// changed (an external reference's own block or one of its blocks: the saved file leaves them out
// and the next load reads them again); none when they may.
std::optional<std::string> attributes_refusal(const brivok_doc::tables::Block& block);

// ---- placement ----
// The name rule, the self-reference test and the placement are the kit's, shared with the
// families that place or follow references.
using kit::attribute_of;
using kit::reference_lift;
using kit::insert;
using kit::insert_entity;
using kit::insert_with;
using kit::references_block;
using kit::valid_block_name;

// ---- definition ----
// Keep modes of BLOCK: what becomes of the source objects.
enum class Keep : std::uint8_t { Convert, Retain, Delete };
// "convert", "retain" or "delete" in any letter case; none for anything else.
std::optional<Keep> parse_keep(std::string_view text);
// Defines (or redefines) the block from the objects of the handles; the reference placed in
// convert mode, else none.
std::expected<std::optional<Handle>, EngineError> make_block(Session& session, const std::string& name, Vec2 base,
                                                             std::span<const Handle> handles, Keep keep,
                                                             const std::string& description);
// Stores a new definition under its name. A definition it replaces takes along what the drawing
// kept of it from its file (its record's handle, extension dictionary and other applications'
// data, such as a dynamic block's parameters), which describes objects the new one lacks.
void store_definition(brivok_doc::Drawing& drawing, std::shared_ptr<const brivok_doc::tables::Block> def);
// BLOCK's whole call: `make_block`, then the definition (and the reference placed) made
// annotative when asked. Refusals are named `block`.
std::expected<std::optional<Handle>, EngineError> define_block(Session& session, const std::string& name, Vec2 base,
                                                               std::span<const Handle> handles, Keep keep,
                                                               const std::string& description, bool annotative);
// What BLOCK and -BLOCK answer: the block's name and the reference placed (null for none).
kit::Answer block_answer(const std::string& name, std::optional<Handle> placed);

// ---- attribute definitions ----
// The attribute definition ATTDEF makes: tag in upper case, TEXTSTYLE (else "Standard").
brivok_doc::entity::EntityKind attdef_kind(const Session& session, std::string_view tag, std::string prompt,
                                           std::string value, Vec2 at, double height, bool invisible);
// TEXTSIZE as a number, else 0.2.
double default_attdef_height(const Session& session);

// ---- machines ----
class BlockM final : public Interactive {
public:
    explicit BlockM(bool dash) : dash_(dash) {}
    std::string name() const override { return "BLOCK"; }
    Prompt prompt(const Session& session) const override;
    StepResult input(Session& session, const Input& in) override;

private:
    StepResult finish(Session& session, const std::vector<Handle>& handles);

    std::optional<Vec2> base_;
    kit::SelectPhase selection_;
    std::optional<std::string> pending_;
    std::optional<std::string> name_;
    bool dash_ = false;
    bool annotative_ = false;  // chosen at the base point, as the JSON form's `annotative`
};

class AttdefM final : public Interactive {
public:
    std::string name() const override { return "ATTDEF"; }
    Prompt prompt(const Session& session) const override;
    StepResult input(Session& session, const Input& in) override;

private:
    std::optional<std::string> tag_;
    std::optional<std::string> prompt_;
    std::optional<std::string> default_;
};

// A request to define a block from a drawing file.
struct FileRef {
    std::string name;
    std::string path;
    bool redefine_without_asking = false;
};

class InsertM final : public Interactive {
public:
    enum class State : std::uint8_t {
        Name, Redefine, Point, Base, UniformScale, PresetRotation, XScale, Corner, YScale, Rotation, Attribute,
    };
    InsertM() = default;
    // At the insertion-point question with `block` chosen and no attribute questions.
    static std::unique_ptr<InsertM> at_point(std::string block);

    std::string name() const override { return "INSERT"; }
    Prompt prompt(const Session& session) const override;
    StepResult input(Session& session, const Input& in) override;
    void preview(const Session& session, Vec2 cursor,
                 std::vector<brivok_doc::entity::EntityKind>& out) const override;

    State state() const { return state_; }

private:
    struct Question {
        std::string tag;
        std::string prompt;
        std::string fallback;
    };
    StepResult choose(Session& session, const std::string& name);
    StepResult choose_file(Session& session, const FileRef& ref);
    StepResult advance(Session& session);

    std::optional<Vec2> at_;
    std::optional<Vec2> base_;
    std::optional<double> x_factor_;
    std::optional<std::pair<double, double>> scale_;
    std::optional<double> rotation_;
    std::vector<Question> queue_;
    std::vector<std::string> answers_;  // by queue position
    std::optional<std::string> block_;
    std::optional<FileRef> pending_file_;
    bool exploded_ = false;
    State state_ = State::Name;
};

// ---- insertion from a drawing file ----
namespace insert_file {
// The file name and the file name without folder and extension (engine/cmd/kit/block_refs.hpp).
using kit::insert_file::file_name;
using kit::insert_file::is_separator;
using kit::insert_file::stem;
// A typed answer that names a file: NAME=FILE, or a path (a separator or a .dwg/.dxf ending)
// that is not the name of an existing block.
std::optional<FileRef> file_ref(const Session& session, std::string_view answer);
// Whether INSERT asks before redefining the block from the file.
bool ask_redefine(const FileRef& ref, const Session& session);
// Defines or redefines the block from the file's model space; gives the stored name.
std::expected<std::string, EngineError> define(const FileRef& ref, Session& session);
// Replaces the reference by its pieces; gives their handles.
std::expected<std::vector<Handle>, EngineError> explode_insert(Session& session, Handle handle);
// Why a reference of the named block would not come apart (an external reference stays whole),
// said before one is placed; none when it would.
std::optional<std::string> explode_refusal(const brivok_doc::Drawing& drawing, std::string_view name);
}  // namespace insert_file

}  // namespace brivok_engine::cmd::blocks

namespace brivok_engine::cmd::attedit {
// The value for a tag (engine/cmd/kit/block_refs.hpp).
using kit::value_for;
// The result with "unknownTags" added: the members of `tags` the reference lacks.
Json with_unknown_tags(const Session& session, Handle handle, const Json& tags, Json result);
// Whether an attribute value holds a line break, which only a DXF file keeps.
bool has_line_break(std::string_view value);
// Echoes the note on what becomes of an attribute value's line breaks, and gives it.
std::string_view say_line_breaks(Session& session);
// The result with that note as its "message" (echoed) when a value of `tags` that one of the
// reference's attributes takes holds a line break.
Json with_line_break_note(Session& session, Handle handle, const Json& tags, Json result);
}  // namespace brivok_engine::cmd::attedit
