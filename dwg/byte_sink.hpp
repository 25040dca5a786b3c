// Where a codec writes DXF: as text, one operation taking a run of bytes, or as groups, one
// operation taking a run of tags (moved out of the run). Both fail with an error text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "dxf/tag.hpp"

namespace brivok_dwg {

// Where a DWG file goes as the pieces it is made in, in order, each as soon as it is made.
class PieceSink {
public:
    virtual ~PieceSink() = default;
    virtual void put(std::string piece) = 0;
    // The bytes laid over the start of the file once every piece is written.
    virtual void head(std::string bytes) = 0;
};

class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual std::expected<void, std::string> write_all(std::span<const std::uint8_t> data) = 0;
};

class TagSink {
public:
    virtual ~TagSink() = default;
    // The tags may be moved from.
    virtual std::expected<void, std::string> put(std::span<brivok_dxf::Tag> tags) = 0;
    // The runs one after the other, as `put` of each in turn would take them, or fail at the
    // first it refuses; a sink may take them all at once. The runs may be moved from.
    virtual std::expected<void, std::string> put_runs(std::span<brivok_dxf::TagList> runs) {
        for (auto& run : runs)
            if (auto r = put(run); !r) return r;
        return {};
    }
    // What `put_prepared` needs of a run, found by `prepare` on the thread that made the run.
    struct Prepared {
        std::uint64_t cost = 0;    // of its groups as they came, for a sink that counts them here
        std::size_t eof = SIZE_MAX;  // a sink's own mark in the run, if it keeps one
    };
    // Readies a run for `put_prepared`, side by side with other runs: the part of taking it that
    // needs no other run. May change the tags as taking them would. A sink whose `put_prepared`
    // is `put_runs` needs nothing readied. A run may be readied in pieces, one after another: the
    // pieces' costs add up to the run's, and the first mark among them, moved by its piece's
    // place, is the run's.
    virtual Prepared prepare(std::span<brivok_dxf::Tag> run) const {
        (void)run;
        return {};
    }
    // `put_runs` of runs each readied by `prepare` (`prepared[k]` of `runs[k]`).
    virtual std::expected<void, std::string> put_prepared(std::span<brivok_dxf::TagList> runs,
                                                          std::span<const Prepared> prepared) {
        (void)prepared;
        return put_runs(runs);
    }
    // The bytes of groups (as `cost` counts them) the sink still takes; a writer that holds
    // groups back before putting them stops once it holds more.
    virtual std::uint64_t room() const { return UINT64_MAX; }
    // What a group takes of a sink's room: its own size and the bytes of its text.
    static std::uint64_t cost(const brivok_dxf::Tag& t) { return sizeof t + t.value.text().size(); }
};

}  // namespace brivok_dwg
