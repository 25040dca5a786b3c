#include "dwg/bridge.hpp"

#include <sys/mman.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/file.hpp"
#include "base/pages.hpp"
#include "dwg/codec.hpp"
#include "dwg/document.hpp"
#include "dwg/tests/kit.hpp"
#include "dxf/tag_reader.hpp"

namespace bd = brivok_dwg;
using bd::Bytes;

namespace {

using brivok_dwg::test::bytes_of;
using brivok_dwg::test::text_of;

// A large zero-filled region that is never touched, so tests of the size caps cost no memory.
class Untouched {
public:
    explicit Untouched(std::size_t n) : n_(n) {
        p_ = mmap(nullptr, n, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p_ == MAP_FAILED) p_ = nullptr;
    }
    ~Untouched() {
        if (p_) munmap(p_, n_);
    }
    std::span<const std::uint8_t> span() const {
        return {static_cast<const std::uint8_t*>(p_), p_ ? n_ : 0};
    }

private:
    void* p_ = nullptr;
    std::size_t n_;
};

const std::string minimal_dxf =
    "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\nAC1032\r\n  0\r\nENDSEC\r\n"
    "  0\r\nEOF\r\n";

// A codec whose every answer the test chooses.
struct Double final : bd::Codec {
    std::function<std::expected<bd::Document, std::string>()> read = [] { return bd::Document{}; };
    std::function<std::expected<void, std::string>(const bd::Document&, bd::ByteSink&)> write =
        [](const bd::Document&, bd::ByteSink& s) { return s.write_all(bytes_of(minimal_dxf)); };
    std::function<std::expected<bd::DxfRead, std::string>()> read_text = [] { return bd::DxfRead{}; };
    std::function<std::expected<void, std::string>(const bd::Document&, Bytes&)> encode =
        [](const bd::Document& d, Bytes& out) {
            auto code = bd::release_code(d.release);
            out.assign(code.begin(), code.end());
            return std::expected<void, std::string>();
        };

    // The group writer; unset, the codec's own, through the text writer `write`.
    std::function<std::expected<void, std::string>(const bd::Document&, bd::TagSink&)> write_tags;

    std::expected<bd::Document, std::string> read_dwg(std::span<const std::uint8_t>) const override {
        return read();
    }
    std::expected<void, std::string> write_dxf_tags(const bd::Document& d, bd::TagSink& s) const override {
        return write_tags ? write_tags(d, s) : Codec::write_dxf_tags(d, s);
    }
    std::expected<void, std::string> write_dxf(const bd::Document& d, bd::ByteSink& s) const override {
        return write(d, s);
    }
    std::expected<bd::DxfRead, std::string> read_dxf(std::span<const std::uint8_t>) const override {
        return read_text();
    }
    std::expected<void, std::string> write_dwg(const bd::Document& d, Bytes& out) const override {
        return encode(d, out);
    }
};

const Bytes some_dwg = bytes_of("AC1032 and more");

// A DWG read through either form of the bridge: the error, or the DXF as groups.
std::expected<brivok_dxf::TagList, std::string> dwg_read(bool groups, const Double& codec,
                                                         std::span<const std::uint8_t> dwg, std::uint64_t max_in,
                                                         std::uint64_t max_out) {
    if (groups) return bd::native::dwg_to_tags_with(codec, dwg, max_in, max_out);
    auto text = bd::native::dwg_to_dxf_with(codec, dwg, max_in, max_out);
    if (!text) return std::unexpected(text.error());
    auto tags = brivok_dxf::parse(text_of(*text));
    if (!tags) return std::unexpected(tags.error().message());
    return std::move(*tags);
}

// The forms of a DWG write: text, groups in one list, groups in lists that follow one another,
// and those lists to the file in pieces (joined here).
enum class Form { Text, Groups, Parts, Pieces };

// The groups of `dxf` in three lists, cut before the second group and the last.
std::vector<brivok_dxf::TagList> in_parts(std::string_view dxf) {
    auto tags = brivok_dxf::parse(dxf);
    std::vector<brivok_dxf::TagList> parts(3);
    if (!tags) return parts;
    for (std::size_t i = 0; i < tags->size(); ++i) parts[i == 0 ? 0 : i + 1 < tags->size() ? 1 : 2].push_back((*tags)[i]);
    return parts;
}

std::expected<Bytes, std::string> dwg_write(Form form, const Double& codec, std::string_view dxf,
                                            std::string_view version) {
    if (form == Form::Text) return bd::native::dxf_to_dwg_as(codec, bytes_of(dxf), version);
    if (form == Form::Parts) return bd::native::parts_to_dwg_as(codec, in_parts(dxf), version);
    if (form == Form::Pieces) {
        auto pieces = bd::native::parts_to_dwg_pieces_as(codec, in_parts(dxf), version);
        if (!pieces) return std::unexpected(pieces.error());
        Bytes joined;
        for (const std::string& piece : *pieces) joined.insert(joined.end(), piece.begin(), piece.end());
        return joined;
    }
    auto tags = brivok_dxf::parse(dxf);
    return bd::native::tags_to_dwg_as(codec, tags ? std::move(*tags) : brivok_dxf::TagList{}, version);
}

}  // namespace

TEST(DwgSignature, NeedsSevenBytesAndTwoDigits) {
    struct Case {
        std::string_view bytes;
        bool dwg;
    } cases[] = {
        {"AC1018", false},          {std::string_view("AC1018\0", 7), true}, {"AC1032x", true},
        {"AC10A8xx", false},        {"AC1B18xx", false},                     {"AC2018xx", false},
        {"ac1018xx", false},        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.bytes));
        EXPECT_EQ(bd::is_dwg(bytes_of(c.bytes)), c.dwg);
    }
}

TEST(DwgMessages, MegabytesAndUnsupportedRelease) {
    EXPECT_EQ(bd::mb(0), "0.0 MB");
    EXPECT_EQ(bd::mb(36'909'875), "35.2 MB");
    EXPECT_EQ(bd::mb(536'870'912), "512 MB");
    EXPECT_EQ(bd::mb(536'870'913), "512 MB");
    EXPECT_EQ(bd::mb(1'073'741'824), "1024 MB");
    EXPECT_EQ(bd::unsupported("AC1019"),
              "DWG version `AC1019` can't be written (Brivok writes 2000, 2004, 2007, 2010, 2013, 2018)");
}

TEST(DwgBridge, InputCapAcceptsExactlyTheCap) {
    Untouched big(bd::max_dwg_input + 1);
    ASSERT_EQ(big.span().size(), bd::max_dwg_input + 1);
    Double codec;
    for (bool groups : {false, true}) {
        SCOPED_TRACE(groups ? "groups" : "text");
        auto at_cap = dwg_read(groups, codec, big.span().first(bd::max_dwg_input), bd::max_dwg_input, bd::max_dxf_output);
        EXPECT_TRUE(at_cap) << at_cap.error();
        auto over = dwg_read(groups, codec, big.span(), bd::max_dwg_input, bd::max_dxf_output);
        ASSERT_FALSE(over);
        EXPECT_EQ(over.error(), "DWG: the file is 512 MB, larger than the 512 MB Brivok opens");
    }
}

TEST(DwgBridge, OutputCap) {
    Untouched input(36'909'875);
    Untouched huge(bd::max_dxf_output + 1);
    Double codec;
    // A writer that tries to pass the cap, whatever it then returns, gets the cap message.
    codec.write = [&](const bd::Document&, bd::ByteSink& s) {
        (void)s.write_all(huge.span());
        return std::expected<void, std::string>();
    };
    auto r = bd::native::dwg_to_dxf_with(codec, input.span(), bd::max_dwg_input, bd::max_dxf_output);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(),
              "DWG: converting this 35.2 MB file produced more than 1024 MB of drawing data (the "
              "limit); the file is probably damaged, or uses objects the DWG reader misreads");

    // Text of exactly the cap is accepted.
    const std::uint64_t n = minimal_dxf.size();
    codec.write = [](const bd::Document&, bd::ByteSink& s) { return s.write_all(bytes_of(minimal_dxf)); };
    auto exact = bd::native::dwg_to_dxf_with(codec, some_dwg, 100, n);
    ASSERT_TRUE(exact) << exact.error();
    auto under = bd::native::dwg_to_dxf_with(codec, some_dwg, 100, n - 1);
    ASSERT_FALSE(under);
    EXPECT_NE(under.error().find("produced more than"), std::string::npos);
}

TEST(DwgBridge, OutputCapOverGroups) {
    Untouched input(36'909'875);
    Double codec;
    // Groups counted by their memory: one group of a long text passes a small cap, whatever the
    // writer then returns.
    const std::string long_text(2000, 'x');
    codec.write_tags = [&](const bd::Document&, bd::TagSink& s) {
        brivok_dxf::TagList one{brivok_dxf::Tag::text(1, long_text)};
        (void)s.put(one);
        return std::expected<void, std::string>();
    };
    auto r = bd::native::dwg_to_tags_with(codec, input.span(), bd::max_dwg_input, 2000);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(),
              "DWG: converting this 35.2 MB file produced more than 0.0 MB of drawing data (the "
              "limit); the file is probably damaged, or uses objects the DWG reader misreads");

    // Groups of exactly the cap are accepted.
    const brivok_dxf::TagList minimal = *brivok_dxf::parse(minimal_dxf);
    std::uint64_t n = 0;
    for (const auto& t : minimal) n += sizeof t + t.value.text().size();
    codec.write_tags = {};
    auto exact = bd::native::dwg_to_tags_with(codec, some_dwg, 100, n);
    ASSERT_TRUE(exact) << exact.error();
    EXPECT_FALSE(bd::native::dwg_to_tags_with(codec, some_dwg, 100, n - 1));
}

TEST(CappedTags, RefusesEveryPutOnceHit) {
    brivok_dxf::TagList three{brivok_dxf::Tag::text(0, "A"), brivok_dxf::Tag::integer(70, 1), brivok_dxf::Tag::real(40, 1)};
    bd::CappedTags w(3 * sizeof(brivok_dxf::Tag) + 1);
    EXPECT_TRUE(w.put(three));
    EXPECT_TRUE(w.put({}));
    brivok_dxf::TagList one{brivok_dxf::Tag::text(1, "B")};
    auto r = w.put(one);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "DXF size limit reached");
    EXPECT_TRUE(w.hit());
    EXPECT_EQ(w.tags().size(), 3u);
}

// Puts large enough to be moved in side by side, into a room partly made of pages lent between
// them (holding bytes of their own): the list is the runs joined in order, each group whole, and
// every run is left empty for its writer.
TEST(CappedTags, LargePutsLandInOrderOverLentPages) {
    using brivok_dxf::Tag;
    const std::string long_text(40, 'x');  // held on the heap, not inline
    auto group = [&](std::size_t i) { return i % 7 == 0 ? Tag::text(1, long_text + std::to_string(i)) : Tag::integer(90, static_cast<std::int64_t>(i)); };
    const std::vector<std::vector<std::size_t>> puts = {{40000, 0, 3, 25000}, {1}, {9000, 9000, 9000, 9000}, {70001, 5}};
    bd::CappedTags sink(std::uint64_t{1} << 30);
    sink.reserve(300000);
    const brivok_base::LendFreedPages lending;
    sink.take_lent_pages();
    std::size_t next = 0;
    std::uint64_t cost = 0;
    for (const auto& sizes : puts) {
        // Pages freed now are lent to the room the put fills.
        const std::size_t lent = std::size_t{1} << 20;
        void* block = brivok_base::system_pages(lent);
        std::memset(block, 0xA5, lent);
        brivok_base::free_system_pages(block, lent);
        std::vector<brivok_dxf::TagList> runs;
        for (std::size_t size : sizes) {
            runs.emplace_back();
            for (std::size_t i = 0; i < size; ++i) runs.back().push_back(group(next++));
        }
        for (const auto& run : runs)
            for (const Tag& t : run) cost += bd::TagSink::cost(t);
        ASSERT_TRUE(sink.put_runs(runs));
        for (const auto& run : runs) EXPECT_TRUE(run.empty());
    }
    ASSERT_EQ(sink.tags().size(), next);
    for (std::size_t i = 0; i < next; ++i) ASSERT_EQ(sink.tags()[i], group(i)) << i;
    EXPECT_EQ(sink.size(), cost);
}

TEST(CappedWriter, RefusesEveryWriteOnceHit) {
    bd::CappedWriter w(5);
    EXPECT_TRUE(w.write_all(bytes_of("abc")));
    EXPECT_TRUE(w.write_all({}));
    auto r = w.write_all(bytes_of("def"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "DXF size limit reached");
    EXPECT_TRUE(w.hit());
    EXPECT_FALSE(w.write_all(bytes_of("d")));  // would fit, but the limit was hit
    EXPECT_TRUE(w.write_all({}));
    EXPECT_EQ(text_of(w.bytes()), "abc");
}

TEST(DwgBridge, CodecFailuresAndTheirMessages) {
    struct Case {
        std::string name;
        std::function<void(Double&)> set;
        std::string message;
    };
    const Case cases[] = {
        {"reader error", [](Double& d) { d.read = [] { return std::expected<bd::Document, std::string>(std::unexpected("bad map")); }; },
         "DWG: bad map"},
        {"reader throws", [](Double& d) { d.read = []() -> std::expected<bd::Document, std::string> { throw std::runtime_error("x"); }; },
         "the DWG reader failed on this file: x"},
        {"writer throws", [](Double& d) { d.write = [](const bd::Document&, bd::ByteSink&) -> std::expected<void, std::string> { throw 1; }; },
         "the DWG\u2192DXF conversion failed on this file"},
        {"writer error", [](Double& d) { d.write = [](const bd::Document&, bd::ByteSink&) { return std::expected<void, std::string>(std::unexpected("no room")); }; },
         "DWG\u2192DXF: no room"},
    };
    for (const auto& c : cases) {
        for (bool groups : {false, true}) {
            SCOPED_TRACE(c.name + (groups ? ", groups" : ", text"));
            Double codec;
            c.set(codec);
            auto r = dwg_read(groups, codec, some_dwg, 100, 1000);
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error(), c.message);
        }
    }
}

TEST(DwgBridge, HeaderCompletion) {
    bd::Header h;
    h.angbase = 0.5;
    h.angdir = -1;
    h.filletrad = 0;
    h.chamfera = -1.25;
    h.chamferb = 1e-7;
    h.elevation = NAN;  // left out: does not read back as a finite real
    h.thickness = 1e20;
    Bytes dxf = bytes_of(
        "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$FILLETRAD\r\n 40\r\n2.5\r\n  0\r\nENDSEC\r\n"
        "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n");
    bd::complete_header(dxf, h);
    EXPECT_EQ(text_of(dxf),
              "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$FILLETRAD\r\n 40\r\n2.5\r\n"
              "  9\r\n$ANGBASE\r\n 50\r\n0.5\r\n  9\r\n$ANGDIR\r\n 70\r\n-1\r\n"
              "  9\r\n$CHAMFERA\r\n 40\r\n-1.25\r\n  9\r\n$CHAMFERB\r\n 40\r\n0.0000001\r\n"
              "  9\r\n$THICKNESS\r\n 40\r\n100000000000000000000\r\n"
              "  0\r\nENDSEC\r\n  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n");

    // A zero is written as 0; text that does not open with the HEADER section is left alone.
    bd::Header zero;
    Bytes only = bytes_of("  0\r\nSECTION\r\n  2\r\nHEADER\r\n  0\r\nENDSEC\r\n");
    bd::complete_header(only, zero);
    EXPECT_NE(text_of(only).find("$ANGBASE\r\n 50\r\n0\r\n"), std::string::npos);
    for (std::string other : {"  0\r\nSECTION\r\n  2\r\nTABLES\r\n  0\r\nENDSEC\r\n",
                              "  0\nSECTION\n  2\nHEADER\n  0\nENDSEC\n",
                              "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$X\r\n"}) {
        Bytes b = bytes_of(other);
        bd::complete_header(b, h);
        EXPECT_EQ(text_of(b), other);
    }
}

TEST(DwgBridge, RepairsEntitiesCopyOnWriteAndCompletesHeader) {
    auto shared = std::make_shared<bd::Record>();
    shared->name = "LINE";
    shared->entity = true;
    shared->common.raw = bd::RawRecord{0, 3};
    auto table = std::make_shared<bd::Record>();
    table->name = "ACAD_TABLE";
    table->entity = true;
    table->table = bd::TableData{{{{}, {}}, {{}, {}}}, 2, {{0, 0, 1, 1}}};
    auto style = std::make_shared<bd::Record>();
    style->name = "TABLESTYLE";
    style->table_style = bd::TableStyleData{3, false, false};

    for (bd::Release release : {bd::Release::AC1018, bd::Release::AC1024}) {
        SCOPED_TRACE(std::string(bd::release_code(release)));
        Double codec;
        codec.read = [&] {
            bd::Document d;
            d.release = release;
            d.header.angdir = 1;
            d.entities = {shared, table};
            d.objects = {style};
            return d;
        };
        bool checked = false;
        codec.write = [&](const bd::Document& d, bd::ByteSink& s) {
            EXPECT_FALSE(d.entities[0]->common.raw);
            const auto& cells = d.entities[1]->table->rows;
            EXPECT_EQ(cells[0][0].merge_width, 2);
            EXPECT_EQ(cells[0][0].merge_height, 2);
            EXPECT_EQ(cells[1][1].merged, 1);
            bool flags = release >= bd::Release::AC1024;
            EXPECT_EQ(d.objects[0]->table_style->title_suppressed, flags);
            EXPECT_EQ(d.objects[0]->table_style->header_suppressed, flags);
            checked = true;
            return s.write_all(bytes_of(minimal_dxf));
        };
        auto r = bd::native::dwg_to_dxf_with(codec, some_dwg, 100, 1000);
        ASSERT_TRUE(r) << r.error();
        EXPECT_TRUE(checked);
        EXPECT_NE(text_of(*r).find("  9\r\n$ANGDIR\r\n 70\r\n1\r\n  9\r\n$FILLETRAD"), std::string::npos);
        // The group form repairs the same and completes the same header.
        checked = false;
        auto groups = bd::native::dwg_to_tags_with(codec, some_dwg, 100, 1000);
        ASSERT_TRUE(groups) << groups.error();
        EXPECT_TRUE(checked);
        EXPECT_EQ(*groups, *brivok_dxf::parse(text_of(*r)));
    }
    // The records outside the document were never changed.
    EXPECT_TRUE(shared->common.raw);
    EXPECT_EQ(table->table->rows[0][0].merge_width, 0);
    EXPECT_FALSE(style->table_style->title_suppressed);
}

TEST(TableMerges, SpreadsClampsAndSkips) {
    auto grid = [](std::size_t rows, std::size_t cols) {
        bd::TableData t;
        t.columns = cols;
        t.rows.assign(rows, std::vector<bd::TableCell>(cols));
        return t;
    };
    {  // A range past the last row and column is clamped; the anchor carries the spans.
        auto t = grid(3, 3);
        t.merges = {{1, 1, 9, 9}};
        bd::table_merges(t);
        EXPECT_EQ(t.rows[1][1].merged, 1);
        EXPECT_EQ(t.rows[1][1].merge_width, 2);
        EXPECT_EQ(t.rows[1][1].merge_height, 2);
        EXPECT_EQ(t.rows[1][2].merged, 1);
        EXPECT_EQ(t.rows[1][2].merge_width, 0);
        EXPECT_EQ(t.rows[2][1].merged, 1);
        EXPECT_EQ(t.rows[0][0].merged, 0);
    }
    {  // Single-cell and inverted ranges change nothing.
        auto t = grid(3, 3);
        t.merges = {{1, 1, 1, 1}, {2, 0, 1, 2}, {0, 2, 0, 1}};
        bd::table_merges(t);
        for (auto& row : t.rows)
            for (auto& c : row) EXPECT_EQ(c.merged, 0);
    }
    {  // Cells that already carry a merge keep their cells.
        auto t = grid(2, 2);
        t.rows[0][0].merge_height = 2;
        t.merges = {{0, 0, 0, 1}};
        bd::table_merges(t);
        EXPECT_EQ(t.rows[0][1].merged, 0);
    }
    {  // A short row is treated up to its last cell; only rows*columns ranges are applied.
        auto t = grid(2, 2);
        t.rows[1].resize(1);
        t.merges = {{0, 0, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}};
        bd::table_merges(t);
        EXPECT_EQ(t.rows[1][0].merged, 1);
        EXPECT_EQ(t.rows[0][0].merge_width, 2);  // the fifth range was not applied
    }
}

TEST(DwgBridge, ReleaseTextsForWriting) {
    Double codec;
    for (Form form : {Form::Text, Form::Groups, Form::Parts, Form::Pieces}) {
        SCOPED_TRACE(static_cast<int>(form));
        auto ok = dwg_write(form, codec, minimal_dxf, " ac1027 ");
        ASSERT_TRUE(ok) << ok.error();
        EXPECT_EQ(text_of(*ok), "AC1027");
        for (std::string v : {"AC1019", "2018"}) {
            auto r = dwg_write(form, codec, minimal_dxf, v);
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error(), "DWG version `" + v +
                                     "` can't be written (Brivok writes 2000, 2004, 2007, 2010, 2013, 2018)");
        }
    }
}

TEST(DwgBridge, ConvertSetsTableStyleFlagsAndReportsFailures) {
    Double codec;
    codec.read_text = [] {
        bd::DxfRead r;
        auto style = std::make_shared<bd::Record>();
        style->table_style = bd::TableStyleData{0x14, true, false};
        r.doc.objects.push_back(style);
        return r;
    };
    std::uint16_t seen = 0;
    codec.encode = [&](const bd::Document& d, Bytes&) {
        seen = d.objects[0]->table_style->flags;
        return std::expected<void, std::string>();
    };
    ASSERT_TRUE(bd::native::convert(codec, {}, bd::Release::AC1032));
    EXPECT_EQ(seen, 0x15);
    ASSERT_TRUE(bd::native::convert(codec, {}, bd::Release::AC1018));
    EXPECT_EQ(seen, 0x14);

    struct Case {
        std::string name;
        std::function<void(Double&)> set;
        std::string message;
    };
    const Case cases[] = {
        {"reader error", [](Double& d) { d.read_text = [] { return std::expected<bd::DxfRead, std::string>(std::unexpected("bad group")); }; },
         "DXF: bad group"},
        {"reader throws", [](Double& d) { d.read_text = []() -> std::expected<bd::DxfRead, std::string> { throw std::bad_alloc(); }; },
         "the DXF\u2192DWG conversion failed: not enough memory"},
        {"reader fault", [](Double& d) { d.read_text = []() -> std::expected<bd::DxfRead, std::string> { throw std::logic_error("the X record 2A is odd"); }; },
         "the DXF\u2192DWG conversion failed: the X record 2A is odd"},
        {"writer error", [](Double& d) { d.encode = [](const bd::Document&, Bytes&) { return std::expected<void, std::string>(std::unexpected("no")); }; },
         "DWG write: no"},
        {"writer throws", [](Double& d) { d.encode = [](const bd::Document&, Bytes&) -> std::expected<void, std::string> { throw 1; }; },
         "the DWG writer failed on this drawing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Double d;
        c.set(d);
        auto r = bd::native::convert(d, {}, bd::Release::AC1015);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.message);
        auto g = bd::native::convert_tags(d, *brivok_dxf::parse(minimal_dxf), bd::Release::AC1015);
        ASSERT_FALSE(g);
        EXPECT_EQ(g.error(), c.message);
        auto p = bd::native::convert_parts(d, in_parts(minimal_dxf), bd::Release::AC1015);
        ASSERT_FALSE(p);
        EXPECT_EQ(p.error(), c.message);
        auto pieces = dwg_write(Form::Pieces, d, minimal_dxf, "AC1015");
        ASSERT_FALSE(pieces);
        EXPECT_EQ(pieces.error(), c.message);
    }
}

// Left to the process's end, the document of a save outlives it, until the next save's replaces
// it; otherwise it goes with the save. The file is the same either way.
TEST(DwgBridge, DocumentsLeftToTheExitOutliveTheirSave) {
    Double codec;
    std::weak_ptr<bd::Record> record;
    codec.read_text = [&record] {
        bd::DxfRead r;
        r.doc.entities.push_back(std::make_shared<bd::Record>());
        record = r.doc.entities.back();
        return r;
    };
    auto save = [&] { return bd::native::convert_tags(codec, *brivok_dxf::parse(minimal_dxf), bd::Release::AC1032); };
    auto freed = save();
    ASSERT_TRUE(freed);
    EXPECT_TRUE(record.expired());
    bd::native::leave_documents_to_exit(true);
    auto kept = save();
    std::weak_ptr<bd::Record> first = record;
    auto again = save();
    bd::native::leave_documents_to_exit(false);
    ASSERT_TRUE(kept && again);
    EXPECT_TRUE(*kept == *freed);
    EXPECT_TRUE(first.expired()) << "the next save's document takes its place";
    EXPECT_FALSE(record.expired());
}

// What the reading spent beside its document goes by the end of the save; in a process that
// ends after its file it is left to the exit, until the next save's takes its place. The file is
// the same either way.
TEST(DwgBridge, WhatAReadingSpentGoesByTheEndOfItsSave) {
    Double codec;
    std::weak_ptr<void> spent;
    codec.read_text = [&spent] {
        bd::DxfRead r;
        r.doc.entities.push_back(std::make_shared<bd::Record>());
        auto held = std::make_shared<std::vector<int>>(1000, 7);
        spent = held;
        r.spent = std::move(held);
        return r;
    };
    auto save = [&] { return bd::native::parts_to_dwg_pieces_as(codec, in_parts(minimal_dxf), "AC1032"); };
    auto freed = save();
    ASSERT_TRUE(freed) << freed.error();
    EXPECT_TRUE(spent.expired());
    bd::native::leave_documents_to_exit(true);
    auto kept = save();
    std::weak_ptr<void> first = spent;
    auto again = save();
    bd::native::leave_documents_to_exit(false);
    ASSERT_TRUE(kept && again);
    EXPECT_EQ(*kept, *freed);
    EXPECT_EQ(*again, *freed);
    EXPECT_TRUE(first.expired()) << "the next save's reading takes its place";
    EXPECT_FALSE(spent.expired());
}

// The pieces joined.
std::string joined(const std::vector<std::string>& pieces) {
    std::string whole;
    for (const std::string& piece : pieces) whole += piece;
    return whole;
}

// A save taken as it is made, with the head it gives last laid over the start; and that head.
std::expected<std::pair<std::string, std::string>, std::string> taken(const std::string& dxf, std::string_view release) {
    auto source = bd::native::parts_to_dwg_source(in_parts(dxf), release);
    if (!source) return std::unexpected(source.error());
    std::string fed;
    while (std::optional<std::string> piece = (*source)->next()) fed += *piece;
    std::string head = (*source)->head_last();
    if (head.size() > fed.size()) return std::unexpected("a head longer than the file");
    if (!head.empty() && fed.compare(0, head.size(), head) == 0) return std::unexpected("the head was in the pieces already");
    fed.replace(0, head.size(), head);
    return std::pair{std::move(fed), std::move(head)};
}

// A drawing of `count` lines: object data of many pages.
std::string lines_dxf(int count) {
    std::string dxf = "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\nAC1032\r\n  0\r\nENDSEC\r\n"
                      "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n";
    for (int i = 0; i < count; ++i) {
        const std::string v = std::to_string(i);
        dxf += "  0\r\nLINE\r\n  8\r\n0\r\n 10\r\n" + v + "\r\n 20\r\n" + v + ".5\r\n 30\r\n0\r\n 11\r\n" + v +
               ".25\r\n 21\r\n7\r\n 31\r\n0\r\n";
    }
    return dxf + "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
}

// A save whose pieces are taken as its pages are compressed gives the pieces' bytes once its
// head is laid over the start: for a drawing of many pages, for a small one and for a release
// written whole (both handed over whole, with no head). A refused release fails before any piece.
TEST(DwgBridge, ASaveTakenAsItIsMadeGivesThePiecesBytes) {
    const std::string many = lines_dxf(6000);
    struct Case {
        const std::string* dxf;
        std::string_view release;
        bool head;
    } cases[] = {{&many, "AC1032", true}, {&many, "AC1015", false}, {&minimal_dxf, "AC1018", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.release) + (c.dxf == &many ? " many" : " small"));
        auto pieces = bd::native::parts_to_dwg_pieces_as(in_parts(*c.dxf), c.release);
        ASSERT_TRUE(pieces) << pieces.error();
        auto fed = taken(*c.dxf, c.release);
        ASSERT_TRUE(fed) << fed.error();
        EXPECT_EQ(fed->second.empty(), !c.head);
        EXPECT_EQ(fed->first, joined(*pieces));
    }
    auto refused = bd::native::parts_to_dwg_source(in_parts(minimal_dxf), "AC1009");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), bd::native::parts_to_dwg_pieces_as(in_parts(minimal_dxf), "AC1009").error());
    // A save that fails before its first piece fails at the source's making, with the same text,
    // before any file is begun.
    auto unread = bd::native::parts_to_dwg_source({}, "AC1032");
    ASSERT_FALSE(unread);
    EXPECT_EQ(unread.error(), bd::native::parts_to_dwg_pieces_as({}, "AC1032").error());
    // A source let go with its pieces untaken (its file could not be begun) waits for the pages
    // and the end still being made beside it.
    for (int round = 0; round < 2; ++round) {
        auto untaken = bd::native::parts_to_dwg_source(in_parts(many), "AC1032");
        ASSERT_TRUE(untaken) << untaken.error();
        if (round == 1) (void)(*untaken)->next();
    }
}

// A save taken as it is made lets its document go once the last piece is taken. A process that
// ends after its file keeps the document for good and gives its records' pages back instead:
// given back, nothing frees or reads those records again, while later saves, taken as made or
// left to the exit, go on as before with the same bytes.
TEST(DwgBridge, ASaveLeftToTheExitGivesItsPagesBackAndLaterSavesGoOn) {
    const std::string many = lines_dxf(6000);
    for (const std::string* dxf : {&minimal_dxf, &many}) {
        auto plain = bd::native::parts_to_dwg_pieces_as(in_parts(*dxf), "AC1032");
        ASSERT_TRUE(plain) << plain.error();
        bd::native::leave_documents_to_exit(true);
        for (int round = 0; round < 2; ++round) {
            auto fed = taken(*dxf, "AC1032");
            ASSERT_TRUE(fed) << fed.error();
            EXPECT_EQ(fed->first, joined(*plain));
            auto left = bd::native::parts_to_dwg_pieces_as(in_parts(*dxf), "AC1032");
            ASSERT_TRUE(left) << left.error();
            EXPECT_EQ(*left, *plain);
        }
        bd::native::leave_documents_to_exit(false);
        auto fed = taken(*dxf, "AC1032");
        ASSERT_TRUE(fed) << fed.error();
        EXPECT_EQ(fed->first, joined(*plain));
    }
}

namespace {

// The native codec, whose fed write hands its pieces on through a sink that can wait before
// piece `wait_at` until `taken` holds (or a few seconds pass), or wait so and then throw instead
// of putting piece `fail_at`: a fault in the middle of the encoding, once the taking has begun.
struct Fed final : bd::Codec {
    const bd::Codec& native = bd::native_codec();
    std::size_t fail_at = SIZE_MAX, wait_at = SIZE_MAX;
    mutable std::atomic<bool> taken{false}, returned{false};

    std::expected<bd::Document, std::string> read_dwg(std::span<const std::uint8_t> dwg) const override {
        return native.read_dwg(dwg);
    }
    std::expected<void, std::string> write_dxf(const bd::Document& d, bd::ByteSink& s) const override {
        return native.write_dxf(d, s);
    }
    std::expected<bd::DxfRead, std::string> read_dxf(std::span<const std::uint8_t> dxf) const override {
        return native.read_dxf(dxf);
    }
    std::expected<bd::DxfRead, std::string> read_dxf_runs_reading_back(
        std::span<const std::span<brivok_dxf::Tag>> runs, const ReadBack& read_back,
        const std::function<void(std::size_t)>& let_go) const override {
        return native.read_dxf_runs_reading_back(runs, read_back, let_go);
    }
    std::expected<void, std::string> write_dwg(const bd::Document& d, Bytes& out) const override {
        return native.write_dwg(d, out);
    }
    std::expected<void, std::string> write_dwg_fed(const bd::Document& d, bd::PieceSink& sink) const override {
        struct Passing final : bd::PieceSink {
            const Fed& fed;
            bd::PieceSink& to;
            std::atomic<std::size_t> made{0};
            Passing(const Fed& f, bd::PieceSink& s) : fed(f), to(s) {}
            void put(std::string piece) override {
                const std::size_t k = made++;
                if (k == fed.wait_at || k == fed.fail_at) {
                    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                    while (!fed.taken && std::chrono::steady_clock::now() < until)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                if (k == fed.fail_at) throw std::runtime_error("no room for piece " + std::to_string(k));
                to.put(std::move(piece));
            }
            void head(std::string bytes) override { to.head(std::move(bytes)); }
        } passing(*this, sink);
        auto written = native.write_dwg_fed(d, passing);
        returned = true;
        return written;
    }
};

// A folder of its own, gone with what it holds.
struct Folder {
    std::filesystem::path path;
    Folder() {
        std::string name = (std::filesystem::temp_directory_path() / "brivok-dwg-XXXXXX").string();
        if (::mkdtemp(name.data()) != nullptr) path = name;
    }
    ~Folder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> all;
        for (const auto& e : std::filesystem::directory_iterator(path)) all.push_back(e.path().filename().string());
        return all;
    }
};

}  // namespace

// The first piece of a save is taken while its later pieces are still being made: the writer,
// held before its fifth piece until one is taken, has not returned when the first one is.
TEST(DwgBridge, ASaveFedGivesItsFirstPieceWhileTheRestAreMade) {
    const std::string many = lines_dxf(6000);
    auto plain = bd::native::parts_to_dwg_pieces_as(in_parts(many), "AC1032");
    ASSERT_TRUE(plain) << plain.error();
    ASSERT_GT(plain->size(), 8u);
    Fed codec;
    codec.wait_at = 4;
    auto source = bd::native::parts_to_dwg_source(codec, in_parts(many), "AC1032");
    ASSERT_TRUE(source) << source.error();
    std::optional<std::string> piece = (*source)->next();
    ASSERT_TRUE(piece);
    EXPECT_FALSE(codec.returned);
    codec.taken = true;
    std::string fed = *piece;
    while ((piece = (*source)->next())) fed += *piece;
    const std::string head = (*source)->head_last();
    fed.replace(0, head.size(), head);
    EXPECT_EQ(fed, joined(*plain));
}

// A save whose encoding fails after its first pieces were written fails its write: the file it
// was to replace keeps its bytes and no temporary file is left. The next save goes on as before.
TEST(DwgBridge, ASaveFailingAfterItsFirstPiecesLeavesTheFileAsItWas) {
    const std::string many = lines_dxf(6000);
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string target = (folder.path / "d.dwg").string();
    ASSERT_TRUE(brivok_base::write_file_atomic(target, std::string_view("before")));
    for (std::size_t fail_at : {std::size_t{1}, std::size_t{6}}) {
        SCOPED_TRACE(fail_at);
        Fed codec;
        codec.fail_at = fail_at;
        auto source = bd::native::parts_to_dwg_source(codec, in_parts(many), "AC1032");
        ASSERT_TRUE(source) << source.error();
        struct Taking final : brivok_base::PieceSource {
            brivok_base::PieceSource& from;
            const Fed& codec;
            Taking(brivok_base::PieceSource& f, const Fed& c) : from(f), codec(c) {}
            std::optional<std::string> next() override {
                std::optional<std::string> piece = from.next();
                codec.taken = true;
                return piece;
            }
            std::string head_last() override { return from.head_last(); }
        } taking(**source, codec);
        EXPECT_FALSE(brivok_base::write_file_atomic(target, taking));
        EXPECT_EQ(folder.names(), std::vector<std::string>{"d.dwg"});
        auto kept = brivok_base::read_file(target);
        ASSERT_TRUE(kept);
        EXPECT_EQ(std::string(kept->begin(), kept->end()), "before");
    }
    auto plain = bd::native::parts_to_dwg_pieces_as(in_parts(many), "AC1032");
    ASSERT_TRUE(plain) << plain.error();
    Fed codec;
    auto source = bd::native::parts_to_dwg_source(codec, in_parts(many), "AC1032");
    ASSERT_TRUE(source) << source.error();
    ASSERT_TRUE(brivok_base::write_file_atomic(target, **source));
    auto saved = brivok_base::read_file(target);
    ASSERT_TRUE(saved);
    EXPECT_EQ(std::string(saved->begin(), saved->end()), joined(*plain));
}

TEST(NativeCodec, AnswersThroughTheBridgeForReleasesItLacks) {
    auto r = bd::native::dwg_to_dxf(bytes_of("AC1014 and more bytes"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "DWG: release AC1014 is not supported yet");
    // Every release of the list is written, and read back.
    for (bd::Release release : bd::all_releases) {
        SCOPED_TRACE(std::string(bd::release_code(release)));
        auto w = bd::native::dxf_to_dwg_as(bytes_of(minimal_dxf), bd::release_code(release));
        ASSERT_TRUE(w) << w.error();
        auto back = bd::native::dwg_to_dxf(*w);
        ASSERT_TRUE(back) << back.error();
    }
}
