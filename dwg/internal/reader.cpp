#include "dwg/internal/reader.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <unordered_set>

#include <fmt/format.h>

#include "base/file.hpp"
#include "base/pages.hpp"
#include "base/parallel.hpp"
#include "dwg/error.hpp"
#include "dwg/internal/bits.hpp"
#include "dwg/internal/container.hpp"
#include "dwg/internal/crc.hpp"
#include "dwg/internal/header_vars.hpp"
#include "dwg/internal/objects.hpp"
#include "dwg/internal/proxy.hpp"
#include "dwg/internal/schema.hpp"
#include "dwg/internal/text.hpp"
#include "dwg/internal/writer.hpp"

namespace brivok_dwg::internal {

namespace {

using Span = std::span<const std::uint8_t>;

std::expected<std::vector<Class>, std::string> decode_classes(Span sec, Release r, std::uint8_t maint) {
    bool high = (r >= Release::AC1024 && maint > 3) || r >= Release::AC1032;
    auto body = section_body(sec, classes_sentinel, classes_end_sentinel, high, "class section");
    if (!body) return std::unexpected(body.error());
    const std::uint64_t start = body->offset * 8, end = (body->offset + body->size) * 8;
    BitReader d(sec.data(), sec.size(), start, end);
    BitReader strings;
    if (r >= Release::AC1021) {
        std::uint64_t bits = d.RL();
        std::uint64_t endbit = start + bits;
        if (bits < 17 || endbit > end) return std::unexpected(err::damaged("class section"));
        BitReader probe(sec.data(), sec.size(), start, endbit);
        probe.seek(endbit - 1);
        std::uint64_t stop = endbit - 1;
        if (probe.B()) {
            std::uint64_t at = endbit - 1 - 16;
            probe.seek(at);
            std::uint64_t len = probe.RS();
            if (len & 0x8000) {
                at -= 16;
                probe.seek(at);
                len = (len & 0x7FFF) | static_cast<std::uint64_t>(probe.RS()) << 15;
            }
            if (len > at - start) return std::unexpected(err::damaged("class section"));
            stop = at - len;
            strings = BitReader(sec.data(), sec.size(), stop, at);
        }
        d.set_end(stop);
    }
    BitReader& str = r >= Release::AC1021 ? strings : d;
    const bool unicode = r >= Release::AC1021;
    std::vector<Class> out;
    std::size_t count = SIZE_MAX;
    if (r >= Release::AC1018) {
        std::uint16_t max_number = d.BS();
        d.RC();
        d.RC();
        d.B();
        count = max_number >= 500 ? max_number - 499u : 0;
    }
    while (out.size() < count && d.remaining() >= 8 && d.ok()) {
        Class c;
        c.number = d.BS();
        c.proxy_flags = d.BS();
        c.app = str.TV(unicode);
        c.cpp = str.TV(unicode);
        c.dxf = str.TV(unicode);
        c.zombie = d.B();
        c.entity = d.BS() == 0x1F2;
        if (r >= Release::AC1018) {
            c.instances = d.BL();
            c.dwg_version = d.BL();
            c.maint_version = d.BL();
            d.BL();
            d.BL();
        }
        if (!d.ok()) break;
        out.push_back(std::move(c));
    }
    if (!d.ok() || !str.ok()) return std::unexpected(err::damaged("class section"));
    // Type numbers index the list from 500 on; keep the list dense in that order.
    std::vector<Class> dense;
    for (const Class& c : out) {
        if (c.number < 500 || c.number - 500u > out.size() + 64) continue;
        if (dense.size() <= c.number - 500u) dense.resize(c.number - 499u);
        dense[c.number - 500u] = c;
    }
    return dense;
}

// The objects of a file that lost its object map, found one after another in the object data
// from where the first may begin: each object's frame (size, CRC, type, handle) tells where the
// next begins. Past bytes that hold no object (a page cut off, left as zero bytes) the search goes
// on at the next place where an object and the one after it both hold, so that stray bytes that
// happen to pass one object's checks are not taken for one.
std::vector<MapEntry> find_objects(const Container& c, const Document& doc) {
    ObjectContext ctx{doc.release, &doc.classes, {}, c.objects};
    const std::uint64_t size = c.objects->size();
    std::vector<MapEntry> out;
    std::uint64_t at = c.objects_from;
    bool synced = false;
    while (at < size) {
        auto f = frame_at(at, ctx);
        if (f && !synced) {
            auto next = frame_at(f->next, ctx);
            if (!next && f->next < size) f.reset();
        }
        if (!f) {
            synced = false;
            ++at;
            continue;
        }
        synced = true;
        out.push_back({f->handle, at});
        at = f->next;
    }
    return out;
}

// The header variables of a file that lost them, as far as its objects tell them: the control
// objects of the tables, the named objects dictionary and the blocks of model and paper space.
void salvage_header(Document& doc) {
    static constexpr std::pair<std::uint16_t, std::string_view> controls[] = {
        {48, "@BLOCK_CONTROL"}, {50, "@LAYER_CONTROL"}, {52, "@STYLE_CONTROL"},    {56, "@LTYPE_CONTROL"},
        {60, "@VIEW_CONTROL"},  {62, "@UCS_CONTROL"},   {64, "@VPORT_CONTROL"},    {66, "@APPID_CONTROL"},
        {68, "@DIMSTYLE_CONTROL"}, {70, "@VP_ENT_HDR_CONTROL"}};
    auto put = [&](std::string_view name, HandleRef h) {
        if (!h.value || doc.header.find(name)) return;
        HeaderVar& v = doc.header.vars.emplace_back();
        v.name = name;
        v.value.v = h;
    };
    std::uint64_t highest = 0;
    for (const auto* list : {&doc.entities, &doc.objects})
        for (const auto& r : *list) {
            highest = std::max(highest, r->common.handle);
            for (auto [type, name] : controls)
                if (r->type == type) put(name, HandleRef{5, r->common.handle});
            if (r->name == "DICTIONARY" && r->common.owner == 0) put("@DICTIONARY_NAMED_OBJECTS", HandleRef{5, r->common.handle});
            if (r->name == "BLOCK_RECORD" && r->schema && r->schema->slot("name") >= 0) {
                const std::string name = upper(fv(*r, "name").text());
                if (name == "*MODEL_SPACE") put("@BLOCK_RECORD_MSPACE", HandleRef{5, r->common.handle});
                if (name == "*PAPER_SPACE") put("@BLOCK_RECORD_PSPACE", HandleRef{5, r->common.handle});
            }
        }
    put("HANDSEED", HandleRef{0, highest + 1});
}

}  // namespace

std::expected<std::vector<MapEntry>, std::string> decode_map(Span m, std::size_t objects_size) {
    // The blocks' bounds first, one after another (each block's size says where the next one
    // begins), up to the empty block or to a bound that does not hold, which is the answer once
    // the blocks before it have been read.
    struct Block {
        std::size_t at, size;
    };
    std::vector<Block> blocks;
    bool bounds_hold = true;
    for (std::size_t at = 0;;) {
        if (at + 2 > m.size()) {
            bounds_hold = false;
            break;
        }
        std::size_t size = static_cast<std::size_t>(m[at]) << 8 | m[at + 1];
        if (size < 2 || size > m.size() - at || m.size() - at - size < 2) {
            bounds_hold = false;
            break;
        }
        blocks.push_back({at, size});
        if (size == 2) break;
        at += size + 2;
    }
    // Each block's deltas start again from zero, so the blocks are read apart: in runs side by
    // side, the first block in order that fails giving the answer.
    struct Run {
        std::vector<MapEntry> entries;
        std::optional<std::string> error;
    };
    const std::size_t parts = std::clamp<std::size_t>(blocks.size() / 64, 1, brivok_base::hardware_threads());
    std::vector<Run> runs(parts);
    brivok_base::parallel_tasks(parts, [&](std::size_t k) {
        Run& run = runs[k];
        // An entry takes two bytes at least: room for that many spares the list its regrowth,
        // and the room never filled costs no memory.
        const std::size_t first = blocks.size() * k / parts, last = blocks.size() * (k + 1) / parts;
        if (last > first) run.entries.reserve((blocks[last - 1].at + blocks[last - 1].size - blocks[first].at) / 2);
        for (std::size_t b = first; b < last; ++b) {
            const auto [at, size] = blocks[b];
            std::uint16_t crc = static_cast<std::uint16_t>(m[at + size] << 8 | m[at + size + 1]);
            if (crc16(crc16_seed, &m[at], size) != crc) {
                run.error = err::checksum("object map");
                return;
            }
            BitReader r(m.data(), m.size(), (at + 2) * 8, (at + size) * 8);
            std::uint64_t handle = 0;
            std::int64_t offset = 0;
            while (r.remaining() > 0) {
                handle += r.UMC();
                offset += r.MC();
                if (!r.ok() || offset < 0 || static_cast<std::uint64_t>(offset) >= objects_size) {
                    run.error = err::damaged("object map");
                    return;
                }
                run.entries.push_back({handle, static_cast<std::uint64_t>(offset)});
            }
        }
    });
    std::size_t total = 0;
    for (Run& run : runs) {
        if (run.error) return std::unexpected(std::move(*run.error));
        total += run.entries.size();
    }
    if (!bounds_hold) return std::unexpected(err::damaged("object map"));
    // Joined side by side.
    std::vector<std::size_t> at(parts + 1);
    for (std::size_t k = 0; k < parts; ++k) at[k + 1] = at[k] + runs[k].entries.size();
    std::vector<MapEntry> out;
    out.reserve(total);
    brivok_base::resize_populated(out, total);
    brivok_base::parallel_tasks(parts, [&](std::size_t k) {
        std::copy(runs[k].entries.begin(), runs[k].entries.end(), out.begin() + static_cast<std::ptrdiff_t>(at[k]));
        std::vector<MapEntry>().swap(runs[k].entries);
    });
    return out;
}

std::expected<Document, std::string> read_dwg(Span file, const ReadOptions& options, ReadReport* report) {
    if (file.size() < 6 || file[0] != 'A' || file[1] != 'C') return std::unexpected(err::not_dwg());
    std::string code(reinterpret_cast<const char*>(file.data()), 6);
    auto release = release_from_code(code);
    if (!release) return std::unexpected(err::release_not_supported(code));

    // The map decoded while the object data is decompressed, where the container allows.
    std::optional<std::expected<std::vector<MapEntry>, std::string>> early_map;
    std::exception_ptr map_thrown;
    auto map_read = [&](Span handles, std::uint64_t objects_size) {
        try {
            early_map = decode_map(handles, objects_size);
        } catch (...) {
            map_thrown = std::current_exception();
        }
    };
    auto c = read_container(file, *release, options.max_decompressed, false, map_read);
    if (!c) return std::unexpected(c.error());
    // The container holds copies of all it needs of the file: a mapped file's pages go before
    // the records come.
    brivok_base::release_read_pages_apart(file.data(), file.size());
    Document doc;
    doc.release = *release;
    doc.codepage = c->codepage;
    doc.maintenance = c->maintenance;

    // A file cut short may have lost its header variables, its classes and its object map: it
    // is read without them, for what its objects hold (see salvage_header).
    bool header_lost = false;
    auto frame = decode_header(c->header, doc.release, doc.maintenance, doc.header);
    if (!frame) {
        if (!c->cut_short) return std::unexpected(frame.error());
        header_lost = true;
        doc.header = Header();
        frame = HeaderFrame{};
    }
    // MEASUREMENT sits in the template section: a description (its length, in UTF-16 units from
    // R2007, and its bytes), then the value.
    if (c->templ.size() >= 4) {
        std::size_t len = le16(c->templ.data()) * (doc.release >= Release::AC1021 ? 2u : 1u);
        if (len + 4 <= c->templ.size()) {
            HeaderVar m{"MEASUREMENT", {}};
            m.value.v = std::int64_t{le16(c->templ.data() + 2 + len)};
            doc.header.vars.push_back(std::move(m));
        }
    }
    ReadReport local;
    ReadReport& rep = report ? *report : local;
    rep.header_detail = frame->detail;

    auto classes = decode_classes(c->classes, doc.release, doc.maintenance);
    if (classes) doc.classes = std::move(*classes);
    else if (!c->cut_short) return std::unexpected(classes.error());
    const bool classes_lost = !classes;

    if (map_thrown) std::rethrow_exception(map_thrown);
    auto map = early_map ? std::move(*early_map) : decode_map(c->handles, c->objects->size());
    if (!map && c->cut_short) map = find_objects(*c, doc);
    if (!map) return std::unexpected(map.error());
    rep.objects = map->size();

    doc.object_data = c->objects;
    doc.object_data_release = doc.release;
    // Maps list handles in ascending order; only a map that does not needs the check for
    // repeats.
    bool ascending = std::adjacent_find(map->begin(), map->end(), [](const MapEntry& a, const MapEntry& b) {
                         return a.handle >= b.handle;
                     }) == map->end();
    const std::size_t parts = ascending ? std::min(brivok_base::hardware_threads(), map->size() / 4096) : 0;
    // Records take about 5 to 15 times the bytes they are read from, and a table whose cells
    // leave most of their fields out some 650 times (a few bits give each cell its whole row of
    // values); far more means counts that no real file has. Decoded side by side, their blocks
    // come from one room of addresses taken now (see LimitedResource), of the most that real
    // files take.
    const std::uint64_t limit = 1024 * c->objects->size() + (std::uint64_t{64} << 20);
    const std::uint64_t room = parts < 2 ? 0 : std::min<std::uint64_t>(limit, 16 * c->objects->size() + (std::uint64_t{64} << 20));
    ObjectContext ctx{doc.release, &doc.classes, {}, c->objects,
                      std::make_shared<Arena>(std::make_shared<LimitedResource>(limit, static_cast<std::size_t>(room)))};
    for (const Class& k : doc.classes) ctx.class_schemas.push_back(schema_for_class(k.dxf));
    // Objects never overlap, so the bytes of all objects read cannot pass the size of the
    // object data: a map that sends the reader over the same data again is damaged. A handle
    // listed twice is read once.
    std::uint64_t budget = c->objects->size();
    auto count_proxied = [&](std::string_view name) {
        if (auto it = doc.proxied.find(name); it != doc.proxied.end()) ++it->second;
        else doc.proxied.emplace(std::string(name), 1);
    };
    // A decoded object taken into the document, in map order; an error ends the read.
    auto take = [&](Decoded& o, std::uint64_t handle) -> std::optional<std::string> {
        if (o.size > budget) return err::damaged("object map");
        budget -= o.size;
        if (o.outcome == Outcome::Misread) rep.misreads.push_back({handle, std::string(o.name), o.detail, o.misread});
        if (!o.rec) return std::nullopt;
        if (o.outcome == Outcome::Decoded) ++rep.decoded;
        if (is_proxy(*o.rec)) {
            count_proxied(o.name);
            name_restored_proxy(*o.rec, doc);
        }
        if (o.rec->entity) doc.entities.push_back(std::move(o.rec));
        else doc.objects.push_back(std::move(o.rec));
        return std::nullopt;
    };
    // An object whose frame is damaged is left out, and the read goes on.
    auto refuse = [&](const MapEntry& e) {
        Refused r = refused_object(e.offset, ctx);
        rep.left_out.push_back({e.handle, std::string(r.type), r.checksum});
    };
    // One object after another from entry `from` on.
    auto serial = [&](std::size_t from) -> std::optional<std::string> {
        std::unordered_set<std::uint64_t> seen;
        try {
            for (std::size_t i = from; i < map->size(); ++i) {
                const MapEntry& e = (*map)[i];
                if (!ascending && !seen.insert(e.handle).second) continue;
                auto o = decode_object(e.offset, e.handle, ctx);
                if (!o) {
                    refuse(e);
                    continue;
                }
                if (auto failed = take(*o, e.handle)) return failed;
            }
        } catch (const ArenaFull&) {
            return err::damaged("object data");
        }
        return std::nullopt;
    };
    std::optional<std::string> failed;
    if (parts < 2) {
        failed = serial(0);
    } else {
        // Objects are independent: stretches of the map are decoded side by side, each into an
        // arena of its own under the one limit, then taken in map order as above. Objects differ
        // much in cost, so a thread takes the next stretch once it is free rather than an equal
        // share of the map; the stretches are many, so that the last ones end close together. A
        // stretch stops once the stretches together have read more bytes than the object data
        // holds; the entries after it are read one after another, where the budget then ends the
        // read as it would.
        enum : std::uint8_t { has_record = 1, is_entity = 2, proxied = 4, misread = 8 };
        struct Part {
            // Of each object decoded, in map order: its bytes and what it is.
            std::vector<std::uint64_t> sizes;
            std::vector<std::uint8_t> kind;
            std::vector<std::shared_ptr<Record>> recs;  // those with a record
            // The few misread or proxied: what taking them in order needs.
            struct Odd {
                std::size_t at;  // in `kind`
                std::size_t entry;  // in the map
                std::string_view name;
                std::string detail;
                std::shared_ptr<Record> misread;
            };
            std::vector<Odd> odd;
            std::uint64_t bytes = 0;
            std::size_t decoded = 0, entities = 0, objects = 0;
            std::vector<std::size_t> refused;  // map entries whose frame is damaged
            std::exception_ptr thrown;
            bool stopped = false;
            std::size_t upto = 0;  // the map entry the stretch stopped at
        };
        const std::size_t threads = brivok_base::hardware_threads();
        const std::size_t stretches = std::min(threads * 32, map->size() / 4096);
        std::vector<Part> runs(stretches);
        std::atomic<std::uint64_t> read{0};
        const std::uint64_t total = budget;
        auto from_of = [&](std::size_t k) { return map->size() * k / stretches; };
        brivok_base::parallel_each(stretches, [&](std::size_t k) {
            Part& part = runs[k];
            ObjectContext own = ctx;
            // Its first buffer large enough to come straight from the system, as the later ones
            // do: buffers the allocator handed out would stay with it when the records go, and
            // the many stretches' small first buffers added up to 100 MB through the rest of the
            // open.
            own.arena = std::make_shared<Arena>(ctx.arena->upstream, LimitedResource::system_block);
            const std::size_t to = from_of(k + 1);
            part.sizes.reserve(to - from_of(k));
            part.kind.reserve(to - from_of(k));
            part.recs.reserve(to - from_of(k));
            // The bytes read are told the other stretches now and then, not at every object: a
            // counter all threads add to at once holds them all up.
            std::uint64_t untold = 0;
            try {
                for (std::size_t i = from_of(k); i < to; ++i) {
                    if (untold >= (std::uint64_t{1} << 16)) {
                        read.fetch_add(untold, std::memory_order_relaxed);
                        untold = 0;
                    }
                    if (read.load(std::memory_order_relaxed) + untold > total) {
                        part.stopped = true;
                        part.upto = i;
                        break;
                    }
                    auto o = decode_object((*map)[i].offset, (*map)[i].handle, own);
                    if (!o) {
                        part.refused.push_back(i);
                        continue;
                    }
                    untold += o->size;
                    part.bytes += o->size;
                    part.sizes.push_back(o->size);
                    const Record* r = o->rec.get();
                    std::uint8_t kind = o->outcome == Outcome::Misread ? misread : 0;
                    if (r) {
                        kind |= has_record | (r->entity ? is_entity : 0) | (is_proxy(*r) ? proxied : 0);
                        if (o->outcome == Outcome::Decoded) ++part.decoded;
                        ++(r->entity ? part.entities : part.objects);
                        // Needs nothing but the classes, so it is done here rather than in order.
                        if (kind & proxied) name_restored_proxy(*o->rec, doc);
                        part.recs.push_back(std::move(o->rec));
                    }
                    if (kind & (misread | proxied))
                        part.odd.push_back({part.kind.size(), i, o->name, std::move(o->detail), std::move(o->misread)});
                    part.kind.push_back(kind);
                }
            } catch (...) {
                part.thrown = std::current_exception();
            }
            read.fetch_add(untold, std::memory_order_relaxed);
            // The stretch's last buffer's rest goes to the stretches after it.
            own.arena->memory.give_back_rest();
        });
        // Taken in map order as `take` takes them: a stretch whose bytes fit the budget at once,
        // else object by object up to the one that does not. The records are then put in their
        // places side by side; stretches [placed, upto) wait for that.
        auto take_odd = [&](const Part::Odd& odd, std::uint8_t kind) {
            if (kind & misread) rep.misreads.push_back({(*map)[odd.entry].handle, std::string(odd.name), odd.detail, odd.misread});
            if (kind & proxied) count_proxied(odd.name);
        };
        std::size_t placed = 0;
        auto place = [&](std::size_t upto) {
            std::vector<std::size_t> ent_at(upto), obj_at(upto);
            std::size_t ne = doc.entities.size(), no = doc.objects.size();
            for (std::size_t k = placed; k < upto; ++k) {
                ent_at[k] = ne;
                obj_at[k] = no;
                ne += runs[k].entities;
                no += runs[k].objects;
            }
            // Their pages are made present on every core first: a million records' places are
            // tens of megabytes, which this thread alone would fault in while the others wait.
            brivok_base::resize_populated(doc.entities, ne);
            brivok_base::resize_populated(doc.objects, no);
            brivok_base::parallel_each(upto - placed, [&](std::size_t t) {
                const std::size_t k = placed + t;
                Part& part = runs[k];
                std::size_t e = ent_at[k], o = obj_at[k], r = 0;
                for (const std::uint8_t kind : part.kind) {
                    if (!(kind & has_record)) continue;
                    if (kind & is_entity) doc.entities[e++] = std::move(part.recs[r++]);
                    else doc.objects[o++] = std::move(part.recs[r++]);
                }
                part = Part();
            });
            placed = upto;
        };
        for (std::size_t k = 0; k < stretches && !failed; ++k) {
            Part& part = runs[k];
            const std::size_t count = part.kind.size();
            if (part.bytes <= budget) {
                budget -= part.bytes;
                rep.decoded += part.decoded;
                for (const Part::Odd& odd : part.odd) take_odd(odd, part.kind[odd.at]);
            } else {
                std::size_t next_odd = 0;
                for (std::size_t j = 0; j < count; ++j) {
                    if (part.sizes[j] > budget) {
                        failed = err::damaged("object map");
                        break;
                    }
                    budget -= part.sizes[j];
                    const std::uint8_t kind = part.kind[j];
                    if (next_odd < part.odd.size() && part.odd[next_odd].at == j) take_odd(part.odd[next_odd++], kind);
                    if ((kind & has_record) && !(kind & misread)) ++rep.decoded;
                }
            }
            if (failed) break;
            for (std::size_t i : part.refused) refuse((*map)[i]);
            if (part.thrown) {
                try {
                    std::rethrow_exception(part.thrown);
                } catch (const ArenaFull&) {
                    failed = err::damaged("object data");
                }
            } else if (part.stopped) {
                place(k + 1);
                failed = serial(part.upto);
            }
            if (part.stopped) break;
        }
        if (!failed) place(stretches);
    }
    if (failed) return std::unexpected(std::move(*failed));
    // Objects there were, and none could be read: the object data is lost, not some objects.
    if (!map->empty() && rep.left_out.size() == map->size()) return std::unexpected(err::damaged("object data"));
    if (doc.release <= Release::AC1018) texts_to_utf8(doc);
    if (header_lost) salvage_header(doc);
    if (c->cut_short) doc.findings.push_back(err::cut_short(header_lost, classes_lost));
    if (c->damaged_pages) doc.findings.push_back(err::object_pages_damaged(c->damaged_pages));
    constexpr std::size_t listed = 20;
    for (std::size_t i = 0; i < rep.left_out.size() && i < listed; ++i) {
        const auto& l = rep.left_out[i];
        doc.findings.push_back(err::object_left_out(l.handle, l.type, l.checksum));
    }
    if (rep.left_out.size() > listed) doc.findings.push_back(err::more_objects_left_out(rep.left_out.size() - listed));
    return doc;
}

}  // namespace brivok_dwg::internal
