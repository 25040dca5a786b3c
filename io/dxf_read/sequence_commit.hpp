// The second step of reading an entity sequence: the entities read give way to items with
// their handles, given in file order, their references noted for the steps after the walk, and
// the items handed to the sinks; for a sequence read in parts, side by side where the handle
// book lets it.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/parallel.hpp"
#include "io/dxf_read/sequence_parser.hpp"

namespace brivok_io::dxf_read::internal {

using brivok_doc::Handle;

// Gives read entities their handles in file order, notes their references for later steps and
// hands them to the sink. In three steps, so that the entities themselves are touched side by
// side: `give` (in file order: only the handle book is shared), `settle` (any order, each entity
// just before it is handed over) and `place` (in file order again).
class Committer {
public:
    Committer(brivok_doc::Drawing& d, Rx& rx, ItemSink& sink) : d_(d), rx_(rx), sink_(&sink) {}
    void set_sink(ItemSink& sink) { sink_ = &sink; }

    // The item's handle into `p.given` and those of its extras onto `extra_handles`; 0 where the
    // counter ran out (the read then fails as a whole).
    void give(Parsed& p, std::vector<std::uint64_t>& extra_handles) {
        std::optional<std::uint64_t> file_handle;
        if (p.has_file_handle) file_handle = p.file_handle;
        const std::optional<Handle> h = rx_.handles.assign(d_.next_handle, file_handle);
        p.given = h ? h->value() : 0;
        if (!h) return;
        for (std::uint32_t i = 0; i < p.extras; ++i) {
            const std::optional<Handle> fh = rx_.handles.fresh(d_.next_handle);
            extra_handles.push_back(fh ? fh->value() : 0);
            if (!fh) return;
        }
    }

    // Writes the given handle into the entity; true where it did not keep the handle it was read
    // as keeping.
    static bool settle(Parsed& p) {
        if (p.given == 0) return false;
        Entity& e = *p.e;
        if (e.handle == Handle(p.given)) return false;
        e.handle = Handle(p.given);
        return p.keeps_handle;
    }

    // Hands the item and its extras to the sink; `extra_handles` holds what `give` gave them
    // (consumed from `x` on).
    void place(Parsed&& p, std::span<EntityKind> extras, const std::vector<std::uint64_t>& extra_handles, std::size_t& x) {
        note_refs(p);
        hand(std::move(p), extras, extra_handles, x);
    }

    // `place` in two steps: the references noted (in file order), then the item handed to the
    // sink (in file order for each sink).
    void note_refs(Parsed& p) {
        if (p.given == 0 || !p.refs) return;
        Refs& r = *p.refs;
        const Handle h(p.given);  // what `settle` gives the entity
        if (r.table_style) rx_.table_style_refs.emplace_back(h, std::move(*r.table_style));
        if (r.mleader) rx_.pending_mleaders.emplace_back(h, std::move(*r.mleader));
        if (!r.frozen_layers.empty()) rx_.viewport_frozen_refs.emplace_back(h, std::move(r.frozen_layers));
        if (r.bare_measure) rx_.bare_dimensions.push_back(h);
    }
    void hand(Parsed&& p, std::span<EntityKind> extras, const std::vector<std::uint64_t>& extra_handles, std::size_t& x) {
        hand_each(std::move(p), extras, extra_handles, x,
                  [this](std::optional<std::string_view> owner, bool paper, std::shared_ptr<Entity> e) {
                      sink_->add(owner, paper, std::move(e));
                  });
    }

    // `hand` into the places of a sink opened for items side by side, from `slot` on.
    static void hand_to(Parsed&& p, std::span<EntityKind> extras, const std::vector<std::uint64_t>& extra_handles, std::size_t& x,
                        ItemSink::Putter& to, std::size_t& slot) {
        hand_each(std::move(p), extras, extra_handles, x,
                  [&](std::optional<std::string_view> owner, bool paper, std::shared_ptr<Entity> e) {
                      to.put(slot++, owner, paper, std::move(e));
                  });
    }

    // The item and then its extras, each given to `add(owner, paper, entity)`.
    template <class Add>
    static void hand_each(Parsed&& p, std::span<EntityKind> extras, const std::vector<std::uint64_t>& extra_handles, std::size_t& x,
                          Add&& add) {
        if (p.given == 0) return;
        std::optional<std::string_view> owner;
        if (p.has_owner) owner = p.owner;
        if (extras.empty()) {
            add(owner, p.paper, std::move(p.e));
            return;
        }
        const entity::Common extra_common = p.e->common;
        add(owner, p.paper, std::move(p.e));
        for (EntityKind& k : extras) {
            const std::uint64_t fh = extra_handles[x++];
            if (fh == 0) return;
            add(owner, p.paper, std::make_shared<Entity>(Entity{Handle(fh), extra_common, std::move(k)}));
        }
    }
    // The number of entities `hand` gives the sink for the item.
    static std::size_t handed(const Parsed& p, const std::vector<std::uint64_t>& extra_handles, std::size_t& x) {
        if (p.given == 0) return 0;
        std::size_t n = 1;
        for (std::uint32_t e = 0; e < p.extras; ++e, ++n)
            if (extra_handles[x++] == 0) break;
        return n;
    }

    // All three steps for one item.
    void commit(Parsed&& p, std::span<EntityKind> extras) {
        one_.clear();
        give(p, one_);
        if (settle(p)) ++broken_assumptions_;
        std::size_t x = 0;
        place(std::move(p), extras, one_, x);
    }

    void count_broken(std::size_t n) { broken_assumptions_ += n; }
    // Entities that did not keep the handle they were read as keeping.
    std::size_t broken_assumptions() const { return broken_assumptions_; }

private:
    brivok_doc::Drawing& d_;
    Rx& rx_;
    ItemSink* sink_;
    std::vector<std::uint64_t> one_;
    std::size_t broken_assumptions_ = 0;
};

// Where `threads` threads begin in a row of parts so that each takes about as many items: thread
// t takes the parts [cuts[t], cuts[t + 1]).
template <class Part>
std::vector<std::size_t> item_cuts(const std::vector<Part>& parts, std::size_t threads) {
    std::size_t total = 0;
    for (const Part& part : parts) total += part.items.size();
    std::vector<std::size_t> cuts{0};
    std::size_t k = 0, before = 0;
    for (std::size_t t = 1; t < threads; ++t) {
        while (k < parts.size() && before + parts[k].items.size() <= total * t / threads) before += parts[k++].items.size();
        cuts.push_back(k);
    }
    cuts.push_back(parts.size());
    return cuts;
}

// Gives the items of the parts their handles as `Committer::give` gives them one after another in
// file order (counting into `handed` the entities each part then hands over), side by side where
// the book lets file handles be taken so; false, with nothing given, where it does not or a file
// handle comes twice (the book then decides in file order, on one thread). With `refs` the items'
// references are noted too, in file order. The entities are settled as they are handed over:
// their memory is then touched once.
template <class Part>
bool give_side_by_side(std::vector<Part>& parts, const std::vector<std::size_t>& cuts, brivok_doc::Drawing& d, Rx& rx,
                       std::vector<std::vector<std::uint64_t>>& extra_handles, std::vector<std::size_t>& handed, Committer* refs) {
    HandleBook& book = rx.handles;
    if (!book.marks_side_by_side(d.next_handle)) return false;
    // A file handle at or above the counter would move it: left to the book.
    const std::uint64_t below = d.next_handle.next();
    // Part by part, taken as threads get free (as many threads as the cuts give): what each part
    // does depends on nothing but the part, and a thread held up holds the step up by one part.
    auto each_part = [&](auto&& step) {
        if (cuts.size() <= 2) {
            for (std::size_t k = 0; k < parts.size(); ++k) step(k);
        } else {
            brivok_base::parallel_each(parts.size(), step);
        }
    };
    std::vector<std::size_t> fresh(parts.size(), 0);  // of each part: the fresh handles it takes
    std::atomic<bool> in_turn{false};
    // Counted here and stored once: the neighbouring parts are another thread's.
    each_part([&](std::size_t k) {
        std::size_t taken = 0;
        for (Parsed& p : parts[k].items) {
            p.given = 0;
            if (p.has_file_handle && Handle::from_file(p.file_handle)) {
                if (p.file_handle < below && book.mark(p.file_handle)) p.given = p.file_handle;
                else in_turn.store(true, std::memory_order_relaxed);
            } else {
                ++taken;
            }
            taken += p.extras;
        }
        fresh[k] = taken;
    });
    if (in_turn.load()) {
        each_part([&](std::size_t k) {
            for (Parsed& p : parts[k].items)
                if (p.given != 0) {
                    book.unmark(p.given);
                    p.given = 0;
                }
        });
        return false;
    }
    // The fresh handles in file order; fewer when the counter runs out (the read then fails).
    std::vector<std::size_t> first(parts.size());
    std::size_t total = 0;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        first[k] = total;
        total += fresh[k];
    }
    std::vector<std::uint64_t> pool;
    pool.reserve(total);
    for (std::size_t i = 0; i < total; ++i) {
        const std::optional<Handle> h = book.fresh(d.next_handle);
        if (!h) break;
        pool.push_back(h->value());
    }
    std::vector<std::vector<std::size_t>> with_refs(parts.size());  // of each part: its items with references
    each_part([&](std::size_t k) {
        std::size_t x = first[k], at = 0, given = 0;
        std::vector<std::uint64_t> extras = std::move(extra_handles[k]);
        std::vector<std::size_t> noted;
        auto next = [&]() -> std::uint64_t { return x < pool.size() ? pool[x++] : 0; };
        auto& items = parts[k].items;
        for (std::size_t i = 0; i < items.size(); ++i) {
            Parsed& p = items[i];
            if (p.given == 0) p.given = next();
            if (p.given != 0) {
                for (std::uint32_t e = 0; e < p.extras; ++e) {
                    const std::uint64_t h = next();
                    extras.push_back(h);
                    if (h == 0) break;
                }
            }
            given += Committer::handed(p, extras, at);
            if (refs != nullptr && p.refs) noted.push_back(i);
        }
        extra_handles[k] = std::move(extras);
        handed[k] += given;
        with_refs[k] = std::move(noted);
    });
    if (refs != nullptr)
        for (std::size_t k = 0; k < parts.size(); ++k)
            for (std::size_t i : with_refs[k]) refs->note_refs(parts[k].items[i]);
    return true;
}

// Frees the items of a part handed over, and their extras.
template <class Part>
void free_items(Part& part, std::vector<std::uint64_t>& extra_handles) {
    part.items = decltype(part.items)();
    part.extras = decltype(part.extras)();
    extra_handles = std::vector<std::uint64_t>();
}

// Hands the items of the parts (given their handles) side by side to the one sink of them all,
// into the room it has opened for them, settling each first (counted into `broken` by part);
// `handed`: the number of entities each part hands over.
// The parts' lists are left to the caller: freeing lists in pages of their own here would make
// the threads wait for each other's calls to the system.
template <class Part>
void hand_side_by_side(std::vector<Part>& parts, const std::vector<std::size_t>& cuts, ItemSink& sink,
                       std::vector<std::vector<std::uint64_t>>& extra_handles, const std::vector<std::size_t>& handed,
                       std::vector<std::size_t>& broken) {
    const std::size_t threads = cuts.size() - 1;
    // Where each part's entities begin among those the sink takes.
    std::vector<std::size_t> first(parts.size() + 1, 0);
    for (std::size_t k = 0; k < parts.size(); ++k) first[k + 1] = first[k] + handed[k];
    // The parts taken as each thread gets free (their places are known): a thread the system
    // starts on a busy core then holds up the end by a part, not by its whole share.
    std::atomic<std::size_t> next{0};
    brivok_base::parallel_tasks(threads, [&](std::size_t) {
        const std::unique_ptr<ItemSink::Putter> to = sink.putter();
        for (std::size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < parts.size();) {
            Part& part = parts[k];
            std::size_t x = 0, h = 0, slot = first[k], settled = 0;
            for (Parsed& p : part.items) {
                const std::size_t n = p.extras;
                settled += Committer::settle(p) ? 1 : 0;
                Committer::hand_to(std::move(p), std::span<EntityKind>(part.extras).subspan(x, n), extra_handles[k], h, *to, slot);
                x += n;
            }
            broken[k] += settled;
        }
    });
    sink.close(first.back());
}

// What giving the items of parts their handles leaves for handing them over, by part.
struct Given {
    std::vector<std::vector<std::uint64_t>> extra_handles;  // what the extras were given
    std::vector<std::size_t> broken;  // items that did not keep the handle they were read as keeping (counted as handed)
    std::vector<std::size_t> handed;  // the entities the part hands over
    std::vector<std::size_t> cuts;    // where the threads begin in the row of parts (item_cuts)
};

// The parts' owner texts, kept for the rest of the read.
template <class Part>
void keep_owner_texts(std::vector<Part>& parts, Rx& rx) {
    if constexpr (requires(Part& p) { p.owners; })
        for (Part& part : parts) rx.owner_texts.push_back(std::move(part.owners));
}

// Each sink is told once of all the items that parts in a row give it.
template <class Part, class SinkOf>
void tell_sinks(std::vector<Part>& parts, SinkOf& sink_of) {
    for (std::size_t k = 0; k < parts.size();) {
        ItemSink& sink = sink_of(k);
        std::size_t total = 0;
        for (; k < parts.size() && &sink_of(k) == &sink; ++k) total += parts[k].items.size() + parts[k].extras.size();
        sink.expect(total);
    }
}

// Gives the items their handles: side by side where the book lets it, else in file order and then
// counted side by side. The references are noted with the handles, in file order, so that the
// items can then be settled and handed over in any order.
template <class Part>
void give_all(std::vector<Part>& parts, brivok_doc::Drawing& d, Rx& rx, Committer& commit, Given& g) {
    if (give_side_by_side(parts, g.cuts, d, rx, g.extra_handles, g.handed, &commit)) return;
    for (std::size_t k = 0; k < parts.size(); ++k)
        for (Parsed& p : parts[k].items) {
            commit.give(p, g.extra_handles[k]);
            commit.note_refs(p);
        }
    brivok_base::parallel_tasks(g.cuts.size() - 1, [&](std::size_t t) {
        for (std::size_t k = g.cuts[t]; k < g.cuts[t + 1]; ++k) {
            std::size_t at = 0;
            for (const Parsed& p : parts[k].items) g.handed[k] += Committer::handed(p, g.extra_handles[k], at);
        }
    });
}

// Each part's items handed over to its own sink, the parts side by side, `done(part)` after each.
template <class Part, class SinkOf, class Done>
void hand_apart(std::vector<Part>& parts, brivok_doc::Drawing& d, Rx& rx, SinkOf& sink_of, Done& done, Given& g) {
    brivok_base::parallel_each(parts.size(), [&](std::size_t k) {
        Part& part = parts[k];
        Committer own(d, rx, sink_of(k));
        std::size_t x = 0, h = 0;
        for (Parsed& p : part.items) {
            const std::size_t n = p.extras;
            g.broken[k] += Committer::settle(p) ? 1 : 0;
            own.hand(std::move(p), std::span<EntityKind>(part.extras).subspan(x, n), g.extra_handles[k], h);
            x += n;
        }
        done(part);
        // The part is freed with the others once all are handed over: its lists belong to the
        // arena of the thread that read it, and freeing them here would wait for that arena's
        // lock while another thread hands over into it.
    });
}

// The items given and handed over in file order on one thread, while `done` runs for the parts in
// order on a thread of its own: it touches only what a part keeps beyond them. Where the parts
// share a sink that takes items side by side, that thread first opens the sink's room for them,
// for at most every item and extra, and the items go in side by side (their lists then left to the
// caller); else each part's items are freed as soon as they are handed over.
template <class Part, class SinkOf, class Done>
void give_and_hand_beside_done(std::vector<Part>& parts, brivok_doc::Drawing& d, Rx& rx, SinkOf& sink_of, Done& done,
                               Committer& commit, Given& g) {
    ItemSink* one = &sink_of(0);
    std::size_t most = 0;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (&sink_of(k) != one) one = nullptr;
        most += parts[k].items.size() + parts[k].extras.size();
    }
    std::atomic<int> room{0};  // 1 opened, 2 not (0 not yet told)
    brivok_base::parallel_tasks(2, [&](std::size_t t) {
        if (t == 1) {
            // Should opening throw, the other thread is not left waiting.
            struct Tell {
                std::atomic<int>& room;
                void operator()(int v) {
                    room.store(v);
                    room.notify_one();
                }
                ~Tell() {
                    if (room.load() == 0) (*this)(2);
                }
            } tell{room};
            tell(one != nullptr && one->open(most) ? 1 : 2);
            for (std::size_t k = 0; k < parts.size(); ++k) done(parts[k]);
            return;
        }
        give_all(parts, d, rx, commit, g);
        room.wait(0);
        if (room.load() == 1) {
            hand_side_by_side(parts, g.cuts, *one, g.extra_handles, g.handed, g.broken);
            return;
        }
        for (std::size_t k = 0; k < parts.size(); ++k) {
            Part& part = parts[k];
            commit.set_sink(sink_of(k));
            std::size_t x = 0, h = 0;
            for (Parsed& p : part.items) {
                const std::size_t n = p.extras;
                g.broken[k] += Committer::settle(p) ? 1 : 0;
                commit.hand(std::move(p), std::span<EntityKind>(part.extras).subspan(x, n), g.extra_handles[k], h);
                x += n;
            }
            free_items(part, g.extra_handles[k]);
        }
    });
}

// Gives the items read in parts their handles in file order and hands them to the sink of their
// part (`sink_of(k)`), the parts' owner texts kept for the rest of the read; `done(part)` runs for
// each part in order (beside the handing over, where the parts share one sink). Gives the number
// of entities that did not keep the handles they were read as keeping.
// `apart`: each part has a sink of its own, which then take their items side by side.
template <class Part, class SinkOf, class Done>
std::size_t commit_parts(std::vector<Part>& parts, brivok_doc::Drawing& d, Rx& rx, SinkOf sink_of, Done done, bool apart = false) {
    keep_owner_texts(parts, rx);
    if (parts.empty()) return 0;
    Committer commit(d, rx, sink_of(0));
    tell_sinks(parts, sink_of);
    Given g{std::vector<std::vector<std::uint64_t>>(parts.size()), std::vector<std::size_t>(parts.size(), 0),
            std::vector<std::size_t>(parts.size(), 0),
            item_cuts(parts, std::clamp<std::size_t>(parts.size(), 1, brivok_base::hardware_threads()))};
    if (apart) {
        give_all(parts, d, rx, commit, g);
        hand_apart(parts, d, rx, sink_of, done, g);
    } else {
        give_and_hand_beside_done(parts, d, rx, sink_of, done, commit, g);
    }
    for (std::size_t n : g.broken) commit.count_broken(n);
    return commit.broken_assumptions();
}

}  // namespace brivok_io::dxf_read::internal
