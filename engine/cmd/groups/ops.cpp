// The group operations (see groups.hpp).
#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "doc/drawing.hpp"
#include "doc/tables/group.hpp"
#include "engine/cmd/groups/groups.hpp"
#include "engine/cmd/groups/msg.hpp"
#include "engine/cmd/kit/names.hpp"
#include "engine/command.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::groups {

namespace {

namespace ascii = brivok_base::ascii;
namespace unicode = brivok_base::unicode;
using brivok_doc::tables::Group;

// Changes and searches the drawing's list of groups on behalf of the group commands. The
// operations that change the list first read through session.doc() and make their checks there,
// and ask for doc_mut() only once these have passed, so a refused request never reaches the
// writable drawing. Groups are addressed by their position in the list; a position got from find,
// groups_of or picked_group must be looked up again after groups are erased. Names are trimmed
// first and then compared without ASCII case.
constexpr std::string_view kGroup = "group";
constexpr std::string_view kGroupEdit = "groupedit";

std::string_view trimmed(std::string_view text) { return unicode::trim(text); }

// The first group whose name equals the (already trimmed) name, ASCII case ignored.
std::optional<std::size_t> find_exact(const GroupList& groups, std::string_view name) {
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (ascii::iequals(groups[i].name, name)) return i;
    }
    return std::nullopt;
}

}  // namespace

// Model space is asked first, then each layout, so an object drawn on paper counts as living.
// Visibility plays no part.
bool exists(const brivok_doc::Drawing& drawing, Handle h) {
    if (drawing.model.contains(h)) return true;
    return std::ranges::any_of(drawing.layouts, [h](const auto& l) { return l.entities.contains(h); });
}

bool valid_name(std::string_view text) {
    // The order matters: plain_name refuses empty text, and front() on an empty view would be
    // undefined. The leading star is kept for the names next_unnamed makes.
    return kit::plain_name(text) && text.front() != '*';
}

std::vector<Handle> existing(const brivok_doc::Drawing& drawing, const std::vector<Handle>& handles) {
    std::vector<Handle> out;
    std::unordered_set<Handle> kept;
    for (Handle h : handles) {
        // insert reports true only for the first sight of a handle, so the order of first
        // appearance is kept: 100, 999, 100, 101 gives 100, 101 when 999 is not in the drawing.
        if (exists(drawing, h) && kept.insert(h).second) out.push_back(h);
    }
    return out;
}

std::string next_unnamed(const GroupList& groups) {
    // One pass marking the numbers of "*A<n>" names (ASCII case ignored, no leading zero): no name
    // is copied, so making many groups one at a time stays cheap.
    const std::size_t n = groups.size();
    // With n groups at most n numbers are in use, so one of 1 to n + 1 is free and larger numbers
    // need no mark. Slot 0 stays unused.
    std::vector<bool> taken(n + 2, false);
    for (const Group& g : groups) {
        const std::string_view name = g.name;
        // Three characters are the star, the letter and one digit; 22 leave room for twenty
        // digits, as many as the largest 64-bit number has.
        if (name.size() < 3 || name.size() > 22 || name[0] != '*' || (name[1] != 'A' && name[1] != 'a') || name[2] == '0') {
            continue;
        }
        std::size_t value = 0;
        bool digits = true;
        for (char c : name.substr(2)) {
            if (c < '0' || c > '9') {
                digits = false;
                break;
            }
            value = value * 10 + static_cast<std::size_t>(c - '0');
            // Stopping here keeps the value from overflowing. The rest of the name may go unread,
            // since a value above n is not marked below anyway: with n = 3, "*A99" stops at the
            // first 9.
            if (value > n) break;
        }
        if (digits && value >= 1 && value <= n) taken[value] = true;
    }
    for (std::size_t i = 1; i <= n; ++i) {
        if (!taken[i]) return "*A" + std::to_string(i);
    }
    // Reached only when the groups hold exactly the numbers 1 to n: a single "*a1" leads to "*A2".
    return "*A" + std::to_string(n + 1);
}

std::expected<std::string, EngineError> create(Session& session, std::optional<std::string_view> name,
                                               std::string description, const std::vector<Handle>& handles,
                                               bool selectable) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const brivok_doc::Drawing& drawing = **doc;
    // Dead and repeated handles are dropped before the emptiness check, so a request naming only
    // erased objects is refused like an empty one.
    std::vector<Handle> members = existing(drawing, handles);
    if (members.empty()) return std::unexpected(bad(kGroup, msg::kNoObjects));
    if (drawing.groups.size() >= kMaxGroups) return std::unexpected(bad(kGroup, msg::kTooMany));
    std::string final_name;
    const std::string_view given = name ? trimmed(*name) : std::string_view{};
    // A missing name and one of blanks alone both lead to a numbered name.
    if (!given.empty()) {
        if (!valid_name(given)) return std::unexpected(bad(kGroup, msg::invalid_name(given)));
        if (find_exact(drawing.groups, given)) {
            return std::unexpected(bad(kGroup, msg::name_taken(given)));
        }
        final_name = std::string(given);
    } else {
        final_name = next_unnamed(drawing.groups);
    }
    // From here on nothing reads the drawing seen through doc: the name and the members are copies
    // of their own.
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    (*d)->groups.push_back(Group{final_name, std::move(description), std::move(members), selectable});
    return final_name;
}

std::expected<void, EngineError> rename(Session& session, std::size_t index, std::string_view new_name) {
    const std::string_view name = trimmed(new_name);
    if (!valid_name(name)) return std::unexpected(bad(kGroupEdit, msg::invalid_name(name)));
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    // A match at index is the group itself, which lets a rename change only the case, such as "g2"
    // to "G2".
    if (auto other = find_exact((*doc)->groups, name); other && *other != index) {
        return std::unexpected(bad(kGroupEdit, msg::name_taken(name)));
    }
    // A position past the end counts as nothing to rename and succeeds without asking for
    // doc_mut().
    if (index >= (*doc)->groups.size()) return {};
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    // The old spelling must outlive the assignment, because rename_kept needs both names.
    const std::string old_name = std::exchange((*d)->groups[index].name, std::string(name));
    (*d)->rename_kept(brivok_doc::Drawing::Named::Group, old_name, name);
    return {};
}

std::expected<std::size_t, EngineError> add_members(Session& session, std::size_t index,
                                                    const std::vector<Handle>& handles) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const brivok_doc::Drawing& drawing = **doc;
    if (index >= drawing.groups.size()) return std::unexpected(bad(kGroupEdit, msg::kNoSuchGroup));
    const auto& members = drawing.groups[index].members;
    const std::unordered_set<Handle> present(members.begin(), members.end());
    std::vector<Handle> added;
    // existing has already merged repeats, so testing against the present members is enough to
    // keep a handle from being added twice. Adding 100 and 101 to a group that holds 101 returns
    // 1.
    for (Handle h : existing(drawing, handles)) {
        if (!present.contains(h)) added.push_back(h);
    }
    if (added.empty()) return 0;
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    auto& list = (*d)->groups[index].members;
    list.insert(list.end(), added.begin(), added.end());
    return added.size();
}

std::expected<Removed, EngineError> remove_members(Session& session, std::size_t index,
                                                   const std::vector<Handle>& handles) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    if (index >= (*doc)->groups.size()) return std::unexpected(bad(kGroupEdit, msg::kNoSuchGroup));
    const std::unordered_set<Handle> gone(handles.begin(), handles.end());
    const auto& members = (*doc)->groups[index].members;
    // Counts entries of the member list, not handles asked for: a handle the group lacks adds
    // nothing, and a member stored twice counts twice.
    const auto count = static_cast<std::size_t>(std::ranges::count_if(members, [&](Handle h) { return gone.contains(h); }));
    if (count == 0) return Removed{};
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    auto& groups = (*d)->groups;
    std::erase_if(groups[index].members, [&](Handle h) { return gone.contains(h); });
    // A group left without members is erased, which moves each later group down by one position;
    // the flag in the result tells the caller so.
    if (!groups[index].members.empty()) return Removed{count, false};
    groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(index));
    return Removed{count, true};
}

std::expected<std::vector<std::string>, EngineError> ungroup(Session& session,
                                                             const std::vector<std::size_t>& indices) {
    auto doc = session.doc();
    std::vector<std::string> names;
    // Without a document the names stay empty and the caller gets an empty list, not an error.
    if (doc) {
        for (std::size_t i : indices) {
            if (i < (*doc)->groups.size()) names.push_back((*doc)->groups[i].name);
        }
    }
    if (names.empty()) return names;
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    // Positions refer to the list before any erasing. Dropping 0 and 2 from A, B, C in one sweep
    // leaves B; erasing them one by one would find C already moved to 1.
    const std::unordered_set<std::size_t> drop(indices.begin(), indices.end());
    std::size_t i = 0;  // erase_if asks once for each group, in order: i is its position
    // What a file kept of them goes at the command's end, with every record a command removes.
    (*d)->groups.erase_if([&](const Group&) { return drop.contains(i++); });
    return names;
}

std::optional<std::size_t> find(const brivok_doc::Drawing& drawing, std::string_view name) {
    return find_exact(drawing.groups, trimmed(name));
}

std::vector<std::size_t> groups_of(const brivok_doc::Drawing& drawing, Handle h) {
    std::vector<std::size_t> out;
    // Runs from the last group to the first; the test before the decrement ends the loop at 0
    // without wrapping the unsigned counter.
    for (std::size_t i = drawing.groups.size(); i-- > 0;) {
        if (std::ranges::find(drawing.groups[i].members, h) != drawing.groups[i].members.end()) out.push_back(i);
    }
    return out;
}

std::optional<std::size_t> picked_group(const GroupList& groups, const std::vector<Handle>& handles) {
    // The order of the handles decides first, and only then the later group wins. With A holding
    // 101 and 102, and B holding 102 and 103, the pick 101, 103 gives A, while 102 alone gives B.
    for (Handle h : handles) {
        for (std::size_t i = groups.size(); i-- > 0;) {
            if (std::ranges::find(groups[i].members, h) != groups[i].members.end()) return i;
        }
    }
    return std::nullopt;
}

std::vector<std::string> list_lines(const GroupList& groups, const brivok_doc::Drawing& drawing) {
    std::vector<std::string> lines;
    const std::size_t n = std::min(groups.size(), kMaxListLines);
    lines.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Group& g = groups[i];
        // Only members still in the drawing are counted, so the number shown can be lower than the
        // length of the stored list.
        const auto live = std::ranges::count_if(g.members, [&](Handle h) { return exists(drawing, h); });
        lines.push_back(msg::list_line(g.name, g.description, static_cast<std::size_t>(live), g.selectable));
    }
    return lines;
}

std::expected<void, EngineError> echo_list(Session& session) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    if ((*doc)->groups.empty()) {
        session.echo(std::string(msg::kNoGroups));
        return {};
    }
    for (std::string& line : list_lines((*doc)->groups, **doc)) session.echo(std::move(line));
    return {};
}

}  // namespace brivok_engine::cmd::groups
