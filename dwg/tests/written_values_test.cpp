// What the writer puts where DXF holds nothing: the values real files of the same release hold.
// A real drawing read through our DXF and written again in its own release keeps them.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dwg/bridge.hpp"
#include "dwg/internal/dxf_in.hpp"
#include "dwg/internal/reader.hpp"
#include "dwg/internal/schema.hpp"
#include "dwg/tests/kit.hpp"
#include "dwg/tests/real_files.hpp"

namespace fs = std::filesystem;
namespace bd = brivok_dwg;
namespace bi = brivok_dwg::internal;

namespace {

using brivok_dwg::test::first_of;
using brivok_dwg::test::read_file;
using brivok_dwg::test::real_dir;

// The header's unnamed values in order, as numbers.
std::vector<double> unnamed(const bd::Header& h) {
    std::vector<double> out;
    for (const bd::HeaderVar& v : h.vars)
        if (v.name.empty() && !std::holds_alternative<bd::Text>(v.value.v) &&
            !std::holds_alternative<bd::HandleRef>(v.value.v))
            out.push_back(v.value.real());
    return out;
}

}  // namespace

// The linetype table's ByBlock and ByLayer references (ByBlock first), the dimension styles'
// sub-unit factors (100, which DXF does not hold) and the header's unnamed values after
// CAMERADISPLAY (0, 10 and 1) come back as the real file of each release has them.
TEST(WrittenValues, WhatDxfDoesNotHoldIsWrittenAsRealFilesHoldIt) {
    int compared = 0;
    for (const char* dir : {"2000", "2004", "2007", "2010", "2013", "2018"}) {
        const fs::path f = real_dir() / dir / "Line.dwg";
        if (!fs::exists(f)) continue;
        SCOPED_TRACE(f.string());
        auto source = bi::read_dwg(read_file(f));
        ASSERT_TRUE(source) << source.error();
        auto dxf = bd::native::dwg_to_dxf(read_file(f));
        ASSERT_TRUE(dxf) << dxf.error();
        auto read = bi::read_dxf(*dxf);
        ASSERT_TRUE(read) << read.error();
        auto back = bd::test::as_dwg_and_back(std::move(read->doc), source->release);
        ASSERT_TRUE(back) << back.error();
        const bd::Record* a = first_of(*source, "LTYPE_CONTROL");
        const bd::Record* b = first_of(*back, "LTYPE_CONTROL");
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        for (const char* k : {"byblock", "bylayer"}) EXPECT_EQ(bi::fv(*b, k).handle(), bi::fv(*a, k).handle()) << k;
        const bd::Record* ltype = nullptr;
        for (const auto& o : back->objects)
            if (o->common.handle == bi::fv(*b, "byblock").handle()) ltype = o.get();
        ASSERT_NE(ltype, nullptr);
        EXPECT_EQ(bi::fv(*ltype, "name").text(), "ByBlock");
        if (source->release >= bd::Release::AC1024) {
            for (const char* k : {"DIMMZF", "DIMALTMZF"}) {
                EXPECT_EQ(bi::fv(*first_of(*back, "DIMSTYLE"), k).real(), 100.0) << k;
                ASSERT_NE(back->header.find(k), nullptr);
                EXPECT_EQ(back->header.find(k)->real(), 100.0) << k;
            }
        }
        if (source->release >= bd::Release::AC1021) {
            auto want = unnamed(source->header), got = unnamed(back->header);
            ASSERT_EQ(got.size(), want.size());
            for (std::size_t i = got.size() - 3; i < got.size(); ++i) EXPECT_EQ(got[i], want[i]) << "unnamed " << i;
        }
        ++compared;
    }
    if (compared == 0) GTEST_SKIP() << "no corpus under " << real_dir();
}
