#include "engine/cmd/file/file.hpp"

#include <gtest/gtest.h>

#include "doc/json.hpp"
#include "engine/cmd/file/hooks.hpp"
#include "engine/cmd/file/msg.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/session.hpp"
#include "engine/tests/file_hooks_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::cmd::file;

TEST(FileNames, LastComponent) {
    struct Case {
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"/home/u/a.dxf", "a.dxf"}, {"C:\\dwg\\b.DWG", "b.DWG"}, {"mixed/dir\\c.dxf", "c.dxf"},
        {"d.dxf", "d.dxf"},         {"dir/", "dir"},             {"dir/.", "dir"},
        {"", ""},                   {"a/..", "a/.."},            {"..", ".."},
        {"/", "/"},                 {"bad\xFF.dxf", "bad\xEF\xBF\xBD.dxf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(file_name(c.path), c.name);
    }
}

TEST(FileNames, ExtensionRules) {
    struct Case {
        const char* path;
        std::optional<std::string> ext;
        bool dxf, drawing, drops;
    };
    const Case cases[] = {
        {"a.dxf", "dxf", true, true, false},
        {"a.DXF", "DXF", true, true, false},
        {"a.dwg", "dwg", false, true, true},
        {"t.DwT", "DwT", false, true, true},
        {"a.png", "png", false, false, false},
        {"noext", std::nullopt, true, true, false},
        {"dot.", "", true, true, false},
        {".hidden", std::nullopt, true, true, false},
        {".hidden.dwg", "dwg", false, true, true},
        {"dir.dwg/file", std::nullopt, true, true, false},
        {"a.tar.gz", "gz", false, false, false},
        {"..", std::nullopt, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(extension(c.path), c.ext);
        EXPECT_EQ(is_dxf(c.path), c.dxf);
        EXPECT_EQ(is_drawing_file(c.path), c.drawing);
        EXPECT_EQ(drops_unknown(c.path), c.drops);
    }
}

namespace {

constexpr cmd::kit::Param kSaveOptionParams[] = {
    cmd::kit::value(kVersionKey),
    cmd::kit::boolean(kBinaryKey).must_be("true or false"),
};

std::expected<SaveAs, EngineError> saveas_options(const char* json) {
    const Session session = Session::empty();
    const Json values = *brivok_doc::json::parse(json);
    return save_options(cmd::kit::Params("saveas", kSaveOptionParams, values, session));
}

}  // namespace

TEST(SaveOptions, VersionAndBinary) {
    auto ok = [](const char* json) {
        auto r = saveas_options(json);
        EXPECT_TRUE(r) << json;
        return r.value_or(SaveAs{});
    };
    EXPECT_EQ(ok("{}"), SaveAs{});
    EXPECT_EQ(ok("null"), SaveAs{});
    EXPECT_EQ(ok(R"({"version":null,"binary":null})"), SaveAs{});
    EXPECT_EQ(ok(R"({"version":"R2004"})").version, Release::AC1018);
    EXPECT_EQ(ok(R"({"version":"ac1018"})").version, Release::AC1018);
    EXPECT_EQ(ok(R"({"version":" 2000 "})").version, Release::AC1015);
    EXPECT_EQ(ok(R"({"version":2018,"binary":true})"), (SaveAs{true, Release::AC1032}));

    auto fail = [](const char* json) {
        auto r = saveas_options(json);
        EXPECT_FALSE(r) << json;
        return r ? std::string() : r.error().text();
    };
    EXPECT_EQ(fail(R"({"version":"2019"})"),
              "invalid parameters for `saveas`: unknown version `2019` (use 2000, 2004, 2007, "
              "2010, 2013, 2018)");
    EXPECT_EQ(fail(R"({"version":2018.5})"),
              "invalid parameters for `saveas`: unknown version `2018.5` (use 2000, 2004, 2007, "
              "2010, 2013, 2018)");
    EXPECT_EQ(fail(R"({"version":true})"),
              "invalid parameters for `saveas`: unknown version `` (use 2000, 2004, 2007, 2010, "
              "2013, 2018)");
    // The text is shown cut to its first 40 characters.
    EXPECT_EQ(fail(R"({"version":"ééééééééééééééééééééééééééééééééééééééééééé"})"),
              "invalid parameters for `saveas`: unknown version "
              "`éééééééééééééééééééééééééééééééééééééééé` (use 2000, 2004, 2007, 2010, 2013, "
              "2018)");
    EXPECT_EQ(fail(R"({"binary":"yes"})"),
              "invalid parameters for `saveas`: `binary` must be true or false");
    // The version is checked before binary.
    EXPECT_EQ(fail(R"({"binary":1,"version":"x"})"),
              "invalid parameters for `saveas`: unknown version `x` (use 2000, 2004, 2007, 2010, "
              "2013, 2018)");
}

TEST(Releases, CodesYearsAndParsing) {
    EXPECT_EQ(version_list(), "2000, 2004, 2007, 2010, 2013, 2018");
    EXPECT_EQ(release_code(Release::AC1024), "AC1024");
    EXPECT_EQ(release_year(Release::AC1027), "2013");
    EXPECT_EQ(parse_release("r2010"), Release::AC1024);
    EXPECT_EQ(parse_release("AC1032"), Release::AC1032);
    EXPECT_EQ(parse_release("RR2010"), std::nullopt);
    EXPECT_EQ(parse_release("2001"), std::nullopt);
    EXPECT_EQ(release_for_acadver("AC1015"), Release::AC1015);
    EXPECT_EQ(release_for_acadver("ac1015"), std::nullopt);
}

TEST(SaveReport, Texts) {
    EXPECT_EQ(not_saved_message({}), std::nullopt);
    EXPECT_EQ(not_saved_message({{"B", 1}, {"A", 2}}),
              "Not saved in the DWG file (its writer can't write these object types yet; DXF "
              "keeps them): 2 A, 1 B");
    EXPECT_EQ(brivok_doc::json::dump(saved("o.dxf", 42).take()), R"({"bytes":42,"path":"o.dxf"})");
}

TEST(BinaryDxf, Sentinel) {
    std::vector<std::uint8_t> bin = {0x41, 0x75, 0x74, 0x6F, 0x43, 0x41, 0x44, 0x20, 0x42, 0x69, 0x6E,
                                     0x61, 0x72, 0x79, 0x20, 0x44, 0x58, 0x46, 0x0D, 0x0A, 0x1A, 0x00};
    EXPECT_TRUE(is_binary_dxf(bin));
    bin.pop_back();
    EXPECT_FALSE(is_binary_dxf(bin));
    const std::string ascii = "  0\nSECTION\n";
    EXPECT_FALSE(is_binary_dxf(std::span(reinterpret_cast<const std::uint8_t*>(ascii.data()), ascii.size())));
}

TEST(QnewTemplate, StoredTrimmedWithALoneDotAsEmpty) {
    EXPECT_EQ(templates::qnew_template(), "");
    templates::set_qnew_template("  /t/a.dwt ");
    EXPECT_EQ(templates::qnew_template(), "/t/a.dwt");
    templates::set_qnew_template(" . ");
    EXPECT_EQ(templates::qnew_template(), "");
}

namespace {
std::expected<std::shared_ptr<brivok_doc::Drawing>, std::string> read_a(std::span<const std::uint8_t>,
                                                                       std::string_view, std::vector<std::string>&) {
    return std::unexpected("first");
}
std::expected<std::shared_ptr<brivok_doc::Drawing>, std::string> read_b(std::span<const std::uint8_t>,
                                                                       std::string_view, std::vector<std::string>&) {
    return std::unexpected("second");
}
std::expected<Bytes, std::string> write_as_a(const brivok_doc::Drawing&, std::string_view, const SaveAs&) {
    return std::unexpected("first");
}
std::expected<Bytes, std::string> write_as_b(const brivok_doc::Drawing&, std::string_view, const SaveAs&) {
    return std::unexpected("second");
}
}  // namespace

TEST(FileHooks, FirstInstallationWins) {
    // The tests' own forwarding set is this process's first installation; later ones change nothing.
    ASSERT_TRUE(brivok_engine::test::install_file_hooks());
    const IoHooks* installed = io();
    const IoHooks before = *installed;
    const WriteAsFn writer = write_as();
    set_io(IoHooks{.read = &read_a});
    set_io(IoHooks{.read = &read_b});
    set_write_as(&write_as_a);
    set_write_as(&write_as_b);
    ASSERT_EQ(io(), installed);
    EXPECT_EQ(io()->read, before.read);
    EXPECT_EQ(io()->write, before.write);
    EXPECT_EQ(io()->write_pieces, before.write_pieces);
    EXPECT_EQ(write_as(), writer);
}

TEST(FileMessages, Templates) {
    EXPECT_EQ(cmd::file::msg::unknown_version("2019", "2000, 2004"), "unknown version `2019` (use 2000, 2004)");
}
