// The autosave names, settings and folder, and the drawingrecovery command over a real folder.
#include "engine/autosave/autosave.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "doc/drawing.hpp"
#include "engine/autosave/native.hpp"
#include "engine/session.hpp"
#include "engine/sysvar.hpp"
#include "engine/tests/file_hooks_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::autosave;
namespace fs = std::filesystem;

TEST(AutosaveNames, CopiesAndLocks) {
    auto plan = parse_file_name("plan_123-ab12_7.sv$");
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->drawing, "plan");
    EXPECT_EQ(plan->instance, "123-ab12");
    EXPECT_EQ(plan->serial, 7u);
    EXPECT_EQ(parse_file_name("my_plan_v2_123-ab12_7.sv$")->drawing, "my_plan_v2");
    // 2^64 - 1, the largest serial that fits; one more is among the refused names below.
    EXPECT_EQ(parse_file_name("p_1-a_18446744073709551615.sv$")->serial, 18446744073709551615u);
    // Each name breaks one rule: upper-case hex, eleven digits, empty hex, empty digits, empty
    // drawing, empty serial, a sign, a serial of 2^64, an upper-case ending, a second minus, too
    // few parts, and text after the ending.
    for (const char* name : {"plan_123-AB12_7.sv$", "plan_12345678901-ab_7.sv$", "plan_123-_7.sv$", "plan_-ab_7.sv$",
                             "_123-ab_7.sv$", "plan_123-ab_.sv$", "plan_123-ab_+7.sv$",
                             "plan_123-ab_18446744073709551616.sv$", "plan_123-ab_7.SV$", "plan_123-ab-cd_7.sv$",
                             "plan_7.sv$", "plan_123-ab_7.sv$.bak"}) {
        EXPECT_FALSE(parse_file_name(name)) << name;
    }
    EXPECT_EQ(parse_lock_name("123-ab12.lock"), "123-ab12");
    // In the last name the part before the minus is "../1", which is not all digits, so a lock
    // name can't carry a path out of the folder.
    for (const char* name : {"123-ab12.LOCK", "-ab.lock", ".lock", "../1-a.lock"}) EXPECT_FALSE(parse_lock_name(name)) << name;
}

TEST(AutosaveSettings, ThroughTheSystemVariables) {
    Session s = Session::create();
    // Pairs a value with what is stored, or with nothing when it is refused. Fractions are rounded
    // before the range check: 600.4 becomes 600 and passes, while 600.6 becomes 601 and is
    // refused.
    const std::pair<Json, std::optional<std::uint32_t>> times[] = {
        {Json(600.4), 600}, {Json(0.5), 1}, {Json("12"), 12}, {Json(600.6), std::nullopt}, {Json(-1), std::nullopt},
        {Json("soon"), std::nullopt},
    };
    for (const auto& [value, stored] : times) {
        SCOPED_TRACE(value.dump());
        // Starting from 10 each time shows that a refused value leaves the setting untouched.
        set_savetime(10);
        auto r = sysvars::set(s, "SAVETIME", value);
        EXPECT_EQ(r.has_value(), stored.has_value());
        EXPECT_EQ(*sysvars::get(s, "savetime"), Json(stored.value_or(10)));
    }
    // The direct setter clamps to 600 where the system variable refuses.
    set_savetime(1000);
    EXPECT_EQ(savetime(), 600u);
    ASSERT_TRUE(sysvars::set(s, "SAVEFILEPATH", Json(" /tmp/as ")));
    EXPECT_EQ(*sysvars::get(s, "SAVEFILEPATH"), Json("/tmp/as"));
    EXPECT_FALSE(sysvars::set(s, "SAVEFILEPATH", Json(5)));
    // The setting outlives the session, so it is cleared for tests that expect no folder.
    set_savefilepath("");
}

// Named rather than anonymous: the test classes derived from it have external linkage.
namespace autosave_test {

// Gives each test its own real folder. Process id and test name are both in the path, so test runs
// side by side don't share files.
struct Folder : ::testing::Test {
    void SetUp() override {
        dir = fs::temp_directory_path() / ("brivok_autosave_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override {
        set_savefilepath("");
        fs::remove_all(dir);
    }
    // Writes a four-byte file last written `age` ago and returns its path. The temporary stream
    // closes at the end of its statement, before the time is set; a later flush would overwrite
    // the backdated time.
    std::string file(const std::string& name, std::chrono::seconds age = std::chrono::seconds(0)) {
        const fs::path p = dir / name;
        std::ofstream(p) << "data";
        fs::last_write_time(p, fs::file_time_type::clock::now() - age);
        return p.string();
    }
    std::vector<std::string> listed() {
        std::vector<std::string> out;
        // An empty `own` leaves out no copy, because a parsed instance is never empty.
        for (const auto& r : native::recoverable(dir.string(), "")) out.push_back(fs::path(r.path).filename().string());
        return out;
    }
    fs::path dir;
};

}  // namespace autosave_test

using autosave_test::Folder;

// Covers which copies are listed and in what order: oldest first, then by path.
TEST_F(Folder, ListsCopiesOfInstancesThatAreGone) {
    using std::chrono::minutes;
    using std::chrono::seconds;
    file("b_1-a_1.sv$", minutes(5));
    file("a_1-a_2.sv$", minutes(5));  // same time: path order
    file("old_1-a_3.sv$", minutes(9));
    file("live_2-b_1.sv$");
    file("2-b.lock", seconds(10));  // written 10 s ago: instance 2-b runs
    // Its lock is 600 seconds old, past the 300-second limit, so instance 3-c counts as gone. The
    // copy itself is new and therefore sorts last.
    file("stale_3-c_1.sv$");
    file("3-c.lock", minutes(10));
    file("notes.txt");
    // Both names fit the grammar, so it is the file type that keeps them out. The link needs its
    // own check, since asking whether it is a regular file follows it to notes.txt.
    fs::create_directory(dir / "dir_4-d_1.sv$");
    fs::create_symlink(dir / "notes.txt", dir / "link_5-e_1.sv$");
    EXPECT_EQ(listed(), (std::vector<std::string>{"old_1-a_3.sv$", "a_1-a_2.sv$", "b_1-a_1.sv$", "stale_3-c_1.sv$"}));
    const auto first = native::recoverable(dir.string(), "")[0];
    EXPECT_EQ(first.drawing, "old");
    EXPECT_EQ(first.bytes, 4u);
    EXPECT_EQ(native::recoverable(dir.string(), "1-a").size(), 1u);  // its own copies left out
    // A folder that can't be opened gives an empty list, not an exception.
    EXPECT_TRUE(native::recoverable((dir / "missing").string(), "").empty());
}

// Discarding a copy also prunes the whole folder's locks, so one call decides the fate of all
// three.
TEST_F(Folder, DiscardDeletesOnlyCopiesAndStaleLocks) {
    const std::string copy = file("plan_1-a_1.sv$");
    file("1-a.lock", std::chrono::minutes(10));
    file("2-b.lock", std::chrono::seconds(5));  // live, no copy: kept
    file("3-c.lock", std::chrono::minutes(10));  // stale, no copy: pruned
    const std::string other = file("notes.txt");
    // The name is refused before anything is removed or pruned.
    EXPECT_EQ(native::discard(other), "autosave: not deleting " + other + ": not an autosave file");
    EXPECT_TRUE(fs::exists(other));
    // No value means no warning. The copy goes before the pruning, which is why 1-a.lock no longer
    // has a copy to keep it.
    EXPECT_FALSE(native::discard(copy));
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_FALSE(fs::exists(dir / "1-a.lock"));
    EXPECT_TRUE(fs::exists(dir / "2-b.lock"));
    EXPECT_FALSE(fs::exists(dir / "3-c.lock"));
    EXPECT_FALSE(native::discard(copy));  // already gone: nothing to say
}

TEST_F(Folder, PruningLeavesFoldersAndLinksNamedLikeLocks) {
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(10);
    fs::create_directory(dir / "4-d.lock");
    // Aged past the limit so that the folder doesn't pass for a live lock; its type is then what
    // saves it.
    fs::last_write_time(dir / "4-d.lock", old);
    // The age of a link is read from its target, so the target is backdated to make 5-e.lock look
    // stale too.
    const std::string target = file("notes.txt", std::chrono::minutes(10));
    fs::create_symlink(target, dir / "5-e.lock");
    file("6-f.lock", std::chrono::minutes(10));
    native::prune_locks(dir.string());
    EXPECT_TRUE(fs::is_directory(dir / "4-d.lock"));
    EXPECT_TRUE(fs::is_symlink(dir / "5-e.lock"));
    EXPECT_TRUE(fs::exists(target));
    // The plain stale lock does go, which proves that pruning ran and the other two were spared by
    // type.
    EXPECT_FALSE(fs::exists(dir / "6-f.lock"));
}

TEST_F(Folder, DrawingRecoveryCommand) {
    Session s = Session::create();
    // Turns a result or an error into text, so both kinds can be compared as strings.
    auto run = [&](Json params) {
        auto r = s.execute("drawingrecovery", params);
        return r ? r->dump() : r.error().text();
    };
    EXPECT_EQ(run(Json::object()), R"({"files":[]})");  // no folder set
    const std::string copy = file("plan_123-ab12_7.sv$");
    // The copy exists and is well named, yet it is refused while SAVEFILEPATH is empty.
    EXPECT_EQ(run(Json{{"action", "open"}, {"path", copy}}),
              "invalid parameters for `drawingrecovery`: " + copy + " is not a recoverable autosave file");
    ASSERT_TRUE(sysvars::set(s, "SAVEFILEPATH", Json(dir.string())));
    // The action is accepted in upper case as well.
    const Json listing = Json::parse(run(Json{{"action", "LIST"}}));
    ASSERT_EQ(listing["files"].size(), 1u);
    EXPECT_EQ(listing["files"][0]["path"], copy);
    EXPECT_EQ(listing["files"][0]["drawing"], "plan");
    EXPECT_EQ(run(Json{{"action", 5}}), "invalid parameters for `drawingrecovery`: `action` (text) is required");
    EXPECT_EQ(run(Json{{"action", ""}}), "invalid parameters for `drawingrecovery`: unknown action `` (list, open or discard)");
    EXPECT_EQ(run(Json{{"action", "open"}}), "invalid parameters for `drawingrecovery`: `path` is required");
    // The last part fits the grammar, but the path leads out of the folder, so a good name alone
    // is not enough.
    const std::string outside = (dir / ".." / "plan_123-ab12_7.sv$").string();
    EXPECT_EQ(run(Json{{"action", "discard"}, {"path", outside}}),
              "invalid parameters for `drawingrecovery`: " + outside + " is not a recoverable autosave file");
    // A discard answers with the listing as it stands afterwards, here empty.
    EXPECT_EQ(run(Json{{"action", "discard"}, {"path", copy}}), R"({"files":[]})");
    EXPECT_FALSE(fs::exists(copy));
}

namespace {

// Stands in for a drawing reader: it takes exactly the four bytes that the fixture's `file` writes
// and returns a blank drawing, so opening can be tested without a real drawing file.
std::expected<std::shared_ptr<brivok_doc::Drawing>, std::string> autosave_blank_read(std::span<const std::uint8_t> bytes,
                                                                                    std::string_view,
                                                                                    std::vector<std::string>&) {
    if (std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()) != "data") return std::unexpected("not a copy");
    return std::make_shared<brivok_doc::Drawing>(brivok_doc::Drawing::new_imperial());
}

}  // namespace

// A copy whose name is not valid text is listed under a text path, and that path still opens and
// discards the copy itself.
TEST_F(Folder, CopyNamedInOtherBytesOpensAndDiscards) {
    brivok_engine::test::FileHooks hooks{brivok_engine::cmd::kit::IoHooks{.read = &autosave_blank_read}};
    Session s = Session::create();
    // The byte E4 followed by "n" is not valid UTF-8. The listing shows it as the replacement
    // character, EF BF BD, so the listed path differs from the name on disk.
    const std::string copy = file("pl\xE4n_1-a_1.sv$");
    ASSERT_TRUE(sysvars::set(s, "SAVEFILEPATH", Json(dir.string())));
    auto listed = s.execute("drawingrecovery", Json::object());
    ASSERT_TRUE(listed) << listed.error().text();
    ASSERT_EQ((*listed)["files"].size(), 1u);
    const Json path = (*listed)["files"][0]["path"];
    EXPECT_EQ(path, (dir / "pl\xEF\xBF\xBDn_1-a_1.sv$").string());
    EXPECT_EQ((*listed)["files"][0]["drawing"], "pl\xEF\xBF\xBDn");

    const std::size_t before = s.document_count();
    // The listed path names no file on disk, so opening works only if it is matched back to the
    // copy's own bytes.
    auto opened = s.execute("drawingrecovery", Json{{"action", "open"}, {"path", path}});
    ASSERT_TRUE(opened) << opened.error().text();
    EXPECT_EQ(s.document_count(), before + 1);
    // Opening leaves the copy in place; it takes a discard to delete it.
    EXPECT_TRUE(fs::exists(copy));

    auto discarded = s.execute("drawingrecovery", Json{{"action", "discard"}, {"path", path}});
    ASSERT_TRUE(discarded) << discarded.error().text();
    EXPECT_EQ(*discarded, Json::parse(R"({"files":[]})"));
    // Checked under the original bytes, so this shows that the real file went.
    EXPECT_FALSE(fs::exists(copy));
}
