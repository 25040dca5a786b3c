// The strongest check of the encoders: every object of a real AC1015 file, decoded and encoded
// again for its release, gives back the bits the file holds.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dwg/bridge.hpp"
#include "dwg/document.hpp"
#include "dwg/internal/bits.hpp"
#include "dwg/internal/objects.hpp"
#include "dwg/internal/reader.hpp"
#include "dwg/internal/text.hpp"
#include "dwg/tests/real_files.hpp"

namespace fs = std::filesystem;
namespace bd = brivok_dwg;
namespace bi = brivok_dwg::internal;

namespace {

using brivok_dwg::test::real_dir;
using brivok_dwg::test::read_file;
using brivok_dwg::test::files_of;

struct Tally {
    int same = 0;
    int differ = 0;
    std::string first;
};

// Encodes each decoded record of `file` again and compares the object's bytes with the file's.
std::map<std::string, Tally> reencode(const fs::path& file) {
    std::map<std::string, Tally> out;
    bd::Bytes b = read_file(file);
    auto doc = bi::read_dwg(b);
    if (!doc) {
        out["(file)"].differ = 1;
        out["(file)"].first = doc.error();
        return out;
    }
    std::unique_ptr<bi::TextOut> text;
    if (doc->release >= bd::Release::AC1021) text = std::make_unique<bi::UnicodeText>();
    else text = std::make_unique<bi::CodepageText>(doc->codepage);
    bi::EncodeContext ctx{doc->release, text.get()};
    const auto& data = *doc->object_data;
    auto check = [&](const bd::Record& rec) {
        if (!rec.common.raw) return;
        std::vector<std::uint8_t> mine;
        bi::encode_object(rec, ctx, mine);
        // The file's bytes of the same object: its size (MS), its bits and its CRC.
        std::size_t body = rec.common.raw->offset, size = rec.common.raw->size;
        std::size_t head = 0;
        for (std::size_t k = 2; k <= 12 && k <= body; ++k) {
            bi::BitReader r(data.data(), data.size(), (body - k) * 8, data.size() * 8);
            if (r.MS() != size) continue;
            if (doc->release >= bd::Release::AC1024) r.UMC();
            if (r.ok() && r.pos() == body * 8) {
                head = k;
                break;
            }
        }
        std::vector<std::uint8_t> theirs(data.begin() + static_cast<std::ptrdiff_t>(body - head),
                                         data.begin() + static_cast<std::ptrdiff_t>(body + size + 2));
        Tally& t = out[rec.name + (rec.entity ? "" : "")];
        if (mine == theirs) {
            ++t.same;
            return;
        }
        ++t.differ;
        if (t.first.empty()) {
            // The first differing bit of the data, and the field being written there.
            std::vector<std::pair<std::uint64_t, std::string>> trace;
            bi::EncodeContext traced = ctx;
            traced.trace = &trace;
            std::vector<std::uint8_t> again;
            bi::encode_object(rec, traced, again);
            std::size_t my_head = 0;
            for (std::size_t k = 2; k <= 12; ++k) {
                bi::BitReader r(mine.data(), mine.size(), 0, mine.size() * 8);
                std::uint32_t ms = r.MS();
                if (doc->release >= bd::Release::AC1024) r.UMC();
                if (ms + r.pos() / 8 + 2 == mine.size()) {
                    my_head = r.pos() / 8;
                    break;
                }
            }
            std::uint64_t bit = 0;
            auto get = [](const std::vector<std::uint8_t>& v, std::size_t from, std::uint64_t i) -> int {
                std::size_t byte = from + i / 8;
                if (byte >= v.size()) return -1;
                return (v[byte] >> (7 - i % 8)) & 1;
            };
            while (get(mine, my_head, bit) == get(theirs, head, bit) && get(mine, my_head, bit) >= 0) ++bit;
            std::string field = "(common)";
            for (const auto& [at, name] : trace)
                if (at <= bit) field = name;
            char buf[160];
            std::snprintf(buf, sizeof buf, "handle %llX: bit %llu (%s), sizes %zu/%zu",
                          static_cast<unsigned long long>(rec.common.handle), static_cast<unsigned long long>(bit),
                          field.c_str(), mine.size(), theirs.size());
            t.first = buf;
            auto bits = [&](const std::vector<std::uint8_t>& v, std::size_t from) {
                std::string s;
                for (std::uint64_t i = bit >= 8 ? bit - 8 : 0; i < bit + 40; ++i) {
                    int x = get(v, from, i);
                    if (x < 0) break;
                    if (i == bit) s += '|';
                    s += static_cast<char>('0' + x);
                }
                return s;
            };
            t.first += "\n   mine:   " + bits(mine, my_head) + "\n   theirs: " + bits(theirs, head);
            // Both handle streams as raw (code, bytes) pairs.
            auto handles = [&](const std::vector<std::uint8_t>& v, std::size_t from) {
                std::string s;
                bi::BitReader r(v.data(), v.size() - 2, from * 8, (v.size() - 2) * 8);
                std::uint64_t hat = 0;
                if (doc->release < bd::Release::AC1024) {
                    r.BS();
                    hat = from * 8 + r.RL();
                    s += " [hat " + std::to_string(hat - from * 8) + "]";
                } else {
                    bi::BitReader m(v.data(), v.size(), 0, v.size() * 8);
                    m.MS();
                    hat = (v.size() - 2) * 8 - m.UMC();
                }
                bi::BitReader h(v.data(), v.size() - 2, hat, (v.size() - 2) * 8);
                while (h.remaining() >= 8) {
                    unsigned head8 = static_cast<unsigned>(h.bits(8));
                    unsigned n = head8 & 15;
                    std::uint64_t val = n <= 7 ? h.bits(8 * n) : 0;
                    char x[32];
                    std::snprintf(x, sizeof x, " %X.%u.%llX", head8 >> 4, n, static_cast<unsigned long long>(val));
                    s += x;
                    if (!h.ok()) break;
                }
                return s;
            };
            t.first += "\n   mine handles:  " + handles(mine, my_head) + "\n   their handles: " + handles(theirs, head);
        }
    };
    for (const auto& r : doc->entities) check(*r);
    for (const auto& r : doc->objects) check(*r);
    return out;
}


// Values compare by their bits, lists item by item.
bool same_value(const bd::Value& a, const bd::Value& b) {
    if (a.v.index() != b.v.index()) return false;
    if (auto x = std::get_if<double>(&a.v)) return std::memcmp(x, std::get_if<double>(&b.v), 8) == 0;
    if (auto x = std::get_if<bd::Point3>(&a.v)) return std::memcmp(x, std::get_if<bd::Point3>(&b.v), 24) == 0;
    if (auto x = std::get_if<bd::Items>(&a.v)) {
        const bd::Items& y = *std::get_if<bd::Items>(&b.v);
        if (x->count != y.count || x->width != y.width) return false;
        for (std::size_t i = 0; i < x->values.size(); ++i)
            if (!same_value(x->values[i], y.values[i])) return false;
        return true;
    }
    if (auto x = std::get_if<std::int64_t>(&a.v)) return *x == *std::get_if<std::int64_t>(&b.v);
    if (auto x = std::get_if<bd::Text>(&a.v)) return *x == *std::get_if<bd::Text>(&b.v);
    if (auto x = std::get_if<bd::HandleRef>(&a.v)) return x->value == std::get_if<bd::HandleRef>(&b.v)->value;
    if (auto x = std::get_if<std::vector<std::uint8_t>>(&a.v)) return *x == *std::get_if<std::vector<std::uint8_t>>(&b.v);
    return true;
}

// Decodes `bytes` (one encoded object) as the reader would.
std::shared_ptr<bd::Record> decode_one(const std::vector<std::uint8_t>& bytes, const bd::Document& doc) {
    bi::ObjectContext ctx;
    ctx.release = doc.release;
    ctx.classes = &doc.classes;
    ctx.buffer = std::make_shared<const bd::ObjectBytes>(bytes.begin(), bytes.end());
    std::uint64_t handle = 0;
    {
        bi::BitReader r(bytes.data(), bytes.size());
        r.MS();
        if (doc.release >= bd::Release::AC1024) {
            r.UMC();
            r.OT();
        } else {
            r.BS();
            r.RL();
        }
        handle = r.H().value;
    }
    auto d = bi::decode_object(0, handle, ctx);
    if (!d || d->outcome != bi::Outcome::Decoded) return nullptr;
    return d->rec;
}

}  // namespace

// Files of the common writer reproduce every object bit for bit. Files written by other programs
// use other handle forms and paddings, so theirs must only decode back to the same values.
TEST(DwgReencode, Ac1015ObjectsEncodeToTheirOwnBits) {
    auto files = files_of("2000");
    if (files.empty()) GTEST_SKIP() << "no corpus under " << real_dir();
    int compared = 0;
    for (const auto& f : files) {
        SCOPED_TRACE(f.string());
        bd::Bytes b = read_file(f);
        if (b.size() < 0x20 || b[0x0B] != 15) continue;
        for (auto& [type, t] : reencode(f)) {
            compared += t.same;
            EXPECT_EQ(t.differ, 0) << type << ": " << t.first;
        }
    }
    EXPECT_GT(compared, 3000);
}

// Every object of the real AC1021 files (from two writers) encodes back to its own bits: the
// frame with its string stream, the common data and each type's fields of this release.
TEST(DwgReencode, Ac1021ObjectsEncodeToTheirOwnBits) {
    auto files = files_of("2007");
    if (files.empty()) GTEST_SKIP() << "no corpus under " << real_dir();
    int compared = 0;
    for (const auto& f : files) {
        SCOPED_TRACE(f.string());
        for (auto& [type, t] : reencode(f)) {
            compared += t.same;
            EXPECT_EQ(t.differ, 0) << type << ": " << t.first;
        }
    }
    EXPECT_GT(compared, 2000);
}

// R2010+ attributes end their data at the lock-position bit. The independent reader expects one
// more byte there and flags every such attribute, the real files' own too; the real bits are the
// ones to keep.
TEST(DwgReencode, LaterAttributesEncodeToTheirOwnBits) {
    int compared = 0;
    for (const char* dir : {"2010", "2013", "2018"}) {
        for (const auto& f : files_of(dir)) {
            SCOPED_TRACE(f.string());
            for (auto& [type, t] : reencode(f)) {
                if (type != "ATTRIB" && type != "ATTDEF") continue;
                compared += t.same;
                EXPECT_EQ(t.differ, 0) << type << ": " << t.first;
            }
        }
    }
    if (compared == 0) GTEST_SKIP() << "no R2010+ attributes under " << real_dir();
    EXPECT_GE(compared, 30);
}

TEST(DwgReencode, EveryReleaseDecodesBackToTheSameValues) {
    int compared = 0;
    for (const char* dir : {"2000", "2004", "2007", "2010", "2013", "2018"}) {
        for (const auto& f : files_of(dir)) {
            SCOPED_TRACE(f.string());
            bd::Bytes b = read_file(f);
            auto doc = bi::read_dwg(b);
            if (!doc) continue;
            std::unique_ptr<bi::TextOut> text;
            if (doc->release >= bd::Release::AC1021) text = std::make_unique<bi::UnicodeText>();
            else text = std::make_unique<bi::CodepageText>(doc->codepage);
            bi::EncodeContext ctx{doc->release, text.get()};
            int failures = 0;
            auto check = [&](const bd::Record& rec) {
                std::vector<std::uint8_t> mine;
                bi::encode_object(rec, ctx, mine);
                auto back = decode_one(mine, *doc);
                if (!back) {
                    ADD_FAILURE() << rec.name << " " << std::hex << rec.common.handle << " does not decode";
                    ++failures;
                    return;
                }
                ++compared;
                const bd::Common& a = rec.common;
                const bd::Common& c = back->common;
                bool same = a.owner == c.owner && a.xdict == c.xdict && a.layer == c.layer &&
                            a.reactors.size() == c.reactors.size() && a.eed.size() == c.eed.size() &&
                            a.color.index == c.color.index && a.color.rgb() == c.color.rgb() &&
                            a.lineweight == c.lineweight && a.entmode == c.entmode;
                EXPECT_TRUE(same) << rec.name << " " << std::hex << rec.common.handle << ": common data";
                for (std::size_t i = 0; i < rec.fields.size() && i < back->fields.size(); ++i) {
                    // Texts read from R2000/R2004 files are UTF-8 in the document, code page bytes
                    // in the decoded copy; compare those only when ASCII.
                    const bd::Text* t = std::get_if<bd::Text>(&rec.fields[i].v);
                    if (t && std::any_of(t->begin(), t->end(), [](char ch) { return ch & 0x80; })) continue;
                    if (!same_value(rec.fields[i], back->fields[i]) && failures++ < 10)
                        ADD_FAILURE() << rec.name << " " << std::hex << rec.common.handle << std::dec << " field "
                                      << rec.schema->block.names[i];
                }
            };
            for (const auto& r : doc->entities) check(*r);
            for (const auto& r : doc->objects) check(*r);
        }
    }
    if (compared == 0) GTEST_SKIP() << "no corpus under " << real_dir();
}

// A helix is a spline followed by its own values; the real helices encode back to the bits their
// files hold. (The R2018 files differ after the data of every entity, so they are compared by
// value only, above.)
TEST(DwgReencode, HelixEncodesToItsOwnBits) {
    int compared = 0;
    for (const char* dir : {"2000", "2004", "2010", "2013"}) {
        fs::path f = real_dir() / dir / "Helix.dwg";
        if (!fs::exists(f)) continue;
        SCOPED_TRACE(f.string());
        auto tally = reencode(f);
        ASSERT_TRUE(tally.contains("HELIX"));
        const Tally& t = tally["HELIX"];
        compared += t.same;
        EXPECT_EQ(t.differ, 0) << t.first;
    }
    if (compared == 0) GTEST_SKIP() << "no corpus under " << real_dir();
}
// Table styles of every release up to R2013 encode back to their own bits: the rows of R2004 and
// the cell styles of R2010 on, whose colours may be "none".
TEST(DwgReencode, TableStylesEncodeToTheirOwnBits) {
    int compared = 0;
    for (const char* dir : {"2004", "2010", "2013"}) {
        for (const auto& f : files_of(dir)) {
            SCOPED_TRACE(f.string());
            auto tally = reencode(f);
            auto it = tally.find("TABLESTYLE");
            if (it == tally.end()) continue;
            compared += it->second.same;
            EXPECT_EQ(it->second.differ, 0) << it->second.first;
        }
    }
    if (compared == 0) GTEST_SKIP() << "no corpus under " << real_dir();
}

// The constraint groups and geometry dependencies of real drawings encode back to their own bits
// in both forms (up to R2010 and from R2013): the constraints drawings of the releases the
// all-object checks above leave out, and the records of an R2018 drawing of dynamic blocks
// whose groups hold axes, dimensional and other geometric constraints.
TEST(DwgReencode, ConstraintRecordsEncodeToTheirOwnBits) {
    std::map<std::string, int> compared;
    for (const char* file : {"2004/Constraints.dwg", "2010/Constraints.dwg", "2013/Constraints.dwg", "2018/Dynblocks.dwg"}) {
        fs::path f = real_dir() / file;
        if (!fs::exists(f)) continue;
        SCOPED_TRACE(f.string());
        for (auto& [type, t] : reencode(f)) {
            if (!type.starts_with("ACDBASSOC")) continue;
            compared[type] += t.same;
            EXPECT_EQ(t.differ, 0) << type << ": " << t.first;
        }
    }
    if (compared.empty()) GTEST_SKIP() << "no corpus under " << real_dir();
    EXPECT_EQ(compared["ACDBASSOC2DCONSTRAINTGROUP"], 5);
    EXPECT_EQ(compared["ACDBASSOCGEOMDEPENDENCY"], 8);
    // The R2018 drawing's other dependencies name another kind of subentity, whose DXF form no
    // drawing here shows: those are kept whole.
    const fs::path dynblocks = real_dir() / "2018" / "Dynblocks.dwg";
    if (!fs::exists(dynblocks)) return;
    bd::Bytes b = read_file(dynblocks);
    bi::ReadReport report;
    auto doc = bi::read_dwg(b, {}, &report);
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_TRUE(report.misreads.empty());
    EXPECT_EQ(doc->proxied["ACDBASSOCGEOMDEPENDENCY"], 26u);
    EXPECT_FALSE(doc->proxied.contains("ACDBASSOC2DCONSTRAINTGROUP"));
}
