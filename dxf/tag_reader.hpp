// Reading DXF tag streams: bytes (ASCII or binary DXF) to one flat `TagList`, and views that cut
// such a list into sections and records.
//
//   auto tags = brivok_dxf::parse(bytes);            // std::expected<TagList, DxfError>
//   if (!tags) return fail(tags.error().message());
//   for (const Section& s : brivok_dxf::sections(*tags))
//       for (const Record& r : brivok_dxf::records(s.tags)) ...
//
// The tokenizers never copy a tag twice: `sections` and `records` return spans into the list
// they are given, which must outlive them. A list holds every group up to and including 0 EOF
// (anything after it is ignored); a file without 0 EOF is read to its end.
//
// Values follow the code's kind (group_code.hpp), leniently: a numeric value line that does not
// parse reads as 0 or 0.0. Text is UTF-8 with \U+ and \M+ escapes resolved; an ASCII file that
// is not valid UTF-8 is decoded by its $DWGCODEPAGE, a binary file string by string
// (codepage.hpp). Damaged input gives a `DxfError`, never a crash: the tokenizers fail only for
// the four reasons listed there, and stop at `limit` groups.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dxf/codepage.hpp"
#include "dxf/error.hpp"
#include "dxf/tag.hpp"

namespace brivok_dxf {

// The most groups a file may hold when read through `parse`.
inline constexpr std::uint64_t default_group_limit = 50'000'000;

// The 22 bytes that open a binary DXF file.
inline constexpr std::array<unsigned char, 22> binary_sentinel = {
    0x41, 0x75, 0x74, 0x6F, 0x43, 0x41, 0x44, 0x20, 0x42, 0x69, 0x6E,
    0x61, 0x72, 0x79, 0x20, 0x44, 0x58, 0x46, 0x0D, 0x0A, 0x1A, 0x00};

// True when `bytes` begin with the binary sentinel.
bool is_binary(std::string_view bytes) noexcept;

// The bytes of a DXF file, ASCII or binary, with the limit `default_group_limit`.
std::expected<TagList, DxfError> parse(std::string_view bytes);

// The bytes of a DXF file, ASCII or binary. More than `limit` groups fail with TooLarge; for
// ASCII input half the number of line ends (rounded up) is checked first, before any decoding.
// ASCII lines end with LF, CR LF or a CR alone, in any mix; CRs right before an LF are dropped.
std::expected<TagList, DxfError> parse_with_limit(std::string_view bytes, std::uint64_t limit);

// The UTF-8 byte order mark, which text editors may put in front of a file.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The text of an ASCII DXF file as the tokenizer reads it: a leading UTF-8 byte order mark
// dropped, bare CR line ends made LF, then decoded to UTF-8 (the file's bytes themselves when
// they are UTF-8 already).
struct AsciiText {
    codepage::Decoded decoded = codepage::Decoded::borrow({});
    std::string mended;      // the bytes with mended line ends, when they needed mending
    std::uint64_t lines = 0; // LF bytes
    std::string_view view() const noexcept { return decoded.view(); }
};
// The text of the bytes of an ASCII DXF file, or TooLarge when half its line ends (rounded up)
// exceed `limit`: what `parse_with_limit` tokenizes. Held where it does not move (it may view
// itself).
std::expected<std::unique_ptr<AsciiText>, DxfError> ascii_text(std::string_view bytes, std::uint64_t limit);
// Its groups, as `parse_with_limit` gives them.
std::expected<TagList, DxfError> parse_ascii_text(const AsciiText& text, std::uint64_t limit);
// The groups of a run of lines of such a text that begins at a group code line, appended to
// `tags`, at most `limit` of them: the error one pass over just these lines gives (its line
// numbers counted from the run's start), or none. `eof`: they stopped after a 0 EOF.
std::optional<DxfError> tokenize_lines(std::string_view text, TagList& tags, std::uint64_t limit, bool& eof);

// Decoded ASCII DXF text (UTF-8): pairs of lines, a group code and a value. The list keeps room
// for `spare` more after them, so that groups appended later need no second copy of it.
std::expected<TagList, DxfError> parse_ascii_with_limit(std::string_view text,
                                                        std::uint64_t limit, std::size_t spare = 0);

// The bytes of a binary DXF file after its 22-byte sentinel.
std::expected<TagList, DxfError> parse_binary_with_limit(std::string_view bytes,
                                                         std::uint64_t limit);

// A large binary file (the bytes after its sentinel) cut for reading its ENTITIES section apart
// from the rest: the groups outside the body of its first ENTITIES section, as
// `parse_binary_with_limit` gives them, and the body's bytes cut into runs of about `run_bytes`
// that begin at records no POLYLINE or INSERT takes into its own. The body runs from the group
// after its 2 ENTITIES to its 0 ENDSEC, the first group that frames sections after it; its
// strings are decoded as the header says (neither $ACADVER nor $DWGCODEPAGE may come again after
// the header). None where the file is not of that shape or not found so by a walk in stretches
// of a few runs each side by side (a file of one or two such stretches too): the whole list is
// read then.
struct BinaryDecoding {
    std::optional<codepage::Decoder> decoder;
    bool utf8 = false;
};
struct BinaryBody {
    TagList rest;
    BinaryDecoding decoding;  // how the body's strings are decoded
    std::size_t body_at = 0;  // where the body's groups would lie in `rest`
    std::vector<std::string_view> runs;
    std::vector<std::uint64_t> run_groups;  // the groups of each run
    std::uint64_t body_groups = 0;
};
std::optional<BinaryBody> cut_binary_body(std::string_view bytes, std::uint64_t limit, std::size_t run_bytes);
// The groups of such a run, appended to `tags`; false where the bytes end inside a group.
bool tokenize_binary_run(std::string_view run, const BinaryDecoding& decoding, TagList& tags);

// How a section ends: its own 0 ENDSEC, or, in a damaged file, the next 0 SECTION, the 0 EOF
// or the end of the list.
enum class SectionEnd : std::uint8_t { Endsec, NextSection, Eof, EndOfList };

// One section: the groups between its 0 SECTION / 2 name and its 0 ENDSEC, both excluded.
struct Section {
    std::string name;            // empty when 0 SECTION is not followed by a group 2
    std::span<const Tag> tags;   // a view into the list given to `sections`
    SectionEnd end = SectionEnd::Endsec;
    // The rest of the section before it: records that follow a stray 0 ENDSEC inside a section.
    bool resumed = false;
};

// The sections of a tag list in file order. SECTION and ENDSEC are matched with case. A section
// ends at its 0 ENDSEC; without one, at the next 0 SECTION, at 0 EOF or at the end of the list.
// Records after an 0 ENDSEC that are not a new section (a stray ENDSEC inside a section) resume
// the section before it as a section of the same name marked `resumed`; other groups outside
// sections (0 EOF, comments, a doubled ENDSEC, SECTION, ENDSEC and EOF in other cases) are
// skipped. A 0 SECTION without a group 2 after it gets an empty name, and its groups start right
// after it, so that no group is lost.
std::vector<Section> sections(std::span<const Tag> tags);
std::vector<Section> sections(TagList&&) = delete;  // the views would outlive the list

// A group 0 that frames sections or ends the file, in any letter case: never a record of a
// section's content.
bool frames_sections(const Tag& t);

// Cuts for reading a long list in `parts` side by side, each part beginning at a group 0 (where
// records begin): part k is [cuts[k], cuts[k + 1]); the first starts at 0 and the last ends at the
// end. Parts are about the same size; a part may be empty where records are long.
std::vector<std::size_t> record_cuts(std::span<const Tag> tags, std::size_t parts);

// Where `sections` finds each section: its groups are [from, to) of the list.
struct SectionBounds {
    std::string name;
    std::size_t from = 0, to = 0;
    SectionEnd end = SectionEnd::Endsec;
    bool resumed = false;
};

// The steps of `sections` over any list of groups, also one held in several pieces: `tags` gives
// size(), operator[](i) and next_zero(i), the first group of code 0 at or after i (else size()).
// A list that has found its groups 0 ENDSEC, SECTION and EOF ahead may also give next_frame(i),
// the first of those at or after i (else size()): a section's end is then not walked to.
template <class Groups>
std::vector<SectionBounds> section_bounds(const Groups& tags) {
    std::vector<SectionBounds> out;
    const std::size_t n = tags.size();
    std::size_t i = 0;
    while ((i = tags.next_zero(i)) < n) {
        SectionBounds s;
        std::size_t start = i + 1;
        if (tags[i].is(0, "SECTION")) {
            if (start < n && tags[start].code == 2) {
                s.name = tags[start].str();
                ++start;
            }
        } else if (!frames_sections(tags[i]) && !out.empty()) {
            s.name = out.back().name;
            s.resumed = true;
            start = i;
        } else {
            ++i;
            continue;
        }
        auto next_end = [&tags](std::size_t j) {
            if constexpr (requires { tags.next_frame(j); }) return tags.next_frame(j);
            else return tags.next_zero(j);
        };
        std::size_t end = start;
        s.end = SectionEnd::EndOfList;
        for (; (end = next_end(end)) < n; ++end) {
            const Tag& t = tags[end];
            if (t.is(0, "ENDSEC")) s.end = SectionEnd::Endsec;
            else if (t.is(0, "SECTION")) s.end = SectionEnd::NextSection;
            else if (t.is(0, "EOF")) s.end = SectionEnd::Eof;
            else continue;
            break;
        }
        s.from = start;
        s.to = end;
        i = s.end == SectionEnd::Endsec ? end + 1 : end;
        out.push_back(std::move(s));
    }
    return out;
}

// One record: a group 0 and the groups after it, up to the next group 0.
struct Record {
    std::string_view type;       // the value of the group 0 as text
    std::span<const Tag> tags;   // the groups after the group 0 (a view)
    const Tag* head = nullptr;   // the group 0 itself, in the list given to `records`
};

// The records of a tag list, in order; groups before the first group 0 are dropped. Views into
// that list, which must outlive them.
class Records {
public:
    Records() = default;
    Records(Records&&) noexcept = default;
    Records& operator=(Records&&) noexcept = default;
    Records(const Records&) = delete;  // a copy's views would point into the original
    Records& operator=(const Records&) = delete;

    using const_iterator = std::vector<Record>::const_iterator;
    const_iterator begin() const noexcept { return items_.begin(); }
    const_iterator end() const noexcept { return items_.end(); }
    std::size_t size() const noexcept { return items_.size(); }
    bool empty() const noexcept { return items_.empty(); }
    const Record& operator[](std::size_t i) const noexcept { return items_[i]; }

private:
    friend Records records(std::span<const Tag> tags);
Records records(TagList&&) = delete;  // the views would outlive the list
    std::vector<Record> items_;
    // Type names of groups 0 that hold a number (only hand-built lists have them); a deque so
    // that the views stay put.
    std::deque<std::string> names_;
};

Records records(std::span<const Tag> tags);
Records records(TagList&&) = delete;  // the views would outlive the list

}  // namespace brivok_dxf
