#include "fuzz/entries.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "base/utf8.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/files/lin.hpp"
#include "doc/files/pat.hpp"
#include "doc/json.hpp"
#include "dxf/tag_reader.hpp"
#include "engine/input_limits.hpp"
#include "engine/sample.hpp"
#include "engine/session.hpp"
#include "fonts/font_db.hpp"
#include "fonts/place.hpp"
#include "fonts/subset.hpp"
#include "fonts/text_font.hpp"
#include "io/front_door.hpp"
#include "mcp/error.hpp"
#include "mcp/headless.hpp"
#include "mcp/line_io.hpp"
#include "mcp/server.hpp"
#include "render/space.hpp"

namespace brivok_fuzz {

namespace be = brivok_doc::entity;
using brivok_engine::Session;

namespace {

// Patterns and linetypes drawn per input: enough to reach the drawing code with what the reader
// let through, few enough that an input of thousands of definitions stays quick.
constexpr std::size_t kDrawnDefinitions = 8;
// Lines typed per input.
constexpr std::size_t kTypedLines = 64;

std::string_view text_of(Bytes bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

// What a user does with a drawing that opened: save it and look at it.
void use(const brivok_doc::Drawing& d, Lines& out) {
    if (auto written = brivok_io::write(d, "fuzz.dxf"); !written) out.push_back(written.error().display());
    (void)brivok_render::build(d, brivok_doc::Space::model(), brivok_render::RenderOptions{});
}

Lines open(std::string_view bytes, std::string_view name) {
    Lines out;
    brivok_io::ReadWarnings warnings;
    auto d = brivok_io::read(bytes, name, warnings);
    // What the read repaired is printed too, each as a warning line.
    for (std::string& w : warnings) out.push_back(std::move(w));
    if (!d) {
        out.push_back(d.error().display());
        return out;
    }
    use(*d, out);
    return out;
}

Session bracket_session() {
    Session s = Session::empty();
    s.open_drawing(std::make_shared<const brivok_doc::Drawing>(brivok_engine::sample::bracket()), "Bracket",
                   std::nullopt);
    return s;
}

void take_output(Session& s, Lines& out) {
    for (std::string& line : s.take_output()) out.push_back(std::move(line));
}

// Whether a JSON value names a "path" at any depth: such requests could write files.
bool names_path(const brivok_doc::json::Value& v) {
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (it.key() == "path" || names_path(it.value())) return true;
        }
    } else if (v.is_array()) {
        for (const auto& e : v) {
            if (names_path(e)) return true;
        }
    }
    return false;
}

// A scratch folder of this process for the font scan, removed at exit.
class Scratch {
public:
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "brivok-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data())) dir_ = pattern;
    }
    ~Scratch() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
};

be::Entity entity(be::EntityKind kind, be::Common common = {}) {
    return be::Entity{brivok_doc::Handle(0x100), std::move(common), std::move(kind)};
}

}  // namespace

Lines dxf_ascii(Bytes bytes) { return open(text_of(bytes), "fuzz.dxf"); }

Lines dxf_binary(Bytes bytes) {
    std::string file(reinterpret_cast<const char*>(brivok_dxf::binary_sentinel.data()),
                     brivok_dxf::binary_sentinel.size());
    file.append(text_of(bytes));
    return open(file, "fuzz.dxf");
}

Lines dwg(Bytes bytes) { return open(text_of(bytes), "fuzz.dwg"); }

Lines command_json(Bytes bytes) {
    Lines out;
    // One byte would reach only the first 256 of the table's commands.
    if (bytes.size() < 2) return out;
    Session s = bracket_session();
    const auto specs = s.commands().specs();
    if (specs.empty()) return out;
    const auto& spec = specs[((std::size_t{bytes[0]} << 8) | bytes[1]) % specs.size()];
    auto params = brivok_engine::limits::parse_params(text_of(bytes.subspan(2)));
    if (!params) {
        out.push_back(params.error());
        return out;
    }
    auto result = s.execute(spec.id, *params);
    if (!result) out.push_back(result.error().text());
    take_output(s, out);
    return out;
}

Lines command_line(Bytes bytes) {
    Lines out;
    Session s = bracket_session();
    std::string_view text = text_of(bytes);
    for (std::size_t n = 0; n < kTypedLines && !text.empty(); ++n) {
        const auto nl = text.find('\n');
        const std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (auto r = s.type_line(line); !r) out.push_back(r.error().text());
        take_output(s, out);
    }
    return out;
}

Lines mcp_request(Bytes bytes) {
    Lines out;
    std::string_view line = text_of(bytes);
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The server's loop ends on a line that is not UTF-8 or holds a line feed before it parses.
    if (!brivok_base::utf8::valid(line)) {
        out.emplace_back(brivok_mcp::msg::kNotUtf8);
        return out;
    }
    if (line.find('\n') != std::string_view::npos) return out;
    if (auto parsed = brivok_doc::json::parse(line); parsed && names_path(*parsed)) return out;
    brivok_mcp::Server server(std::make_unique<brivok_mcp::Headless>());
    if (auto reply = server.handle_line(line)) out.push_back(std::move(*reply));
    return out;
}

Lines font(Bytes bytes) {
    static const Scratch scratch;
    Lines out;
    if (scratch.dir().empty()) return out;
    const std::filesystem::path file = scratch.dir() / "fuzz.ttf";
    {
        std::ofstream f(file, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!f) return out;
    }
    const brivok_fonts::FontDb db = brivok_fonts::FontDb::scan({scratch.dir()});
    for (const auto& entry : db.entries()) {
        auto face = db.find(entry.full_name.empty() ? entry.family : entry.full_name);
        if (!face) continue;
        const brivok_fonts::TextFont text_font(*face);
        brivok_fonts::TextPlacement placement;
        placement.height = 2.5;
        const brivok_fonts::Shaped shaped =
            brivok_fonts::place(text_font, "Brivok AVfi 0.5\xc2\xb0 \xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a \xe6\x97\xa5\xe6\x9c\xac", placement);
        std::set<std::uint16_t> glyphs;
        for (const auto& g : shaped.glyphs) glyphs.insert(g.glyph);
        (void)brivok_fonts::subset::info(*face);
        if (auto sub = brivok_fonts::subset::subset(*face, glyphs); !sub) out.push_back(sub.error().message);
        break;  // one face per input: a collection's others are the same code again
    }
    return out;
}

Lines hatch_pattern(Bytes bytes) {
    Lines out;
    const auto parsed = brivok_doc::files::parse_pat(brivok_base::utf8::lossy(text_of(bytes)));
    out = parsed.warnings;
    brivok_doc::Drawing d;
    std::vector<be::Entity> hatches;
    for (std::size_t i = 0; i < parsed.items.size() && i < kDrawnDefinitions; ++i) {
        be::Hatch h;
        h.pattern = parsed.items[i].name;
        h.patternLines = parsed.items[i].lines;
        be::HatchLoop square;
        square.vertices = {{{0, 0}}, {{10, 0}}, {{10, 10}}, {{0, 10}}};
        h.loops = {std::move(square)};
        hatches.push_back(entity(std::move(h)));
    }
    (void)brivok_render::build_entities(d, hatches, brivok_render::RenderOptions{});
    return out;
}

Lines linetype(Bytes bytes) {
    Lines out;
    const auto parsed = brivok_doc::files::parse_lin(brivok_base::utf8::lossy(text_of(bytes)));
    out = parsed.warnings;
    brivok_doc::Drawing d;
    std::vector<be::Entity> lines;
    for (std::size_t i = 0; i < parsed.items.size() && i < kDrawnDefinitions; ++i) {
        d.linetypes.push_back(parsed.items[i]);
        be::Common common;
        common.linetype = parsed.items[i].name;
        be::LwPolyline p;
        p.vertices = {{{0, 0}}, {{10, 0}}, {{10, 10}, 1.0}, {{0, 10}}};
        lines.push_back(entity(std::move(p), std::move(common)));
    }
    (void)brivok_render::build_entities(d, lines, brivok_render::RenderOptions{});
    return out;
}

std::span<const Target> targets() {
    static constexpr Target list[] = {
        {"dxf_ascii", &dxf_ascii},         {"dxf_binary", &dxf_binary}, {"dwg", &dwg},
        {"command_json", &command_json},   {"command_line", &command_line},
        {"mcp_request", &mcp_request},     {"font", &font},
        {"hatch_pattern", &hatch_pattern}, {"linetype", &linetype},
    };
    return list;
}

bool printable(std::string_view line) {
    return brivok_base::utf8::valid(line) && std::none_of(line.begin(), line.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
}

const Target* find(std::string_view name) {
    for (const Target& t : targets()) {
        if (t.name == name) return &t;
    }
    return nullptr;
}

}  // namespace brivok_fuzz
