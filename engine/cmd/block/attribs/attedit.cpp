// ATTEDIT: the attribute values of one block reference, by JSON and typed; -ATTEDIT's JSON face
// (find and replace across many references) and the choosing and replacing it shares with its
// machine.
#include <algorithm>
#include <unordered_set>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/entity/insert.hpp"
#include "doc/error.hpp"
#include "doc/json.hpp"
#include "engine/cmd/block/attribs/attribs.hpp"
#include "engine/cmd/block/attribs/msg.hpp"
#include "engine/cmd/block/block.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/json_answer.hpp"
#include "engine/cmd/kit/json_values.hpp"
#include "engine/cmd/kit/locks.hpp"
#include "engine/command.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::attedit {

namespace ent = brivok_doc::entity;
namespace msg = attribs::msg;
using Type = ent::EntityKind::Type;

namespace {

// The longest value a replacement may make, in bytes.
constexpr std::size_t kMaxValue = 65536;

// Edits the attribute values of block references in three ways: a map of values for one reference,
// questions about one reference, and find and replace over many. For the last, matching() turns
// handles and patterns into pairs of handle and index, and replace_all() builds each new text with
// replaced() and writes it with set_value(). The typed route also writes through set_value(), once
// its last question is answered, while the map route writes all its values in one modify_entity
// call. Matches hold positions, not pointers, so each is looked up again before it is written.
EngineError no_entity(Handle h) { return EngineError::from(brivok_doc::DocError::no_entity(h)); }

}  // namespace

// The block, tag and value patterns must all match. Handles that are not block references are
// passed over without an error, and locks are not looked at here: set_value() refuses those at the
// write.
std::expected<std::vector<Match>, EngineError> matching(const Session& session, const std::vector<Handle>& handles,
                                                        const Patterns& patterns, bool include_invisible) {
    auto drawing = session.doc();
    if (!drawing) return std::unexpected(drawing.error());
    const bool invisible = include_invisible || attribs::current_attmode(session) == 2;
    // The second argument lets a lone backslash stand for the empty text, so the value pattern "\"
    // selects attributes with no value. The lists are built once, outside the loop, and reused for
    // each reference.
    const attribs::NameList block(patterns.block, true);
    const attribs::NameList tag(patterns.tag, true);
    const attribs::NameList value(patterns.value, true);
    std::vector<Match> out;
    // A handle given twice would replace twice in the same attribute.
    for (Handle h : unique_handles(handles)) {
        const auto* ins = attribs::find_insert(**drawing, h);
        if (ins == nullptr || !block.matches(ins->block)) continue;
        for (std::size_t i = 0; i < ins->attribs.size(); ++i) {
            const auto& a = ins->attribs[i];
            // Constant attributes stay out even with include_invisible; that flag only lets
            // invisible ones in.
            if (a.constant || (a.invisible && !invisible)) continue;
            if (tag.matches(a.tag) && value.matches(a.text.value)) out.push_back(Match{h, i});
        }
    }
    return out;
}

// Works in two passes, counting first and building second. With value "aaa", find "aa" and
// replacement "b", one occurrence is counted, one byte is kept and the result is "ba".
std::optional<std::string> replaced(std::string_view value, std::string_view find, std::string_view replacement) {
    if (find.empty()) return std::nullopt;
    std::size_t n = 0;
    // The search goes on after the end of each occurrence, so overlapping ones are not counted.
    // The building loop below has to step the same way, or the reserved length would not fit the
    // result.
    for (std::size_t at = value.find(find); at != value.npos; at = value.find(find, at + find.size())) ++n;
    if (n == 0) return std::nullopt;
    // The length is known before anything is built, so an oversized result is never made.
    const std::size_t kept = value.size() - n * find.size();  // n * find.size() <= value.size()
    // Dividing keeps n * replacement.size() from overflowing, and the empty test in front keeps
    // the divisor from being zero. With a 100-byte replacement the quotient is 655, so 656
    // occurrences are refused here.
    if (!replacement.empty() && n > kMaxValue / replacement.size()) return std::nullopt;
    // The kept bytes count towards the limit too: 655 occurrences of 100 bytes make 65500, which
    // passes the line above, but with 40 kept bytes the total of 65540 is refused.
    if (kept + n * replacement.size() > kMaxValue) return std::nullopt;
    std::string out;
    out.reserve(kept + n * replacement.size());
    std::size_t from = 0;
    for (std::size_t at = value.find(find); at != value.npos; at = value.find(find, from)) {
        out.append(value.substr(from, at - from));
        out.append(replacement);
        from = at + find.size();
    }
    // The rest after the last occurrence; this may be empty.
    out.append(value.substr(from));
    return out;
}

// The lock is tested before the values are compared, so a locked reference is refused even when
// the value would stay the same.
std::expected<void, EngineError> set_value(Session& session, const Match& match, std::string_view value) {
    auto drawing = session.doc();
    if (!drawing) return std::unexpected(drawing.error());
    // Only a handle that no space holds is an error. An entity that is not a block reference, or
    // an index past its attributes, ends below as a success with nothing written.
    if (!(*drawing)->space_of(match.handle)) return std::unexpected(no_entity(match.handle));
    if (auto ok = kit::refuse_locked(session, match.handle); !ok) return std::unexpected(ok.error());
    const auto* ins = attribs::find_insert(**drawing, match.handle);
    // Nothing is written for a value that stays, so an edit that changes nothing records no step.
    if (ins == nullptr || match.index >= ins->attribs.size() || ins->attribs[match.index].text.value == value) {
        return {};
    }
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    // The edit works on the record that modify_entity hands it, so it tests kind and index itself
    // and does not use the pointer read above.
    auto edited = (*d)->modify_entity(match.handle, [&](ent::Entity& e) {
        if (auto* r = e.kind.get_if<Type::Insert>(); r != nullptr && match.index < r->attribs.size()) {
            r->attribs[match.index].text.value = std::string(value);
        }
    });
    if (!edited) return std::unexpected(EngineError::from(edited.error()));
    return {};
}

// Returns the number of values that really changed, not the number of matches. Work stops at the
// first error, with the writes of earlier matches already made.
std::expected<std::size_t, EngineError> replace_all(Session& session, const std::vector<Match>& matches,
                                                    std::string_view find, std::string_view replacement) {
    // This comes before the document test, so an empty list gives 0 even without a document.
    if (matches.empty()) return 0;
    if (!session.has_document()) return std::unexpected(EngineError::no_document());
    std::size_t count = 0;
    for (const Match& m : matches) {
        // Holds its own copy of the new text, because `current` refers into the drawing that
        // set_value() is about to change. The inner block ends that read before the write starts.
        std::optional<std::string> next;
        {
            auto drawing = session.doc();
            if (!drawing) return std::unexpected(drawing.error());
            if (!(*drawing)->space_of(m.handle)) return std::unexpected(no_entity(m.handle));
            const auto* ins = attribs::find_insert(**drawing, m.handle);
            if (ins == nullptr || m.index >= ins->attribs.size()) continue;
            const std::string& current = ins->attribs[m.index].text.value;
            next = replaced(current, find, replacement);
            // Skips a value without the text, one whose result would be too long, and one that
            // comes out the same, such as "a" replaced by "a". None of these is counted.
            if (!next || *next == current) continue;
        }
        auto set = set_value(session, m, *next);
        if (!set) return std::unexpected(set.error());
        ++count;
    }
    return count;
}

std::expected<std::vector<Handle>, EngineError> all_in_space(const Session& session) {
    auto drawing = session.doc();
    if (!drawing) return std::unexpected(drawing.error());
    const auto* store = (*drawing)->space(session.space());
    // A space without a store gives an empty list, not an error.
    return store == nullptr ? std::vector<Handle>{} : store->handles();
}

namespace {

// `values` is an object of any tags; one that is no object, or missing, changes nothing.
constexpr kit::Param kAtteditParams[] = {kit::handles(), kit::value("values").defaulted()};

// Only the first handle is used, even when several are given. A handle that exists but is not a
// block reference is no error: the answer reports 0 changed.
std::expected<Json, EngineError> attedit_call(Session& session, const kit::Params& p) {
    auto handles = p.handles();
    if (!handles) return std::unexpected(handles.error());
    if (handles->empty()) return std::unexpected(p.bad(msg::kHandleRequired));
    const auto given = p.opt_value("values");
    if (!given) return std::unexpected(given.error());
    const Json values = *given != nullptr && (*given)->is_object() ? **given : Json::object();
    auto drawing = session.doc();
    if (!drawing) return std::unexpected(drawing.error());
    const Handle h = handles->front();
    if (!(*drawing)->space_of(h)) return std::unexpected(no_entity(h));
    if (auto ok = kit::refuse_locked(session, h); !ok) return std::unexpected(ok.error());
    std::size_t count = 0;
    if (const auto* ins = attribs::find_insert(**drawing, h)) {
        // Has one slot per attribute, at the same index, with an empty slot for "leave alone". For
        // tags A, B, C and an object naming only B, slot 1 is filled and the count is 1.
        // Attributes that share a tag all get the value, since the lookup goes by tag.
        std::vector<std::optional<std::string>> next;
        for (const auto& a : ins->attribs) {
            next.push_back(value_for(values, a.tag));
            if (next.back()) ++count;
        }
        // Every attribute the object names counts, also one that already held the value.
        if (count > 0) {
            auto d = session.doc_mut();
            if (!d) return std::unexpected(d.error());
            auto edited = (*d)->modify_entity(h, [&](ent::Entity& e) {
                auto* r = e.kind.get_if<Type::Insert>();
                // The bounds on both lists keep the slots and the attributes in step inside the
                // edit.
                for (std::size_t i = 0; r != nullptr && i < r->attribs.size() && i < next.size(); ++i) {
                    if (next[i]) r->attribs[i].text.value = *next[i];
                }
            });
            if (!edited) return std::unexpected(EngineError::from(edited.error()));
        }
    }
    // The notes are added after the write, so tags the reference lacks do not stop the named ones
    // from being set.
    return with_line_break_note(session, h, values, with_unknown_tags(session, h, values, Json{{"changed", count}}));
}

std::expected<kit::Answer, EngineError> run_attedit(Session& session, const kit::Params& p) {
    auto r = attedit_call(session, p);
    if (!r) return std::unexpected(std::move(r.error()));
    return kit::answer_of(*r);
}

}  // namespace

namespace {

// ATTEDIT typed: pick one reference, then one value question per editable attribute.
class AtteditM final : public Interactive {
public:
    std::string name() const override { return "ATTEDIT"; }

    Prompt prompt(const Session&) const override {
        if (!picked_) {
            return Prompt(std::string(msg::kSelectReferencePrompt),
                          Accept{.point = true, .select = true, .enter = true});
        }
        // The number of answers so far is also the index of the next question: after two answers,
        // items_[2] is asked. This needs items_ to be longer than values_, which pick() ensures by
        // refusing references with nothing to ask, and input() by removing a refused last answer.
        const Item& next = items_[values_.size()];
        return Prompt(msg::value_for(next.tag), Accept{.text = true, .enter = true}).with_default(next.value).whole_line();
    }

    // Answers are only collected until the last one is in, so leaving the command halfway changes
    // nothing in the drawing.
    StepResult input(Session& session, const Input& in) override {
        if (!picked_) {
            if (in.is(Input::Kind::Handles)) return pick(session, in.handle_list());
            if (in.is(Input::Kind::Keyword) || in.is(Input::Kind::Text)) {
                return std::unexpected(kit::message(msg::kSelectReference));
            }
            return in.is(Input::Kind::Enter) ? StepResult(Step::Done) : StepResult(Step::Continue);
        }
        if (in.is(Input::Kind::Text) || in.is(Input::Kind::Keyword)) {
            values_.push_back(in.str());
        } else if (in.is(Input::Kind::Enter)) {
            // Enter repeats the value read at the pick. If the attribute still holds it,
            // set_value() finds no difference and writes nothing.
            values_.push_back(items_[values_.size()].value);
        } else {
            return Step::Continue;
        }
        if (values_.size() < items_.size()) return Step::Continue;
        // On an error the last answer has to come off again; with three items, values_ would
        // otherwise stay at three and prompt() would read past the end of items_.
        auto done = write(session);
        // A refused last answer is asked again.
        if (!done) values_.pop_back();
        return done;
    }

private:
    struct Item {
        std::string tag;
        // The position among all attributes of the reference, which differs from the position in
        // items_ once a constant one is skipped: with B constant among A, B, C, the items carry 0
        // and 2.
        std::size_t index = 0;
        std::string value;  // when the reference was picked
    };

    // Called only when each item has its answer, so items_ and values_ have the same length.
    StepResult write(Session& session) const {
        if (!session.has_document()) return std::unexpected(EngineError::no_document());
        for (std::size_t i = 0; i < items_.size(); ++i) {
            auto set = set_value(session, Match{handle_, items_[i].index}, values_[i]);
            if (!set) return std::unexpected(set.error());
        }
        if (std::ranges::any_of(values_, has_line_break)) say_line_breaks(session);
        return Step::Done;
    }

    // Takes the first reference that has something to edit and ignores the handles after it.
    // References whose attributes are all constant, or that have none, are passed over.
    StepResult pick(Session& session, const std::vector<Handle>& handles) {
        auto drawing = session.doc();
        if (!drawing) return std::unexpected(drawing.error());
        bool seen_reference = false;
        for (Handle h : handles) {
            const auto* ins = attribs::find_insert(**drawing, h);
            if (ins == nullptr) continue;
            seen_reference = true;
            std::vector<Item> items;
            for (std::size_t i = 0; i < ins->attribs.size(); ++i) {
                // Invisible attributes are asked for as well; only constant ones are left out.
                if (!ins->attribs[i].constant) items.push_back(Item{ins->attribs[i].tag, i, ins->attribs[i].text.value});
            }
            if (items.empty()) continue;
            // Refused at the pick, not after every value has been asked.
            if (auto ok = kit::refuse_locked(session, h); !ok) return std::unexpected(ok.error());
            picked_ = true;
            handle_ = h;
            items_ = std::move(items);
            return Step::Continue;
        }
        // Tells apart a selection with references but nothing to edit from one with no reference
        // at all.
        return std::unexpected(kit::message(seen_reference ? msg::kNoEditable : msg::kSelectReference));
    }

    bool picked_ = false;
    Handle handle_;
    std::vector<Item> items_;
    std::vector<std::string> values_;
};

MachineResult attedit_machine(Session&) { return std::make_unique<AtteditM>(); }

}  // namespace

const kit::Register attedit_commands{
    kit::Command("attedit", "Single...", {.enabled = &has_doc, .undo = true})
        .menu({"Modify", "Object", "Attribute", "Single..."})
        .aliases({"ate", "eattedit"})
        .params("{handle, values: {TAG: value} (tags in any case)} \u2192 {changed, unknownTags?}")
        .machine(&attedit_machine)
        .schema(kAtteditParams)
        .run(&run_attedit),
};

}  // namespace brivok_engine::cmd::attedit
