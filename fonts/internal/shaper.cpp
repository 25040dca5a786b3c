#include "fonts/internal/shaper.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

#include <fribidi.h>
#include <hb.h>

#include "base/unicode.hpp"
#include "fonts/font_db.hpp"
#include "fonts/internal/stroke_font.hpp"
#include "fonts/subst.hpp"
#include "fonts/text_font.hpp"

namespace brivok_fonts::internal {

namespace unicode = brivok_base::unicode;

namespace {

// ---- HarfBuzz shaping with a cache -------------------------------------------------------------

struct HbGlyph {
    std::uint32_t gid;
    std::uint32_t cluster;  // offset of the cluster's first character within the run
    std::int32_t x_adv, x_off, y_off;  // font units
};
using HbRun = std::vector<HbGlyph>;

struct RunKey {
    std::uint64_t face;
    std::uint32_t script;
    bool rtl;
    std::u32string text;
    friend bool operator==(const RunKey&, const RunKey&) = default;
};

struct RunKeyHash {
    std::size_t operator()(const RunKey& k) const noexcept {
        std::size_t h = std::hash<std::u32string>()(k.text);
        h ^= (k.face * 0x9E3779B97F4A7C15ull) + (static_cast<std::size_t>(k.script) << 1) + (k.rtl ? 1 : 0);
        return h;
    }
};

// Sharded so that threads laying out text at once rarely wait on each other. A full shard is
// emptied rather than aged: texts of a drawing repeat, and refilling is cheap.
class RunCache {
public:
    std::shared_ptr<const HbRun> find(const RunKey& key, std::size_t hash) {
        Shard& s = shards_[hash % kShards];
        std::lock_guard lock(s.mutex);
        auto it = s.map.find(key);
        return it == s.map.end() ? nullptr : it->second;
    }
    void put(RunKey key, std::size_t hash, std::shared_ptr<const HbRun> run) {
        Shard& s = shards_[hash % kShards];
        std::lock_guard lock(s.mutex);
        if (s.map.size() >= kShardCapacity) s.map.clear();
        s.map.emplace(std::move(key), std::move(run));
    }

private:
    static constexpr std::size_t kShards = 16;
    static constexpr std::size_t kShardCapacity = 4096;
    struct Shard {
        std::mutex mutex;
        std::unordered_map<RunKey, std::shared_ptr<const HbRun>, RunKeyHash> map;
    };
    std::array<Shard, kShards> shards_;
};

RunCache& run_cache() {
    static RunCache c;
    return c;
}

struct BufferHolder {
    hb_buffer_t* buf = hb_buffer_create();
    ~BufferHolder() { hb_buffer_destroy(buf); }
};

std::shared_ptr<const HbRun> hb_shape_run(const LoadedFace& face, const char32_t* text, std::size_t len, bool rtl,
                                          int script) {
    RunKey key{face.serial(), static_cast<std::uint32_t>(script), rtl, std::u32string(text, len)};
    std::size_t hash = RunKeyHash()(key);
    if (auto hit = run_cache().find(key, hash)) return hit;

    thread_local BufferHolder holder;
    hb_buffer_t* buf = holder.buf;
    hb_buffer_reset(buf);
    hb_buffer_add_utf32(buf, reinterpret_cast<const std::uint32_t*>(text), static_cast<int>(len), 0,
                        static_cast<int>(len));
    hb_buffer_set_direction(buf, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    const hb_script_t hb_script = hb_script_from_string(unicode::script_tag(script), -1);
    hb_buffer_set_script(buf, hb_script);
    hb_buffer_set_cluster_level(buf, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_GRAPHEMES);
    // Alphabets whose ligatures are optional keep one glyph per character ("fi" stays two): a
    // glyph names one character, so a ligature's other letters would be lost from the text a
    // PDF gives to searching and copying.
    static const hb_feature_t kNoLigatures[] = {{HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
                                                {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END}};
    const bool alphabet = hb_script == HB_SCRIPT_LATIN || hb_script == HB_SCRIPT_GREEK || hb_script == HB_SCRIPT_CYRILLIC;
    hb_shape(face.hb_font(), buf, alphabet ? kNoLigatures : nullptr, alphabet ? 2u : 0u);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    auto run = std::make_shared<HbRun>();
    run->reserve(n);
    for (unsigned i = 0; i < n; ++i)
        run->push_back({info[i].codepoint, info[i].cluster, pos[i].x_advance, pos[i].x_offset, pos[i].y_offset});
    run_cache().put(std::move(key), hash, run);
    return run;
}

// ---- Character classes -------------------------------------------------------------------------

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// Characters that can change the embedding levels; text without any is all left to right.
bool needs_bidi(char32_t c) {
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
           (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF) || c == 0x200F || c == 0x061C ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::shared_ptr<const LoadedFace> fallback_face() {
    static std::mutex mutex;
    static std::string cached_name;
    static std::shared_ptr<const LoadedFace> cached;
    std::string name = subst::fontfallback();
    std::lock_guard lock(mutex);
    if (name == cached_name) return cached;
    cached_name = name;
    cached = nullptr;
    if (!TextFont::is_stroke_name(name))
        if (auto face = FontDb::system().find(name)) cached = LoadedFace::get(*face);
    return cached;
}

ShapedPara shape_paragraph(const std::vector<Atom>& atoms, const std::vector<StyleRec>& styles,
                           const LoadedFace* fallback, ObjectWidth object_width, const void* object_ctx) {
    ShapedPara out;
    const std::size_t n = atoms.size();
    if (n == 0) return out;

    // Bidirectional levels.
    std::vector<std::uint8_t> levels(n, 0);
    bool bidi = false;
    for (const Atom& a : atoms) bidi = bidi || needs_bidi(a.ch);
    if (bidi) {
        std::vector<FriBidiChar> str(n);
        for (std::size_t i = 0; i < n; ++i) str[i] = atoms[i].ch;
        std::vector<FriBidiCharType> types(n);
        std::vector<FriBidiBracketType> brackets(n);
        std::vector<FriBidiLevel> lv(n);
        auto len = static_cast<FriBidiStrIndex>(n);
        fribidi_get_bidi_types(str.data(), len, types.data());
        fribidi_get_bracket_types(str.data(), len, types.data(), brackets.data());
        FriBidiParType base = FRIBIDI_PAR_ON;
        if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), len, &base, lv.data()) != 0) {
            for (std::size_t i = 0; i < n; ++i) levels[i] = static_cast<std::uint8_t>(std::min<int>(lv[i], 125));
            out.base_level = FRIBIDI_IS_RTL(base) ? 1 : 0;
        }
    }

    // Face choice: 0 the style's font, 1 the fallback face, 2 the stroke font for a character
    // neither face has (a diameter sign in a face without one is a sign, not a box). Marks and
    // spaces stay with the character before them so that clusters are not split.
    std::vector<std::uint8_t> choice(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const Atom& a = atoms[i];
        const StyleRec& st = styles[a.style];
        bool covered = st.face ? st.face->nominal_glyph(a.ch) != 0 : stroke_font::glyph(a.ch) != nullptr;
        if (covered || a.ch == kObject || a.ch == '\t' || is_control(a.ch)) continue;
        if (i > 0 && (unicode::is_mark(a.ch) || unicode::is_white_space(a.ch)) && atoms[i - 1].style == a.style) {
            choice[i] = choice[i - 1];
        } else if (fallback && fallback->nominal_glyph(a.ch) != 0) {
            choice[i] = 1;
        } else if (st.face && stroke_font::glyph(a.ch) != nullptr) {
            choice[i] = 2;
        }
    }

    // Scripts: common and inherited characters take the script around them.
    std::vector<int> script(n, 0);
    {
        int last = -1;
        for (std::size_t i = 0; i < n; ++i) {
            int s = unicode::script_of(atoms[i].ch);
            if (s <= 1) s = last;  // USCRIPT_COMMON, USCRIPT_INHERITED
            script[i] = s;
            if (s >= 0) last = s;
        }
        int next = 25;  // USCRIPT_LATIN when the text has no script at all
        for (std::size_t i = n; i-- > 0;) {
            if (script[i] < 0) script[i] = next;
            else next = script[i];
        }
    }

    auto special = [&](std::size_t i) {
        char32_t c = atoms[i].ch;
        return c == kObject || c == '\t' || is_control(c);
    };

    out.clusters.reserve(n);
    out.glyphs.reserve(n);
    std::size_t i = 0;
    while (i < n) {
        const Atom& a = atoms[i];
        const StyleRec& st = styles[a.style];
        if (special(i)) {
            Cluster c;
            c.atom_begin = static_cast<std::uint32_t>(i);
            c.atom_end = static_cast<std::uint32_t>(i + 1);
            c.glyph_begin = c.glyph_end = static_cast<std::uint32_t>(out.glyphs.size());
            c.style = a.style;
            c.level = levels[i];
            if (a.ch == kObject) {
                c.kind = Cluster::Kind::Object;
                c.advance = object_width ? object_width(object_ctx, a.object) : 0.0;
            } else if (a.ch == '\t') {
                c.kind = Cluster::Kind::Tab;
            } else {
                c.kind = Cluster::Kind::Space;  // other controls show nothing and take no room
            }
            out.clusters.push_back(c);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < n && !special(j) && atoms[j].style == a.style && choice[j] == choice[i] && levels[j] == levels[i] &&
               (script[j] == script[i] || (!st.face && choice[i] == 0)))
            ++j;
        const bool rtl = (levels[i] & 1) != 0;
        const LoadedFace* face = choice[i] == 1 ? fallback : choice[i] == 2 ? nullptr : st.face.get();

        if (!face) {
            // The stroke font: one glyph per character, mirrored in right-to-left runs.
            const double adv = stroke_font::kAdvance * st.height * st.width_factor * st.tracking;
            for (std::size_t k = i; k < j; ++k) {
                const std::size_t first = k;
                char32_t ch = atoms[k].ch;
                if (rtl) {
                    FriBidiChar m = 0;
                    if (fribidi_get_mirror_char(ch, &m)) ch = m;
                }
                // A letter followed by combining marks is drawn as the letter they compose to.
                while (k + 1 < j && unicode::is_mark(atoms[k + 1].ch)) {
                    const char32_t composed = unicode::compose_pair(ch, atoms[k + 1].ch);
                    if (composed == 0 || !stroke_font::glyph(composed)) break;
                    ch = composed;
                    ++k;
                }
                // Marks that compose to no character the font has are drawn over the letter
                // all the same, rather than dropped.
                std::size_t last_mark = k;
                while (last_mark + 1 < j && unicode::is_mark(atoms[last_mark + 1].ch)) ++last_mark;
                if (last_mark > k && stroke_font::glyph(ch)) {
                    std::u32string marks;
                    for (std::size_t q = k + 1; q <= last_mark; ++q) marks.push_back(atoms[q].ch);
                    if (auto made = stroke_font::compose(ch, marks)) {
                        ch = *made;
                        k = last_mark;
                    }
                }
                bool has = stroke_font::glyph(ch) != nullptr;
                // Spaces the font lacks are blanks; invisible characters take no room.
                if (!has && unicode::is_white_space(ch)) ch = U' ', has = true;
                Cluster c;
                c.atom_begin = static_cast<std::uint32_t>(first);
                c.atom_end = static_cast<std::uint32_t>(k + 1);
                c.glyph_begin = static_cast<std::uint32_t>(out.glyphs.size());
                c.style = a.style;
                c.level = levels[first];
                c.kind = unicode::is_white_space(atoms[first].ch) ? Cluster::Kind::Space : Cluster::Kind::Text;
                if (!has && (unicode::is_mark(ch) || unicode::is_ignorable(ch))) {
                    c.glyph_end = c.glyph_begin;  // a mark the font cannot draw takes no room
                } else {
                    ShapedGlyph g;
                    g.glyph = ch;
                    g.advance = adv;
                    g.em = st.height;
                    out.glyphs.push_back(g);
                    c.glyph_end = c.glyph_begin + 1;
                    c.advance = adv;
                }
                out.clusters.push_back(c);
            }
            i = j;
            continue;
        }

        std::vector<char32_t> text(j - i);
        for (std::size_t k = i; k < j; ++k) text[k - i] = atoms[k].ch;
        auto run = hb_shape_run(*face, text.data(), text.size(), rtl, script[i]);
        const double em = st.height / face->cap_height();
        const double unit = em / face->units_per_em();
        const double xs = unit * st.width_factor;

        // Glyph groups of one cluster value, in HarfBuzz order (visual); clusters are monotone,
        // rising for left-to-right runs and falling for right-to-left ones.
        struct Group {
            std::uint32_t cluster, g0, g1;
        };
        std::vector<Group> groups;
        for (std::uint32_t g = 0; g < run->size(); ++g) {
            std::uint32_t cl = (*run)[g].cluster;
            if (!groups.empty() && groups.back().cluster == cl) groups.back().g1 = g + 1;
            else groups.push_back({cl, g, g + 1});
        }
        if (rtl) std::reverse(groups.begin(), groups.end());
        for (std::size_t gi = 0; gi < groups.size(); ++gi) {
            const Group& grp = groups[gi];
            std::uint32_t end_atom = gi + 1 < groups.size() ? groups[gi + 1].cluster : static_cast<std::uint32_t>(j - i);
            if (end_atom <= grp.cluster) end_atom = grp.cluster + 1;  // defensive: never an empty cluster
            Cluster c;
            c.atom_begin = static_cast<std::uint32_t>(i + grp.cluster);
            c.atom_end = static_cast<std::uint32_t>(std::min(i + end_atom, j));
            c.glyph_begin = static_cast<std::uint32_t>(out.glyphs.size());
            c.style = a.style;
            c.level = levels[i];
            bool space = true;
            for (std::uint32_t k = c.atom_begin; k < c.atom_end; ++k) space = space && unicode::is_white_space(atoms[k].ch);
            c.kind = space ? Cluster::Kind::Space : Cluster::Kind::Text;
            // The glyph that stands for the cluster's first character: its first glyph, or in a
            // right-to-left run (glyphs in visual order, marks before their base) its last.
            const std::uint32_t lead = rtl ? grp.g1 - 1 : grp.g0;
            for (std::uint32_t g = grp.g0; g < grp.g1; ++g) {
                const HbGlyph& h = (*run)[g];
                ShapedGlyph sg;
                sg.face = face;
                sg.glyph = h.gid;
                sg.ch = g == lead ? atoms[c.atom_begin].ch : kNoChar;
                // A first glyph that is the precomposed form of the base and marks after it (the
                // shaper composes them where the face has that glyph) stands for that form.
                if (g == lead) {
                    char32_t composed = sg.ch;
                    std::uint32_t covered = c.atom_begin + 1;  // atoms the first glyph's character covers
                    for (std::uint32_t k = c.atom_begin + 1; k < c.atom_end; ++k) {
                        composed = unicode::compose_pair(composed, atoms[k].ch);
                        if (composed == 0) break;
                        if (face->nominal_glyph(composed) == h.gid) {
                            sg.ch = composed;
                            covered = k + 1;
                        }
                    }
                    // A ligature (lam with alef, say) also stands for the further characters of
                    // its cluster that no other glyph of the cluster draws, so that a PDF's text
                    // keeps them.
                    std::size_t n = 0;
                    for (std::uint32_t k = covered; k < c.atom_end && n < sg.more.size(); ++k) {
                        const char32_t ch = atoms[k].ch;
                        // Marks the face cannot draw stay out: the glyph then maps to its base alone.
                        if (unicode::is_ignorable(ch) || unicode::is_mark(ch)) continue;
                        const std::uint32_t own = face->nominal_glyph(ch);
                        bool drawn = false;
                        for (std::uint32_t o = grp.g0; o < grp.g1 && !drawn; ++o) drawn = o != lead && own != 0 && (*run)[o].gid == own;
                        if (!drawn) sg.more[n++] = ch;
                    }
                }
                // A further glyph of the cluster that is a character's own glyph (a combining
                // mark after its base) stands for that character, so that the mark is not lost
                // from a PDF's text.
                for (std::uint32_t k = c.atom_begin + 1; g != lead && k < c.atom_end; ++k)
                    if (face->nominal_glyph(atoms[k].ch) == h.gid) {
                        sg.ch = atoms[k].ch;
                        break;
                    }
                sg.advance = h.x_adv * xs * st.tracking;
                sg.y_off = h.y_off * unit;
                // A glyph the shaper raises or lowers (a mark over a capital) leans with the
                // oblique angle as its base does: the slant of the glyph axes covers only the
                // glyph's own outline, not where it sits.
                sg.x_off = h.x_off * xs + st.shear * sg.y_off;
                sg.em = em;
                c.advance += sg.advance;
                out.glyphs.push_back(sg);
            }
            c.glyph_end = static_cast<std::uint32_t>(out.glyphs.size());
            out.clusters.push_back(c);
        }
        i = j;
    }
    return out;
}

void visual_order(const ShapedPara& para, std::size_t begin, std::size_t end, std::vector<std::uint32_t>& out) {
    out.clear();
    std::uint8_t max_level = 0;
    std::uint8_t min_odd = 255;
    for (std::size_t k = begin; k < end; ++k) {
        out.push_back(static_cast<std::uint32_t>(k));
        std::uint8_t l = para.clusters[k].level;
        max_level = std::max(max_level, l);
        if (l & 1) min_odd = std::min(min_odd, l);
    }
    if (max_level == 0) return;
    if (min_odd == 255) min_odd = 1;
    for (int lvl = max_level; lvl >= min_odd; --lvl) {
        std::size_t k = 0;
        while (k < out.size()) {
            if (para.clusters[out[k]].level >= lvl) {
                std::size_t m = k;
                while (m < out.size() && para.clusters[out[m]].level >= lvl) ++m;
                std::reverse(out.begin() + static_cast<std::ptrdiff_t>(k), out.begin() + static_cast<std::ptrdiff_t>(m));
                k = m;
            } else {
                ++k;
            }
        }
    }
}

}  // namespace brivok_fonts::internal
