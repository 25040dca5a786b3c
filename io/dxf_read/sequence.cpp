#include "io/dxf_read/sequence.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <new>
#include <span>

#include "base/parallel.hpp"

#include "doc/entity/descriptor.hpp"
#include "doc/json_object.hpp"
#include "dxf/group_code.hpp"
#include "dxf/number.hpp"
#include "doc/tables/name.hpp"
#include "io/dxf_read/entity.hpp"
#include "io/dxf_read/blocks.hpp"
#include "io/dxf_read/ext.hpp"
#include "io/dxf_raw/scan.hpp"
#include "dxf/tag_reader.hpp"
#include "io/dxf_read/sequence_commit.hpp"

namespace brivok_io::dxf_read {

namespace gc = brivok_dxf::gc;

using brivok_doc::Handle;
using brivok_geom::Vec3;
using entity::describe;
using entity::Entity;
using entity::EntityKind;
using Type = EntityKind::Type;

// ---- Records ----

RecordCursor::RecordCursor(Tags tags) : tags_(tags) {
    while (pos_ < tags_.size() && tags_[pos_].code != gc::kType) ++pos_;
    load();
}

void RecordCursor::load() {
    if (pos_ >= tags_.size()) {
        cur_ = RecordView{};
        return;
    }
    std::size_t end = pos_ + 1;
    while (end < tags_.size() && tags_[end].code != gc::kType) ++end;
    cur_.type = text_view(tags_[pos_], buf_);
    cur_.tags = tags_.subspan(pos_ + 1, end - pos_ - 1);
}

void RecordCursor::advance() {
    if (pos_ >= tags_.size()) return;
    pos_ += 1 + cur_.tags.size();
    load();
}

std::optional<std::string_view> owner_of(Tags tags, std::string& buf) {
    bool inside = false;
    for (const Tag& t : tags) {
        if (t.code >= gc::kXdataString) break;
        if (t.code == gc::kAppGroup) {
            std::string_view v = brivok_dxf::trim(text_view(t, buf));
            if (!v.empty() && v.front() == '{') inside = true;
            else if (!v.empty() && v.front() == '}') inside = false;
        } else if (t.code == gc::kOwner && !inside) {
            return text_view(t, buf);
        }
    }
    return std::nullopt;
}

using internal::Committer;
using internal::Parsed;
using internal::Parser;

namespace {

class ListSink final : public ItemSink {
public:
    explicit ListSink(std::vector<EntityItem>& out) : out_(out) {}
    void add(std::optional<std::string_view> owner, bool paper, std::shared_ptr<Entity> e) override {
        EntityItem item{owner ? std::optional<std::string>(std::string(*owner)) : std::nullopt, paper, std::move(*e)};
        out_.push_back(std::move(item));
    }

private:
    std::vector<EntityItem>& out_;
};

// Sections from this many groups on are read in parts side by side, each part at least this large.
constexpr std::size_t kPartGroups = std::size_t{1} << 17;

// Where the parts of a large sequence begin: at records that are never members of a run (a cut
// before a VERTEX, ATTRIB or SEQEND would part it from its POLYLINE or INSERT), so that each part
// reads its records exactly as one pass over the whole would.
std::vector<std::size_t> part_starts(Tags tags, std::size_t parts) {
    std::vector<std::size_t> starts{0};
    std::string buf;
    for (std::size_t k = 1; k < parts; ++k) {
        std::size_t i = std::max(tags.size() / parts * k, starts.back() + 1);
        for (; i < tags.size(); ++i) {
            if (tags[i].code != gc::kType) continue;
            const std::string_view type = text_view(tags[i], buf);
            if (type != "SEQEND" && type != "VERTEX" && type != "ATTRIB") break;
        }
        if (i >= tags.size()) break;
        starts.push_back(i);
    }
    return starts;
}

void parse_in_parts(Tags tags, std::size_t parts, brivok_doc::Drawing& d, Rx& rx, ItemSink& sink) {
    const std::vector<std::size_t> starts = part_starts(tags, parts);
    struct Part {
        std::vector<Parsed> items;
        std::vector<EntityKind> extras;
        std::deque<std::string> owners;
    };
    std::vector<Part> read(starts.size());
    brivok_base::parallel_tasks(starts.size(), [&](std::size_t k) {
        const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : tags.size();
        Part& part = read[k];
        // One item for every eight groups is about what drawings hold.
        part.items.reserve((end - starts[k]) / 8);
        Parser(rx, part.owners).run(tags.subspan(starts[k], end - starts[k]), [&part](Parsed&& p, std::span<EntityKind> extras) {
            for (EntityKind& x : extras) part.extras.push_back(std::move(x));
            part.items.push_back(std::move(p));
        });
    });
    (void)internal::commit_parts(read, d, rx, [&sink](std::size_t) -> ItemSink& { return sink; }, [](Part&) {});
}

}  // namespace

void parse_entities(Tags tags, brivok_doc::Drawing& d, Rx& rx, ItemSink& sink) {
    const std::size_t parts = std::min(brivok_base::hardware_threads(), tags.size() / kPartGroups);
    if (parts > 1 && tags.size() <= std::numeric_limits<std::uint32_t>::max()) {
        parse_in_parts(tags, parts, d, rx, sink);
        return;
    }
    Committer commit(d, rx, sink);
    Parser(rx, rx.owner_texts.emplace_back()).run(tags, [&commit](Parsed&& p, std::span<EntityKind> extras) {
        commit.commit(std::move(p), extras);
    });
}

void parse_entity_spans(std::span<const Tags> spans, std::span<ItemSink* const> sinks, brivok_doc::Drawing& d, Rx& rx) {
    // The owner texts and the items are kept by thread, not by span: the spans (of many small
    // blocks, say) would each make, grow and free lists of their own, from the arena of the
    // thread that read them, and freed by another.
    struct Part {
        std::span<Parsed> items;  // in the list of the thread that read the span
        std::vector<EntityKind> extras;
    };
    std::vector<Part> read(spans.size());
    struct At {
        std::size_t list = 0, from = 0, to = 0;  // the span's items: [from, to) of that thread's list
    };
    std::vector<At> at(spans.size());
    std::atomic<std::size_t> next{0};
    const std::size_t threads = std::clamp<std::size_t>(spans.size() / 64, 1, brivok_base::hardware_threads());
    std::vector<std::deque<std::string>> owners(threads);
    std::vector<std::vector<Parsed>> items(threads);
    brivok_base::parallel_tasks(threads, [&](std::size_t t) {
        std::vector<Parsed>& list = items[t];
        for (std::size_t k = next++; k < spans.size(); k = next++) {
            Part& part = read[k];
            const std::size_t from = list.size();
            Parser(rx, owners[t]).run(spans[k], [&](Parsed&& p, std::span<EntityKind> extras) {
                for (EntityKind& x : extras) part.extras.push_back(std::move(x));
                list.push_back(std::move(p));
            });
            at[k] = At{t, from, list.size()};
        }
    });
    for (std::size_t k = 0; k < spans.size(); ++k)
        read[k].items = std::span<Parsed>(items[at[k].list]).subspan(at[k].from, at[k].to - at[k].from);
    for (auto& texts : owners) rx.owner_texts.push_back(std::move(texts));
    (void)internal::commit_parts(read, d, rx, [&sinks](std::size_t k) -> ItemSink& { return *sinks[k]; }, [](Part&) {}, true);
    read = std::vector<Part>();
    brivok_base::parallel_tasks(threads, [&](std::size_t t) { items[t] = std::vector<Parsed>(); });
}

std::vector<EntityItem> parse_entities(Tags tags, brivok_doc::Drawing& d, Rx& rx) {
    std::vector<EntityItem> out;
    ListSink sink(out);
    parse_entities(tags, d, rx, sink);
    return out;
}

std::vector<EntityItem> parse_entities_in_parts(Tags tags, std::size_t parts, brivok_doc::Drawing& d, Rx& rx) {
    std::vector<EntityItem> out;
    ListSink sink(out);
    parse_in_parts(tags, std::max<std::size_t>(parts, 1), d, rx, sink);
    return out;
}

}  // namespace brivok_io::dxf_read
