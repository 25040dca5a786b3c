// BATTMAN and the changes to a block's attribute definitions it shares with its
// machine: listing, editing, removing and reordering the definitions, then bringing the
// references in line.
#include <algorithm>
#include <cmath>
#include <memory>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/tables/block.hpp"
#include "doc/tables/layer.hpp"
#include "doc/tables/name.hpp"
#include "engine/cmd/block/attribs/battman.hpp"
#include "engine/cmd/block/attribs/msg.hpp"
#include "engine/cmd/block/block.hpp"
#include "engine/cmd/block/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/tag_list.hpp"
#include "engine/command.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::battman {

namespace ent = brivok_doc::entity;
namespace ascii = brivok_base::ascii;
namespace msg = attribs::msg;
using brivok_doc::tables::Block;
using Type = ent::EntityKind::Type;

namespace {


EngineError message(std::string text) { return kit::message(text); }

// Gives shared ownership of the definition, so a caller can go on reading it after the drawing has
// been given a changed copy under the same name. A session without a drawing and an unknown name
// both come back as errors.
std::expected<std::shared_ptr<const Block>, EngineError> lookup(const Session& session, std::string_view name) {
    auto drawing = session.doc();
    if (!drawing) return std::unexpected(drawing.error());
    auto block = (*drawing)->block(name);
    if (!block) return std::unexpected(message(blocks::msg::not_found(name)));
    return block;
}

// Stores the changed copy in place of the definition it was copied from: among blocks whose
// names differ only in case, the first key that matched could be another block's.
std::expected<void, EngineError> write_back(Session& session, const std::shared_ptr<const Block>& from,
                                            std::shared_ptr<Block> copy) {
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    // Looks for the entry by pointer, not by key. If no entry holds that pointer any more, the
    // copy is stored under its own name after the loop.
    for (auto& [k, b] : (*d)->blocks) {
        if (b == from) {
            b = std::move(copy);
            return {};
        }
    }
    (*d)->blocks[copy->name] = std::move(copy);
    return {};
}

// Copies the block (sharing its chunks), runs the change on the copy and writes it back; a failed
// change leaves the drawing untouched.
template <class F>
std::expected<void, EngineError> change_block(Session& session, std::string_view name, F&& change) {
    auto found = lookup(session, name);
    if (!found) return std::unexpected(found.error());
    // Refusals come before the copy is made, so a block whose attributes may not be changed costs
    // nothing and the callback never sees it.
    if (auto refused = blocks::attributes_refusal(**found)) {
        return std::unexpected(message(*refused));
    }
    auto copy = std::make_shared<Block>(**found);
    // The callback works on the private copy and may stop halfway with an error. The mutable
    // drawing is asked for later, in write_back, once the change has succeeded.
    if (auto changed = change(*copy); !changed) return std::unexpected(changed.error());
    return write_back(session, *found, std::move(copy));
}

// Handles are plain copies, so the list stays usable while the store is rebuilt, unlike the
// pointers in Def.
std::vector<Handle> def_handles(const Block& block) {
    std::vector<Handle> out;
    for (const auto& e : defs(block)) out.push_back(e.handle);
    return out;
}

bool has_white_space(std::string_view text) {
    // The index has no step of its own here: decoding a character moves it past all of that
    // character's bytes, so white space is judged by whole characters and not by single bytes.
    for (std::size_t i = 0; i < text.size();) {
        if (brivok_base::unicode::is_white_space(brivok_base::utf8::next(text, i))) return true;
    }
    return false;
}

}  // namespace

// The attrib pointer leads into the entity held by the block's store, while handle and layer are
// copies. Collect the list again after modifying, removing or reordering entities instead of
// keeping an old one.
std::vector<Def> defs(const Block& block) {
    std::vector<Def> out;
    for (const auto& e : block.entities) {
        if (const auto* a = e->kind.get_if<Type::AttDef>()) out.push_back(Def{e->handle, a, e->common.layer});
    }
    return out;
}

std::expected<Handle, EngineError> find(const Block& block, std::string_view tag) {
    const std::string_view wanted = brivok_base::unicode::trim(tag);
    for (const auto& d : defs(block)) {
        // Where two definitions share a tag, the earlier one in store order wins. Only ASCII
        // letters are folded, so \"door\" finds \"DOOR\" but an accented letter must match
        // exactly.
        if (ascii::iequals(d.attrib->tag, wanted)) return d.handle;
    }
    return std::unexpected(message(msg::no_tag(block.name, wanted)));
}

// Keys go out in alphabetical order, in each attribute's object and in the outer one. Put a new
// key in its alphabetical place to keep that.
void serialize(brivok_base::json::Sink& sink, const Listing& listing) {
    sink.begin_object();
    sink.key("attributes");
    sink.begin_array();
    for (const auto& d : listing.defs) {
        const double h = d.attrib->text.height;
        sink.begin_object();
        sink.member("constant", d.attrib->constant);
        sink.member("default", std::string_view(d.attrib->text.value));
        sink.key("height");
        // JSON has no notation for infinity or NaN, so such a height is written as null.
        if (std::isfinite(h)) {
            sink.number(h);
        } else {
            sink.null();
        }
        sink.member("invisible", d.attrib->invisible);
        sink.member("layer", std::string_view(d.layer));
        sink.member("prompt", std::string_view(d.attrib->prompt));
        sink.member("tag", std::string_view(d.attrib->tag));
        sink.end_object();
    }
    sink.end_array();
    sink.member("block", std::string_view(listing.block));
    sink.member_uint("references", listing.references);
    sink.end_object();
}

std::expected<Listing, EngineError> listing(const Session& session, std::string_view name) {
    auto block = lookup(session, name);
    if (!block) return std::unexpected(block.error());
    Listing out;
    // Takes the stored spelling of the name, which may differ from the one the caller typed, and
    // counts references by it.
    out.block = (*block)->name;
    out.defs = defs(**block);
    // The drawing is dereferenced without a check because lookup has just succeeded through the
    // same session. The definitions in the result point into the block, which must outlive them.
    out.references = attribs::reference_count(**session.doc(), (*block)->name);
    return out;
}

// The new tag, height and layer are checked before the block is copied; what depends on the block
// itself, whether the tag exists and whether the new one is free, is checked inside the change.
// The result is the tag after the edit, which callers hand to apply as the new half of a rename.
std::expected<std::string, EngineError> edit(Session& session, std::string_view name, std::string_view tag,
                                             const Change& change) {
    std::optional<std::string> new_tag;
    if (change.tag) {
        const std::string_view t = brivok_base::unicode::trim(*change.tag);
        // Trimming comes first, so only white space inside the tag is refused: \" door1 \" becomes
        // \"DOOR1\", while \"door 1\" and a blank tag are errors.
        if (t.empty() || has_white_space(t)) return std::unexpected(message(std::string(msg::kTagShape)));
        new_tag = ascii::upper(t);
    }
    // The finiteness test is needed beside the comparison, since infinity is also greater than
    // zero. An absent height skips the check and leaves the property alone.
    if (change.height && !(std::isfinite(*change.height) && *change.height > 0)) {
        return std::unexpected(message(std::string(msg::kHeightPositive)));
    }
    std::optional<std::string> layer;
    if (change.layer) {
        auto drawing = session.doc();
        if (!drawing) return std::unexpected(drawing.error());
        const std::string_view wanted = brivok_base::unicode::trim(*change.layer);
        for (const auto& l : (*drawing)->layers) {
            if (ascii::iequals(l.name, wanted)) {
                // The definition gets the spelling from the layer table, not the one typed, so it
                // names the layer exactly as the table does.
                layer = l.name;
                break;
            }
        }
        if (!layer) return std::unexpected(message(msg::layer_not_found(wanted)));
        // An xref's layer is left out of the saved file: the definition would name a layer it lacks.
        if (auto why = brivok_engine::msg::xref_refusal("layer", *layer)) return std::unexpected(message(*why));
    }
    std::string result;
    auto changed = change_block(session, name, [&](Block& block) -> std::expected<void, EngineError> {
        auto h = find(block, tag);
        if (!h) return std::unexpected(h.error());
        for (const auto& d : defs(block)) {
            // The definition being edited is left out of the comparison, so it can be given its
            // own tag again. With tags A and B, renaming A to \"a\" passes as \"A\", but renaming
            // it to \"b\" is refused because B is taken.
            if (new_tag && d.handle != *h && ascii::iequals(d.attrib->tag, *new_tag)) {
                return std::unexpected(message(msg::tag_taken(block.name, *new_tag)));
            }
        }
        block.entities.modify(*h, [&](ent::Entity& e) {
            if (layer) e.common.layer = *layer;
            // Not null: the handle came from find, which looks only among attribute definitions.
            auto* a = e.kind.get_if<Type::AttDef>();
            if (new_tag) a->tag = *new_tag;
            // Prompt and default text are stored as given, without trimming, and an empty string
            // replaces the old text. Only an absent member leaves it.
            if (change.prompt) a->prompt = *change.prompt;
            if (change.value) a->text.value = *change.value;
            if (change.invisible) a->invisible = *change.invisible;
            if (change.constant) a->constant = *change.constant;
            if (change.height) a->text.height = *change.height;
            // Set even when the tag was not edited, so the caller always gets the definition's
            // present tag on success.
            result = a->tag;
        });
        return {};
    });
    if (!changed) return std::unexpected(changed.error());
    return result;
}

// Takes out the definition alone. The references are not touched until the caller runs apply.
std::expected<void, EngineError> remove(Session& session, std::string_view name, std::string_view tag) {
    return change_block(session, name, [&](Block& block) -> std::expected<void, EngineError> {
        auto h = find(block, tag);
        if (!h) return std::unexpected(h.error());
        block.entities.remove(*h);
        return {};
    });
}

std::expected<void, EngineError> shift(Session& session, std::string_view name, std::string_view tag, int step) {
    return change_block(session, name, [&](Block& block) -> std::expected<void, EngineError> {
        auto h = find(block, tag);
        if (!h) return std::unexpected(h.error());
        auto order = def_handles(block);
        // The handle is sure to be in the list, as find and def_handles both walk the same
        // definitions. The index is signed so that one step up from the first gives -1, which the
        // range test below can reject.
        const auto i = static_cast<std::ptrdiff_t>(std::find(order.begin(), order.end(), *h) - order.begin());
        const std::ptrdiff_t j = i + step;
        // Moving the first up or the last down is no error; nothing moves.
        if (j >= 0 && j < static_cast<std::ptrdiff_t>(order.size())) {
            // Exchanges two places. With A, B, C, moving C by -1 gives i = 2 and j = 1, hence A,
            // C, B.
            std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(j)]);
            reorder(block, order);
        }
        return {};
    });
}

std::expected<void, EngineError> set_order(Session& session, std::string_view name,
                                           const std::vector<std::string>& tags) {
    return change_block(session, name, [&](Block& block) -> std::expected<void, EngineError> {
        const std::size_t n = defs(block).size();
        std::vector<Handle> order;
        for (const auto& tag : tags) {
            auto h = find(block, tag);
            if (!h) return std::unexpected(h.error());
            // Compares handles and not the typed words, so \"a\" and \" A \" count as the same
            // definition listed twice.
            if (std::find(order.begin(), order.end(), *h) != order.end()) {
                return std::unexpected(message(msg::listed_twice(tag)));
            }
            order.push_back(*h);
        }
        // The handles collected are distinct and all belong to this block, so an equal count means
        // every definition is named once. For A, B, C the list \"c, a\" is refused with 2 against
        // 3, and \"c, a, b\" gives C, A, B.
        if (order.size() != n) return std::unexpected(message(msg::order_count(n)));
        reorder(block, order);
        return {};
    });
}

// The order must hold the handle of each definition in the block exactly once, which shift and
// set_order make sure of before calling. With entities line, A, circle, B and the order B, A, the
// result is line, B, circle, A.
void reorder(Block& block, const std::vector<Handle>& order) {
    // A separate store is filled because the old one is still being walked and searched by handle;
    // it replaces the old one after the loop.
    brivok_doc::store::EntityStore rebuilt;
    std::size_t next = 0;
    for (const auto& e : block.entities) {
        // Definitions trade places only among the positions definitions hold.
        const bool def = e->kind.get_if<Type::AttDef>() != nullptr;
        auto taken = def && next < order.size() ? block.entities.get(order[next++]) : e;
        ent::Entity copy = *taken;
        (void)rebuilt.push(std::move(copy));
    }
    block.entities = std::move(rebuilt);
}

std::expected<std::size_t, EngineError> apply(Session& session, std::string_view name,
                                              const std::optional<std::pair<std::string, std::string>>& rename) {
    // A change of ASCII case alone needs no renaming: \"door\" to \"DOOR\" goes straight to sync,
    // \"door\" to \"GATE\" renames first. The rename has to come before sync, so that sync meets
    // references which already carry the definition's new tag.
    if (rename && !ascii::iequals(rename->first, rename->second)) {
        auto renamed = attribs::rename_tag(session, name, rename->first, rename->second);
        if (!renamed) return std::unexpected(renamed.error());
    }
    auto synced = attribs::sync(session, name);
    if (!synced) return std::unexpected(synced.error());
    return synced->second;
}

// Declared outside the unnamed namespace so that it has external linkage and binds to the
// definition in battman_machine.cpp.
MachineResult battman_machine(Session& session);

namespace {

// run_battman fetches values by these same names, so a name changed here must be changed there and
// in the usage text as well. The order is taken as a raw value, and opt_tag_list checks its shape.
constexpr kit::Param kBattmanParams[] = {
    kit::text("name").required().bare_refusal(),
    kit::text("action"),
    kit::text("tag"),
    kit::text("newTag"),
    kit::text("prompt"),
    kit::text("default"),
    kit::boolean("invisible"),
    kit::boolean("constant"),
    kit::number("height").refused_as(msg::kHeightNumber),
    kit::text("layer"),
    kit::value("order"),
    kit::boolean("sync"),
};

// The answer: the listing, then the count of references brought in line.
std::expected<kit::Answer, EngineError> answer_of(const Session& session, std::string_view name,
                                                  std::optional<std::size_t> synced) {
    // The listing is written while it is alive: it points into the block it lists.
    auto block = lookup(session, name);
    if (!block) return std::unexpected(block.error());
    auto listed = listing(session, name);
    if (!listed) return std::unexpected(listed.error());
    kit::Answer a = kit::Answer::whole(*listed);
    // The count appears only when a synchronisation ran, so a missing \"synced\" differs from a
    // count of zero.
    if (synced) a.set("synced", *synced);
    return a;
}

// Settles the block and the action, makes at most one change, brings the references in line unless
// told not to, and answers with a listing read afresh from the drawing.
std::expected<kit::Answer, EngineError> run_battman(Session& session, const kit::Params& p) {
    const auto given = p.text("name");
    if (!given) return std::unexpected(given.error());
    auto block = lookup(session, *given);
    if (!block) return std::unexpected(block.error());
    // Copied as a string in the stored spelling, since the steps below look the block up again by
    // name after its definition has been replaced.
    const std::string name = (*block)->name;
    const auto action_given = p.opt_text("action");
    if (!action_given) return std::unexpected(action_given.error());
    const std::string action = ascii::lower(action_given->value_or("list"));
    // Returns before the sync parameter is read, so listing never changes a reference.
    if (action == "list") return answer_of(session, name, std::nullopt);

    // Asked for only by the actions that work on one definition; \"order\" and \"sync\" run
    // without a tag.
    auto tag = [&]() -> std::expected<std::string, EngineError> {
        auto t = p.opt_text("tag");
        if (!t) return std::unexpected(t.error());
        if (*t) return **t;
        return std::unexpected(p.bad(msg::tag_required_for(action)));
    };
    std::optional<std::pair<std::string, std::string>> rename;
    // Starts out as success. Editing reports its own errors and \"sync\" makes no change, so both
    // pass the check below with this initial value.
    std::expected<void, EngineError> done;
    if (action == "up" || action == "down") {
        auto t = tag();
        if (!t) return std::unexpected(t.error());
        done = shift(session, name, *t, action == "up" ? -1 : 1);
    } else if (action == "remove") {
        auto t = tag();
        if (!t) return std::unexpected(t.error());
        done = remove(session, name, *t);
    } else if (action == "edit") {
        Change change;
        auto height = p.opt_number("height");
        if (!height) return std::unexpected(height.error());
        change.height = *height;
        // Pairs each parameter name with the member it fills; \"default\" goes to value. A
        // parameter left out gives an empty optional, which edit takes as no change.
        for (auto [key, into] : {std::pair{"newTag", &change.tag}, std::pair{"prompt", &change.prompt},
                                 std::pair{"default", &change.value}, std::pair{"layer", &change.layer}}) {
            auto v = p.opt_text(key);
            if (!v) return std::unexpected(v.error());
            *into = std::move(*v);
        }
        auto invisible = p.opt_boolean("invisible");
        if (!invisible) return std::unexpected(invisible.error());
        change.invisible = *invisible;
        auto constant = p.opt_boolean("constant");
        if (!constant) return std::unexpected(constant.error());
        change.constant = *constant;
        auto t = tag();
        if (!t) return std::unexpected(t.error());
        auto edited = edit(session, name, *t, change);
        if (!edited) return std::unexpected(edited.error());
        // The old half is the tag as typed, trimmed as find trims it; the new half is the tag now
        // stored. When the tag was not edited they differ at most in ASCII case, and apply skips
        // the rename.
        rename = std::pair{std::string(brivok_base::unicode::trim(*t)), *edited};
    } else if (action == "order") {
        auto order = kit::opt_tag_list(p, "order", msg::kOrderRequired, msg::kOrderStrings);
        if (!order) return std::unexpected(order.error());
        if (!*order) return std::unexpected(p.bad(msg::kOrderRequired));
        done = set_order(session, name, **order);
    } else if (action != "sync") {
        return std::unexpected(p.bad(msg::unknown_action(action)));
    }
    if (!done) return std::unexpected(done.error());

    std::optional<std::size_t> synced;
    auto sync = p.opt_boolean("sync");
    if (!sync) return std::unexpected(sync.error());
    // The action \"sync\" runs even when the sync parameter is false. For the other actions the
    // parameter decides, and leaving it out means true.
    if (action == "sync" || sync->value_or(true)) {
        auto n = apply(session, name, rename);
        if (!n) return std::unexpected(n.error());
        synced = *n;
    }
    return answer_of(session, name, synced);
}

}  // namespace

// Registers two ways into the same operations: the machine asks for them step by step, while run
// takes them as parameters checked against the schema. Both end in edit, remove, shift and apply.
const kit::Register battman_commands{
    kit::Command("battman", "Block Attribute Manager...", {.enabled = &has_doc, .undo = true})
        .menu({"Modify", "Object", "Attribute", "Block Attribute Manager..."})
        .params(
            "{name, action?: \"list\" (default) | \"edit\" | \"remove\" | \"up\" | \"down\" | \"order\" | \"sync\", "
            "tag? (the definition to edit, remove or move; any case), newTag?, prompt?, default?, invisible?, "
            "constant?, height?, layer?, order?: [every tag, in the new order], sync?: bool (default true: existing "
            "references follow, as with ATTSYNC)} \u2192 {block, attributes: [{tag, prompt, default, invisible, "
            "constant, height, layer}], references, synced?}")
        .machine(&battman_machine)
        .schema(kBattmanParams)
        .run(&run_battman),
};

}  // namespace brivok_engine::cmd::battman
