// APPID records for every application name that extended data in a merged list uses.
#include <algorithm>
#include <limits>
#include <set>

#include <unordered_set>

#include "base/pages.hpp"
#include "base/parallel.hpp"
#include "dxf/number.hpp"
#include "dxf/group_code.hpp"
#include "io/dxf_raw/keys.hpp"
#include "io/dxf_raw/merge.hpp"

namespace brivok_io::dxf_raw {

namespace gc = brivok_dxf::gc;

void add_appids(TagList& tags, const Foreign& f) {
    // The table lies near the start of a list of tens of millions of groups: the records are
    // taken from ever longer leading stretches, each cut where a record starts, so that those it
    // holds are what they are in the whole list.
    std::vector<Rec> recs;
    std::size_t table = 0, endtab = 0;
    for (std::size_t upto = std::size_t{1} << 16;; upto *= 2) {
        std::size_t cut = std::min(upto, tags.size());
        while (cut < tags.size() && tags[cut].code != gc::kType) ++cut;
        recs = written_records(std::span<const Tag>(tags).first(cut));
        table = recs.size();
        for (std::size_t i = 0; i < recs.size(); ++i) {
            if (recs[i].type == "TABLE" && recs[i].section == "TABLES" &&
                up(val(body_of(tags, recs[i]), 2).value_or("")) == "APPID") {
                table = i;
                break;
            }
        }
        endtab = table == recs.size() ? table : table + 1;
        while (endtab < recs.size() && recs[endtab].type != "ENDTAB") ++endtab;
        if (endtab < recs.size() || cut == tags.size()) break;
    }
    if (table == recs.size()) return;
    if (endtab == recs.size()) return;

    std::set<std::string, std::less<>> existing;
    for (std::size_t i = table + 1; i < recs.size() && recs[i].type == "APPID"; ++i)
        if (auto name = val(body_of(tags, recs[i]), 2)) existing.insert(up(*name));
    const std::vector<std::string> missing = needed_appids(tags, existing);
    if (missing.empty()) return;

    // Records the drawing was read with take their handles back, when nothing else holds them.
    std::vector<std::optional<std::uint64_t>> read(missing.size());
    std::unordered_set<std::uint64_t> wanted;
    for (std::size_t i = 0; i < missing.size(); ++i)
        if ((read[i] = read_handle(f, {"APPID", up(missing[i])})) && !wanted.insert(*read[i]).second) read[i].reset();
    if (!wanted.empty()) {
        std::unordered_set<std::uint64_t> held;
        for (const Tag& t : tags)
            if ((t.code == gc::kHandle || t.code == gc::kStyleHandle) && t.value.is_text())
                if (auto v = usable(t.text()); v && wanted.contains(*v)) held.insert(*v);
        for (auto& r : read)
            if (r && held.contains(*r)) r.reset();
    }

    constexpr std::uint64_t kLast = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t top = max_handle(tags);
    std::uint64_t next = std::max(seed(tags), top == kLast ? kLast : top + 1);
    const std::string owner = head_handle(body_of(tags, recs[table])).value_or("0");
    TagList added;
    for (std::size_t i = 0; i < missing.size(); ++i) {
        const std::string& name = missing[i];
        added.push_back(Tag::text(gc::kType, "APPID"));
        if (read[i]) {
            added.push_back(Tag::text(gc::kHandle, hex(*read[i])));
        } else {
            added.push_back(Tag::text(gc::kHandle, hex(next)));
            if (next != kLast) ++next;
        }
        added.push_back(Tag::text(gc::kOwner, owner));
        added.push_back(Tag::text(gc::kSubclass, "AcDbSymbolTableRecord"));
        added.push_back(Tag::text(gc::kSubclass, "AcDbRegAppTableRecord"));
        added.push_back(Tag::text(2, name));
        added.push_back(Tag::integer(70, 0));
    }
    for (std::size_t i = recs[table].start + 1; i < recs[table].end; ++i) {
        if (tags[i].code != 70) continue;
        const std::int64_t old = tags[i].value.as_i64();
        const auto n = static_cast<std::int64_t>(missing.size());
        tags[i] = Tag::integer(70, old > std::numeric_limits<std::int64_t>::max() - n ? std::numeric_limits<std::int64_t>::max()
                                                                                        : old + n);
        break;
    }
    const std::size_t at = recs[endtab].start, k = added.size();
    if (tags.capacity() - tags.size() >= k) {
        tags.insert(tags.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(added.begin()),
                    std::make_move_iterator(added.end()));
        return;
    }
    // A list without the room is made again side by side, rather than grown and moved along on
    // one thread (tens of millions of groups after a few records of the tables).
    TagList out;
    brivok_base::resize_populated(out, tags.size() + k);
    brivok_base::parallel_runs(out.size(), std::size_t{1} << 18, [&](std::size_t from, std::size_t to) {
        // Each stretch of `out` from the groups before the records go in, the records, the rest.
        auto fill = [&](TagList& source, std::size_t lo, std::size_t hi, std::size_t shift) {
            if (lo >= hi) return;
            std::move(source.begin() + static_cast<std::ptrdiff_t>(lo - shift), source.begin() + static_cast<std::ptrdiff_t>(hi - shift),
                      out.begin() + static_cast<std::ptrdiff_t>(lo));
        };
        fill(tags, from, std::min(to, at), 0);
        fill(added, std::max(from, at), std::min(to, at + k), at);
        fill(tags, std::max(from, at + k), to, k);
    });
    tags = std::move(out);
}

}  // namespace brivok_io::dxf_raw
