// The reader's driver: the bytes tokenized, the sections found and their release checked, then
// the steps of read_steps.hpp in turn: the repairs, the walk and what follows it.
#include "io/dxf_read/read.hpp"

#include <algorithm>
#include <atomic>
#include <new>
#include <optional>
#include <stdexcept>

#include "base/parallel.hpp"
#include "dxf/group_code.hpp"
#include "dxf/number.hpp"
#include "dxf/tag_reader.hpp"
#include "io/dxf_read/names.hpp"
#include "io/dxf_read/read_steps.hpp"
#include "io/dxf_read/state.hpp"

namespace brivok_io::dxf_read {

namespace internal {

namespace gc = brivok_dxf::gc;

namespace {

// The groups in [from, to) that frame sections, in order, found by parts side by side.
void frames_in(std::span<const brivok_dxf::Tag> tags, std::size_t from, std::size_t to, std::vector<std::size_t>& out) {
    const std::size_t size = to - from;
    const std::size_t parts = std::clamp<std::size_t>(size >> 18, 1, brivok_base::hardware_threads());
    std::vector<std::vector<std::size_t>> found(parts);
    brivok_base::parallel_tasks(parts, [&](std::size_t k) {
        for (std::size_t i = from + size * k / parts; i < from + size * (k + 1) / parts; ++i)
            if (tags[i].code == gc::kType && brivok_dxf::frames_sections(tags[i])) found[k].push_back(i);
    });
    for (const auto& part : found) out.insert(out.end(), part.begin(), part.end());
}

// The sections of `tags` from the groups that frame them (all of them, in order).
std::vector<Section> sections_framed(std::span<const brivok_dxf::Tag> tags, std::vector<std::size_t> frames) {
    struct Framed {
        std::span<const brivok_dxf::Tag> tags;
        std::vector<std::size_t> frames;  // in order
        std::size_t size() const { return tags.size(); }
        const brivok_dxf::Tag& operator[](std::size_t i) const { return tags[i]; }
        std::size_t next_zero(std::size_t i) const {
            while (i < tags.size() && tags[i].code != gc::kType) ++i;
            return i;
        }
        std::size_t next_frame(std::size_t i) const {
            auto it = std::lower_bound(frames.begin(), frames.end(), i);
            return it == frames.end() ? tags.size() : *it;
        }
    } framed{tags, std::move(frames)};
    std::vector<Section> out;
    for (brivok_dxf::SectionBounds& b : brivok_dxf::section_bounds(framed))
        out.push_back({std::move(b.name), tags.subspan(b.from, b.to - b.from), b.end, b.resumed});
    return out;
}

// The 0 ENDSEC just before the last OBJECTS section, which in the lists the writers make follows
// the ENTITIES and is short beside them; npos when the last quarter of a long list (the last
// 65,536 groups of a shorter one) holds none: the search is on one thread.
std::size_t endsec_before_objects(std::span<const brivok_dxf::Tag> tags) {
    const std::size_t n = tags.size();
    const std::size_t from = n - std::min(n, std::max<std::size_t>(n / 4, std::size_t{1} << 16));
    for (std::size_t i = n; i-- > from && i >= 2;) {
        if (!tags[i - 1].is(gc::kType, "SECTION") || tags[i].code != gc::kName || tags[i].str() != "OBJECTS") continue;
        return tags[i - 2].is(gc::kType, "ENDSEC") ? i - 2 : std::string_view::npos;
    }
    return std::string_view::npos;
}

}  // namespace

// The sections of a list as `brivok_dxf::sections` finds them. In a long list the groups that
// frame sections are found first, by parts side by side, so that the walk steps from one to
// the next rather than through every group on one thread.
std::vector<Section> sections_of(std::span<const brivok_dxf::Tag> tags) {
    if (std::clamp<std::size_t>(tags.size() >> 18, 1, brivok_base::hardware_threads()) == 1) return brivok_dxf::sections(tags);
    std::vector<std::size_t> frames;
    frames_in(tags, 0, tags.size(), frames);
    return sections_framed(tags, std::move(frames));
}

std::vector<Section> sections_around_body(std::span<const brivok_dxf::Tag> tags, bool& guessed) {
    guessed = false;
    const std::size_t n = tags.size();
    const std::size_t end = endsec_before_objects(tags);
    if (end == std::string_view::npos) return sections_of(tags);
    auto entities_header = [&](std::size_t i) {
        return tags[i].is(gc::kType, "SECTION") && i + 1 < n && tags[i + 1].code == gc::kName && tags[i + 1].str() == "ENTITIES";
    };
    // The groups before the guessed end in blocks, taken in order by the threads as they get
    // free, up to the block that holds the first ENTITIES header. Every block up to it is looked
    // through; some after it may be too, but are not counted.
    const std::size_t block = std::max<std::size_t>(n / 256, 64);
    const std::size_t blocks = (end + block - 1) / block;
    std::vector<std::vector<std::size_t>> found(blocks);
    std::vector<char> seen(blocks, 0);
    std::atomic<std::size_t> next{0}, stop{blocks};
    brivok_base::parallel_tasks(std::clamp<std::size_t>(blocks, 1, brivok_base::hardware_threads()), [&](std::size_t) {
        for (std::size_t b; (b = next.fetch_add(1, std::memory_order_relaxed)) < stop.load(std::memory_order_relaxed);) {
            std::vector<std::size_t>& mine = found[b];
            for (std::size_t i = b * block; i < std::min(end, (b + 1) * block); ++i)
                if (tags[i].code == gc::kType && brivok_dxf::frames_sections(tags[i])) mine.push_back(i);
            seen[b] = 1;
            if (std::any_of(mine.begin(), mine.end(), entities_header)) {
                std::size_t s = stop.load(std::memory_order_relaxed);
                while (b + 1 < s && !stop.compare_exchange_weak(s, b + 1, std::memory_order_relaxed)) {
                }
            }
        }
    });
    // The blocks up to the first that holds the header, and no further: those are looked through
    // on every read, while which blocks after it a thread had already taken depends on timing.
    std::vector<std::size_t> frames;
    for (std::size_t b = 0; b < blocks && seen[b] != 0; ++b) {
        frames.insert(frames.end(), found[b].begin(), found[b].end());
        if (std::any_of(found[b].begin(), found[b].end(), entities_header)) break;
    }
    const auto head = std::find_if(frames.begin(), frames.end(), entities_header);
    if (head == frames.end()) {
        // Every block was looked through: the frames are all known but those from the end on.
        frames_in(tags, end, n, frames);
        return sections_framed(tags, std::move(frames));
    }
    // A frame seen past the header: the body is looked through after all.
    if (head + 1 != frames.end() || *head + 2 > end) return sections_of(tags);
    frames_in(tags, end, n, frames);
    guessed = true;
    return sections_framed(tags, std::move(frames));
}

// The release a file names in $ACADVER, when it is one outside AC1015 to AC1032: "AC" and a
// release number (other values are left to the lenient reading).
std::optional<std::string> unsupported_release(const std::vector<Section>& sections) {
    std::string buf;
    for (const Section& s : sections) {
        if (s.name != "HEADER") continue;
        for (std::size_t i = 0; i + 1 < s.tags.size(); ++i) {
            if (s.tags[i].code != gc::kVariable || text_view(s.tags[i], buf) != "$ACADVER") continue;
            const std::string_view v = brivok_dxf::trim(text_view(s.tags[i + 1], buf));
            if (v.size() < 3 || v.size() > 12 || (v[0] != 'A' && v[0] != 'a') || (v[1] != 'C' && v[1] != 'c')) return std::nullopt;
            std::uint64_t n = 0;
            for (char c : v.substr(2)) {
                if (c < '0' || c > '9') return std::nullopt;
                n = n * 10 + static_cast<std::uint64_t>(c - '0');
            }
            if (n >= 1015 && n <= 1032) return std::nullopt;
            return std::string(v);
        }
    }
    return std::nullopt;
}

// Binary DXF of release AC1009 and older gives group codes one byte where later releases give
// two: its first group, 0 SECTION, is the byte 0 and then the text. Its release: the $ACADVER
// text when the file has a plausible one near its start.
std::optional<std::string> one_byte_binary_release(std::string_view bytes) {
    const std::size_t body = brivok_dxf::binary_sentinel.size();
    if (!brivok_dxf::is_binary(bytes) || bytes.substr(body).substr(0, 9) != std::string_view("\0SECTION\0", 9)) return std::nullopt;
    const std::string_view head = bytes.substr(0, 65536);
    const std::size_t at = head.find(std::string_view("$ACADVER\0", 9));
    if (at != std::string_view::npos && at + 10 < head.size()) {
        const std::string_view rest = head.substr(at + 10);  // after the name and the one-byte code
        const std::string_view v = rest.substr(0, rest.find('\0'));
        const bool plain = !v.empty() && v.size() <= 12 && std::all_of(v.begin(), v.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        });
        if (plain && v.size() < rest.size()) return std::string(v);
    }
    return std::string("AC1009 or older");
}

}  // namespace internal

using brivok_doc::Drawing;
using brivok_dxf::Section;

namespace {

// The list's repairs before the walk, each made on the list the one before gave: records that
// share a handle, root entries the writers would take over, layouts without a name of their own.
// The sections lie in the last list made, or in the list read when none was.
struct Repaired {
    std::optional<brivok_dxf::TagList> handles, entries, layouts;
    std::vector<Section> sections;
};
Repaired repair(std::span<const brivok_dxf::Tag> tags, std::vector<Section> sections, Warnings& found) {
    Repaired r;
    r.handles = internal::unshare_handles(tags, sections, found);
    if (r.handles) sections = brivok_dxf::sections(*r.handles);
    r.entries = internal::move_root_entries(r.handles ? std::span<const brivok_dxf::Tag>(*r.handles) : tags, sections, found);
    if (r.entries) sections = brivok_dxf::sections(*r.entries);
    const std::span<const brivok_dxf::Tag> so_far = r.entries   ? std::span<const brivok_dxf::Tag>(*r.entries)
                                                    : r.handles ? std::span<const brivok_dxf::Tag>(*r.handles)
                                                                : tags;
    r.layouts = internal::name_layouts(so_far, sections, found);
    if (r.layouts) sections = brivok_dxf::sections(*r.layouts);
    r.sections = std::move(sections);
    return r;
}

// `run_groups` 0: out of line only for large lists on several cores. With `let_go` (`tags`
// writable), see `read_tags_letting_go`: `*again` tells that the list is to be read anew.
std::expected<Drawing, ReadError> read_tag_list(std::span<const brivok_dxf::Tag> tags, Warnings& warnings, std::size_t run_groups,
                                                bool* taken = nullptr, std::optional<brivok_doc::extents::StoreMeasure>* measure = nullptr,
                                                std::span<brivok_dxf::Tag> let_go = {}, bool* again = nullptr) {
    if (measure != nullptr) measure->reset();
    const bool large = tags.size() >= internal::kOutOfLineGroups && brivok_base::hardware_threads() >= 2;
    const bool out_of_line = run_groups != 0 || large;
    bool guessed = false;
    std::vector<Section> sections = out_of_line ? internal::sections_around_body(tags, guessed) : internal::sections_of(tags);
    if (sections.empty()) return std::unexpected(ReadError::no_sections());
    if (auto release = internal::unsupported_release(sections)) return std::unexpected(ReadError::unsupported_release(std::move(*release)));
    try {
        if (out_of_line) {
            bool gone = false;
            if (auto d = internal::read_tags_out_of_line(tags, sections, warnings, run_groups != 0 ? run_groups : internal::kRunGroups,
                                                         measure, let_go, &gone)) {
                if (taken != nullptr) *taken = true;
                return std::move(*d);
            }
            // Groups let go on the way are no longer there for the usual read.
            if (gone && again != nullptr) {
                *again = true;
                // The read given up measured nothing that stands.
                if (measure != nullptr) measure->reset();
                return std::unexpected(ReadError::no_sections());
            }
        }
        if (guessed) {
            sections = internal::sections_of(tags);
            if (auto release = internal::unsupported_release(sections))
                return std::unexpected(ReadError::unsupported_release(std::move(*release)));
        }
        Warnings found;
        internal::structure_warnings(tags, sections, found);
        const Repaired repaired = repair(tags, std::move(sections), found);
        auto d = internal::read_sections(repaired.sections, found, nullptr, measure);
        if (d) warnings = std::move(found);
        return d;
    } catch (const std::bad_alloc&) {
        return std::unexpected(ReadError::memory());
    } catch (const std::length_error&) {
        return std::unexpected(ReadError::memory());
    }
}

}  // namespace

std::expected<Drawing, ReadError> read_tags(std::span<const brivok_dxf::Tag> tags, Warnings& warnings) {
    return read_tag_list(tags, warnings, 0);
}

std::expected<Drawing, ReadError> read_tags_out_of_line(std::span<const brivok_dxf::Tag> tags, Warnings& warnings,
                                                        std::size_t run_groups, bool* taken) {
    if (taken != nullptr) *taken = false;
    return read_tag_list(tags, warnings, std::max<std::size_t>(run_groups, 1), taken);
}

std::optional<std::expected<Drawing, ReadError>> read_tags_letting_go(std::span<brivok_dxf::Tag> tags, Warnings& warnings,
                                                                      std::size_t run_groups, bool* taken,
                                                                      std::optional<brivok_doc::extents::StoreMeasure>* measure) {
    if (taken != nullptr) *taken = false;
    bool again = false;
    auto d = read_tag_list(tags, warnings, run_groups, taken, measure, tags, &again);
    if (again) return std::nullopt;
    return d;
}

std::expected<Drawing, ReadError> read_tags(std::span<const brivok_dxf::Tag> tags) {
    Warnings ignored;
    return read_tags(tags, ignored);
}

std::expected<Drawing, ReadError> read(std::string_view bytes) {
    Warnings ignored;
    return read(bytes, ignored);
}

namespace {

// `run_bytes` 0: the ENTITIES section out of line only for large texts on several cores.
std::expected<Drawing, ReadError> read_bytes(std::string_view bytes, Warnings& warnings, std::size_t run_bytes,
                                             bool* taken, std::optional<brivok_doc::extents::StoreMeasure>* measure) {
    if (measure != nullptr) measure->reset();
    if (auto release = internal::one_byte_binary_release(bytes)) return std::unexpected(ReadError::unsupported_release(std::move(*release)));
    std::expected<brivok_dxf::TagList, brivok_dxf::DxfError> tags;
    try {
        if (brivok_dxf::is_binary(bytes)) {
            const bool large = bytes.size() >= internal::kOutOfLineFrom && brivok_base::hardware_threads() >= 2;
            if (run_bytes != 0 || large) {
                if (auto d = internal::read_binary_out_of_line(bytes, warnings, run_bytes != 0 ? run_bytes : internal::kRunBytes,
                                                                  measure)) {
                    if (taken != nullptr) *taken = true;
                    return std::move(*d);
                }
            }
            tags = brivok_dxf::parse_with_limit(bytes, kGroupLimit);
        } else {
            auto text = brivok_dxf::ascii_text(bytes, kGroupLimit);
            if (!text) return std::unexpected(ReadError::tokenize(std::move(text.error())));
            const std::string_view t = (*text)->view();
            const bool large = t.size() >= internal::kOutOfLineFrom && brivok_base::hardware_threads() >= 2;
            if (run_bytes != 0 || large) {
                if (auto d = internal::read_text_out_of_line(t, warnings, run_bytes != 0 ? run_bytes : internal::kRunBytes, measure)) {
                    if (taken != nullptr) *taken = true;
                    return std::move(*d);
                }
            }
            tags = brivok_dxf::parse_ascii_text(**text, kGroupLimit);
        }
    } catch (const std::bad_alloc&) {
        return std::unexpected(ReadError::memory());
    } catch (const std::length_error&) {
        return std::unexpected(ReadError::memory());
    }
    if (!tags) return std::unexpected(ReadError::tokenize(std::move(tags.error())));
    return read_tag_list(*tags, warnings, 0, nullptr, measure);
}

}  // namespace

std::expected<Drawing, ReadError> read(std::string_view bytes, Warnings& warnings) {
    return read_bytes(bytes, warnings, 0, nullptr, nullptr);
}

std::expected<Drawing, ReadError> read(std::string_view bytes, Warnings& warnings, std::optional<brivok_doc::extents::StoreMeasure>& measure) {
    return read_bytes(bytes, warnings, 0, nullptr, &measure);
}

std::expected<Drawing, ReadError> read_out_of_line(std::string_view bytes, Warnings& warnings, std::size_t run_bytes,
                                                   bool* taken, std::optional<brivok_doc::extents::StoreMeasure>* measure) {
    if (taken != nullptr) *taken = false;
    return read_bytes(bytes, warnings, std::max<std::size_t>(run_bytes, 1), taken, measure);
}

}  // namespace brivok_io::dxf_read
