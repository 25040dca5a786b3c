// The program of MULTILEADER: its context data (the leader roots with their leader lines, and
// the text or block it points to), then the entity's own overrides of its style. Checked on the
// multileaders of real files of every release read here (2000 to 2018): each program ends
// exactly where the record's streams end.
//
// In DXF the context data sit between "CONTEXT_DATA{" and "}", each root between "LEADER{" and
// "}" and each line between "LEADER_LINE{" and "}"; colours are written as their 32-bit words
// (method byte and value), whatever form the release stores them in.
#include <cmath>

#include "dwg/internal/dxf_in.hpp"
#include "dwg/internal/dxf_out.hpp"
#include "dwg/internal/objects.hpp"
#include "dwg/internal/registry.hpp"

namespace brivok_dwg::internal {

// The file's helpers, and the enumerators it spells bare, in a namespace of its own: compiled
// in one batch with its neighbours, they stay out of the other files' way.
namespace mleader_programs {
namespace {

using enum Code;
using enum Test;
using brivok_dxf::Tag;

// Registers one field program for MULTILEADER records together with a pair of functions that turn
// the same fields into DXF groups and back. The three parts meet only through field names given as
// strings, so a field renamed in the program must be renamed in both DXF functions too. Both DXF
// directions hang on nesting, since one group code carries different fields in the entity, the
// context, a root and a line. Roots hold lines and lines hold points as lists within lists, and
// the reader fills in the counts only after the last group has been read. Colours pass through a
// pair of converters on the way out and in.
constexpr int matrix_size = 16;
// The array order is the order of the fields in the stream and also of the repeated group 47 in
// DXF. Those groups carry no index, so reordering the names would scramble the matrix in both
// forms.
constexpr std::string_view matrix_names[matrix_size] = {"m0", "m1", "m2",  "m3",  "m4",  "m5",  "m6",  "m7",
                                                        "m8", "m9", "m10", "m11", "m12", "m13", "m14", "m15"};

// The order of the calls is the order of the fields in the record, so a field moved, added or
// dropped shifts everything after it. One program covers all releases: the bounds go to the
// Builder as arguments and are not tested here.
void define(Builder& b) {
    b.f(BS, "version", R2010);
    // A count has to be declared ahead of its repeat, which names it to learn how many items
    // follow.
    b.f(BL, "num_roots");
    // Each repeat opens a nested block with names of its own, which is why "index" can occur in
    // roots, in lines and in labels without a clash. The DXF functions reach such a block through
    // item_block.
    b.repeat("num_roots", "roots", [](Builder& x) {
        x.f(B, "content_valid").f(B, "unknown").f(P3BD, "connection").f(P3BD, "direction");
        x.f(BL, "num_breaks");
        x.repeat("num_breaks", "breaks", [](Builder& y) { y.f(P3BD, "start").f(P3BD, "end"); });
        x.f(BL, "index").f(BD, "landing");
        x.f(BL, "num_lines");
        x.repeat("num_lines", "lines", [](Builder& y) {
            y.f(BL, "num_points");
            y.repeat("num_points", "points", [](Builder& z) { z.f(P3BD, "point"); });
            y.f(BL, "num_break_info");
            y.repeat("num_break_info", "break_info", [](Builder& z) {
                z.f(BL, "segment").f(BL, "num_pairs");
                z.repeat("num_pairs", "pairs", [](Builder& v) { v.f(P3BD, "start").f(P3BD, "end"); });
            });
            y.f(BL, "index");
            // These six fields share one pair of bounds, so the group is present or absent as a
            // whole in a line. mleader_dxf writes them under the matching release test.
            y.range(R2010, R2018, [](Builder& z) {
                z.f(BS, "type").f(CMC, "color").f(H, "ltype").f(BL, "weight").f(BD, "arrow_size");
                z.f(H, "arrow").f(BL, "flags");
            });
        });
        x.f(BS, "attach_dir", R2010);
    });
    b.f(BD, "scale").f(P3BD, "base").f(BD, "text_height").f(BD, "arrow_size").f(BD, "landing_gap");
    b.f(BS, "left_attach").f(BS, "right_attach").f(BS, "text_align").f(BS, "block_attach");
    b.f(B, "has_text");
    // The fields under a condition stay at the level of the record, not in a nested block: the DXF
    // functions read "text" or "block" directly from the record. Their names must therefore differ
    // from all others at that level.
    b.when("has_text", NonZero, 0, [](Builder& x) {
        x.f(TV, "text").f(P3BD, "text_normal").f(H, "text_style").f(P3BD, "text_location");
        x.f(P3BD, "text_direction").f(BD, "text_rotation").f(BD, "text_width").f(BD, "text_height2");
        x.f(BD, "line_spacing").f(BS, "line_spacing_style").f(CMC, "text_color").f(BS, "text_attach");
        x.f(BS, "flow").f(CMC, "bg_color").f(BD, "bg_scale").f(BL, "bg_transparency").f(B, "bg_fill");
        x.f(B, "bg_mask").f(BS, "column_type").f(B, "auto_height").f(BD, "column_width");
        x.f(BD, "column_gutter").f(B, "column_flow_reversed").f(BL, "num_column_sizes");
        x.repeat("num_column_sizes", "column_sizes", [](Builder& y) { y.f(BD, "size"); });
        x.f(B, "word_break").f(B, "text_unknown");
    });
    // has_block exists in the stream only when has_text is zero, so a context holds text, a block
    // or neither, but not both. Both DXF functions keep to this rule.
    b.when("has_text", Zero, 0, [](Builder& x) {
        x.f(B, "has_block");
        x.when("has_block", NonZero, 0, [](Builder& y) {
            y.f(H, "block").f(P3BD, "block_normal").f(P3BD, "block_location").f(P3BD, "block_scale");
            y.f(BD, "block_rotation").f(CMC, "block_color");
            for (auto n : matrix_names) y.f(BD, n);
        });
    });
    b.f(P3BD, "plane_origin").f(P3BD, "plane_x").f(P3BD, "plane_y").f(B, "plane_reversed");
    b.f(BS, "context_top", R2010).f(BS, "context_bottom", R2010);
    // The entity's own values, which override its style's.
    b.f(H, "style").f(BL, "overrides").f(BS, "leader_type").f(CMC, "leader_color").f(H, "leader_ltype");
    b.f(BL, "leader_weight").f(B, "landing_on").f(B, "dogleg_on").f(BD, "dogleg_length").f(H, "arrow");
    // The context and the overrides share one level of names, so arrow_size2 here is the entity's
    // value while arrow_size is the context's. Likewise text_style2, text_color2 and block_scale2
    // stand beside context fields with the plain names.
    b.f(BD, "arrow_size2").f(BS, "content_type").f(H, "text_style2").f(BS, "text_left").f(BS, "text_right");
    b.f(BS, "text_angle").f(BS, "text_alignment").f(CMC, "text_color2").f(B, "text_frame").f(H, "block2");
    b.f(CMC, "block_color2").f(P3BD, "block_scale2").f(BD, "block_rotation2").f(BS, "block_connection");
    b.f(B, "annotative");
    b.f(BL, "num_arrows", R2000, R2007);
    // The bounds repeat those of num_arrows. If the two differed, some release would have a count
    // without its list or a list without its count.
    b.repeat("num_arrows", "arrows", [](Builder& x) { x.f(B, "is_default").f(H, "arrow"); }, R2000, R2007);
    b.f(BL, "num_labels");
    // Stream order puts the text second, while DXF writes it last in each label, so the two orders
    // must not be copied from one another.
    b.repeat("num_labels", "labels", [](Builder& x) { x.f(H, "attdef").f(TV, "text").f(BS, "index").f(BD, "width"); });
    b.f(B, "direction_negative").f(BS, "ipe_align").f(BS, "justification").f(BD, "scale_factor");
    // Top comes before bottom here, as with context_top and context_bottom above; in DXF the
    // bottom value has the lower code, 272, and is written first.
    b.f(BS, "attach_direction", R2010).f(BS, "top_attach", R2010).f(BS, "bottom_attach", R2010);
    b.f(B, "extend_to_text", R2013);
}

// ---- Colours: a CMC field as the 32-bit word DXF writes, and back ---------------------------

std::int64_t color_word(std::int64_t packed) {
    // The top byte tells the method and the lower three bytes the value. Index 1 gives 0xC3000001,
    // while an RGB of 0xFF0000 gives 0xC2FF0000.
    std::uint32_t w;
    // RGB has to be tested first: packed_of stores such a colour with index 256, so testing the
    // index first would turn it into 0xC0000000 and lose the RGB.
    if (auto rgb = cmc_rgb(packed)) w = 0xC2000000u | *rgb;
    else if (cmc_aci(packed) == 256) w = 0xC0000000u;
    else if (cmc_aci(packed) == 0) w = 0xC1000000u;
    else w = 0xC3000000u | static_cast<std::uint8_t>(cmc_aci(packed));
    // The word passes through a signed 32-bit type because its top bit is set in all four forms.
    // 0xC3000001 is thus written as -1023410175 and not as 3271557121.
    return static_cast<std::int32_t>(w);
}

// The inverse of color_word. Cutting the input to 32 unsigned bits makes the signed and the
// unsigned spelling equal: -1023410175 and 3271557121 both become 0xC3000001, which is index 1.
std::int64_t packed_of(std::int64_t word) {
    auto w = static_cast<std::uint32_t>(word);
    switch (w >> 24) {
        case 0xC2: return cmc_pack(256, w & 0xFFFFFF);
        // Only the low byte counts as the index, so the result lies between 0 and 255 whatever the
        // middle bytes hold.
        case 0xC3: return cmc_pack(static_cast<std::int16_t>(w & 0xFF), std::nullopt);
        case 0xC1: return cmc_pack(0, std::nullopt);
        // 0xC0 lands here along with every method byte not listed above, so an unknown method is
        // read as index 256 without RGB.
        default: return cmc_pack(256, std::nullopt);
    }
}

// ---- DXF out ---------------------------------------------------------------------------------

struct Out {
    // Holds references only, so it must not outlive the writer and the record it was built from.
    // It shortens the lookups of fields at the level of the record; fields of nested items go
    // through item() instead.
    DxfOut& w;
    const Record& r;
    const Value& f(std::string_view n) const { return fv(r, n); }
    double real(std::string_view n) const { return f(n).real(); }
    std::int64_t integer(std::string_view n) const { return f(n).integer(); }
    Point3 point(std::string_view n) const { return f(n).point(); }
};

// Looks up a field of one list item by the slot its name has in the block of that list. The block
// must be the one that describes the item, since the slot is used as a plain index into the span
// without a check against its size.
const Value& item(std::span<const Value> it, const Block* b, std::string_view n) {
    // Static because the function returns a reference, which has to stay valid after the call.
    static const Value none;
    int at = b ? b->slot_of(n) : -1;
    // A null block or an unknown name yields the empty value and no error. A misspelt name in
    // mleader_dxf therefore goes unnoticed, whereas set_item in the reader throws on one.
    return at < 0 ? none : it[static_cast<std::size_t>(at)];
}

// Writes the groups in a fixed order that mleader_in relies on: the context first, with its roots
// and lines nested in it, then the overrides. Groups 300 to 305 mark where each level begins and
// ends, and 290 or 40 can only be told apart by them.
void mleader_dxf(DxfOut& w, const Record& r) {
    const Block& rb = r.schema->block;
    // The blocks are looked up once, before the loops. A null at one level is passed on to the
    // next, and item() copes with it.
    const Block* roots_b = item_block(rb, "roots");
    const Block* lines_b = roots_b ? item_block(*roots_b, "lines") : nullptr;
    const Block* points_b = lines_b ? item_block(*lines_b, "points") : nullptr;
    const Block* breaks_b = roots_b ? item_block(*roots_b, "breaks") : nullptr;
    Out o{w, r};
    // AC1024 is the release of 2010, the lower bound that define gives to version, attach_dir, the
    // context's attachments and the extra fields of a line.
    const bool r2010 = w.release() >= Release::AC1024;
    w.tag(100, "AcDbMLeader");
    if (r2010) w.tag(270, o.integer("version"));
    w.tag(300, "CONTEXT_DATA{");
    w.real(40, o.real("scale"));
    w.point(10, o.point("base"));
    w.real(41, o.real("text_height"));
    w.real(140, o.real("arrow_size"));
    w.real(145, o.real("landing_gap"));
    w.tag(174, o.integer("left_attach"));
    w.tag(175, o.integer("right_attach"));
    w.tag(176, o.integer("text_align"));
    w.tag(177, o.integer("block_attach"));
    // Decides which of the two contents is written. The flag itself goes out in either case, as 0
    // or 1.
    const bool text = o.integer("has_text") != 0;
    w.tag(290, std::int64_t{text});
    if (text) {
        w.plain_text(304, o.f("text").text());
        w.point(11, o.point("text_normal"));
        w.ref(340, o.f("text_style").handle());
        w.point(12, o.point("text_location"));
        w.point(13, o.point("text_direction"));
        w.real(42, o.real("text_rotation"));
        w.real(43, o.real("text_width"));
        w.real(44, o.real("text_height2"));
        w.real(45, o.real("line_spacing"));
        w.tag(170, o.integer("line_spacing_style"));
        // Colours go out as full words even though the record keeps them packed. The reader undoes
        // this with packed_of on the same codes.
        w.tag(90, color_word(o.integer("text_color")));
        w.tag(171, o.integer("text_attach"));
        w.tag(172, o.integer("flow"));
        w.tag(91, color_word(o.integer("bg_color")));
        w.real(141, o.real("bg_scale"));
        w.tag(92, o.integer("bg_transparency"));
        w.tag(291, o.integer("bg_fill"));
        w.tag(292, o.integer("bg_mask"));
        w.tag(173, o.integer("column_type"));
        w.tag(293, o.integer("auto_height"));
        w.real(142, o.real("column_width"));
        w.real(143, o.real("column_gutter"));
        w.tag(294, o.integer("column_flow_reversed"));
        // An item of this list has the single field "size", so slot 0 is taken without a lookup by
        // name.
        for (auto s : o.f("column_sizes").items()) w.real(144, s[0].real());
        w.tag(295, o.integer("word_break"));
    }
    // Text wins over a block, in line with the program, where has_block is present only without
    // text. With text the flag is written as 0.
    const bool block = !text && o.integer("has_block") != 0;
    w.tag(296, std::int64_t{block});
    if (block) {
        w.ref(341, o.f("block").handle());
        w.point(14, o.point("block_normal"));
        w.point(15, o.point("block_location"));
        w.point(16, o.point("block_scale"));
        w.real(46, o.real("block_rotation"));
        w.tag(93, color_word(o.integer("block_color")));
        // Sixteen groups with the same code; only their order tells which element each one is.
        for (auto n : matrix_names) w.real(47, o.real(n));
    }
    w.point(110, o.point("plane_origin"));
    w.point(111, o.point("plane_x"));
    w.point(112, o.point("plane_y"));
    w.tag(297, o.integer("plane_reversed"));
    for (auto root : o.f("roots").items()) {
        // Inside this pair of marks 290, 291, 10, 11, 40 and 90 belong to the root, although the
        // context has used most of these codes for fields of its own.
        w.tag(302, "LEADER{");
        w.tag(290, item(root, roots_b, "content_valid").integer());
        w.tag(291, item(root, roots_b, "unknown").integer());
        w.point(10, item(root, roots_b, "connection").point());
        w.point(11, item(root, roots_b, "direction").point());
        // Each break is a 12 followed by a 13. The reader starts a new break at each 12, so the
        // start must come first.
        for (auto br : item(root, roots_b, "breaks").items()) {
            w.point(12, item(br, breaks_b, "start").point());
            w.point(13, item(br, breaks_b, "end").point());
        }
        w.tag(90, item(root, roots_b, "index").integer());
        w.real(40, item(root, roots_b, "landing").real());
        for (auto line : item(root, roots_b, "lines").items()) {
            // In the context 304 carries the text; here, inside a root, the same code opens a
            // line.
            w.tag(304, "LEADER_LINE{");
            for (auto p : item(line, lines_b, "points").items()) w.point(10, item(p, points_b, "point").point());
            w.tag(91, item(line, lines_b, "index").integer());
            if (r2010) {
                // Nonzero flags bring out the whole set of the line's own properties; with flags
                // of 0 only the colour follows, and the reader falls back on its starting values
                // for the rest.
                std::int64_t flags = item(line, lines_b, "flags").integer();
                if (flags) {
                    w.tag(170, item(line, lines_b, "type").integer());
                    w.tag(92, color_word(item(line, lines_b, "color").integer()));
                    w.ref(340, item(line, lines_b, "ltype").handle());
                    w.tag(171, item(line, lines_b, "weight").integer());
                    w.real(40, item(line, lines_b, "arrow_size").real());
                    w.ref(341, item(line, lines_b, "arrow").handle());
                    w.tag(93, flags);
                } else {
                    w.tag(92, color_word(item(line, lines_b, "color").integer()));
                }
            }
            w.tag(305, "}");
        }
        // Written after the lines but still ahead of 303, as it belongs to the root. After the
        // context has closed, 271 means attach_direction.
        if (r2010) w.tag(271, item(root, roots_b, "attach_dir").integer());
        w.tag(303, "}");
    }
    if (r2010) {
        w.tag(272, o.integer("context_bottom"));
        w.tag(273, o.integer("context_top"));
    }
    // From here on the codes begin anew: the 340 that follows is the style of the entity, where
    // inside the context it was the text style.
    w.tag(301, "}");
    w.ref(340, o.f("style").handle());
    w.tag(90, o.integer("overrides"));
    w.tag(170, o.integer("leader_type"));
    w.tag(91, color_word(o.integer("leader_color")));
    w.ref(341, o.f("leader_ltype").handle());
    w.tag(171, o.integer("leader_weight"));
    w.tag(290, o.integer("landing_on"));
    w.tag(291, o.integer("dogleg_on"));
    w.real(41, o.real("dogleg_length"));
    w.ref(342, o.f("arrow").handle());
    w.real(42, o.real("arrow_size2"));
    w.tag(172, o.integer("content_type"));
    w.ref(343, o.f("text_style2").handle());
    w.tag(173, o.integer("text_left"));
    w.tag(95, o.integer("text_right"));
    w.tag(174, o.integer("text_angle"));
    w.tag(175, o.integer("text_alignment"));
    w.tag(92, color_word(o.integer("text_color2")));
    w.tag(292, o.integer("text_frame"));
    w.ref(344, o.f("block2").handle());
    w.tag(93, color_word(o.integer("block_color2")));
    w.point(10, o.point("block_scale2"));
    w.real(43, o.real("block_rotation2"));
    w.tag(176, o.integer("block_connection"));
    const Block* arrows_b = item_block(rb, "arrows");
    // 94 precedes 345 because the reader creates the arrow at 94 and hangs the handle of 345 on
    // the latest one.
    for (auto a : o.f("arrows").items()) {
        w.tag(94, item(a, arrows_b, "is_default").integer());
        w.ref(345, item(a, arrows_b, "arrow").handle());
    }
    const Block* labels_b = item_block(rb, "labels");
    for (auto l : o.f("labels").items()) {
        // 330 must lead each label, since the reader opens a new label at this code and gives the
        // index, width and text that follow to it.
        w.ref(330, item(l, labels_b, "attdef").handle());
        w.tag(177, item(l, labels_b, "index").integer());
        w.real(44, item(l, labels_b, "width").real());
        w.tag(302, item(l, labels_b, "text").text());
    }
    w.tag(293, o.integer("annotative"));
    w.tag(294, o.integer("direction_negative"));
    w.tag(178, o.integer("ipe_align"));
    w.tag(179, o.integer("justification"));
    w.real(45, o.real("scale_factor"));
    if (r2010) {
        w.tag(271, o.integer("attach_direction"));
        w.tag(272, o.integer("bottom_attach"));
        w.tag(273, o.integer("top_attach"));
    }
    // AC1027 is the release of 2013, the bound this field has in define. Inside the context the
    // same code 295 carries word_break.
    if (w.release() >= Release::AC1027) w.tag(295, o.integer("extend_to_text"));
}

// ---- DXF in ----------------------------------------------------------------------------------

// Reads point groups that follow one another: `code`, then its Y and Z groups.
Point3 point_at(std::span<const Tag> t, std::size_t& i) {
    Point3 p{finite(t[i].f64()), 0, 0};
    // Kept aside because i moves on below, while Y and Z are both reckoned from the code of X: 10
    // is followed by 20 and 30, 110 by 120 and 130.
    int code = t[i].code;
    // A group is consumed only if its code fits, so a missing Y or Z stays 0 and the next group is
    // left for the caller. On return i stands on the last group used, and the loop of the caller
    // steps past it.
    if (i + 1 < t.size() && t[i + 1].code == code + 10) p.y = finite(t[++i].f64());
    if (i + 1 < t.size() && t[i + 1].code == code + 20) p.z = finite(t[++i].f64());
    return p;
}

// Works in three steps: set neutral values, walk the groups once with a state for the nesting
// level, then derive the counts from the lists. The neutral values must come first, as groups that
// are present overwrite them.
void mleader_in(DxfIn& in) {
    std::span<const Tag> t = in.tags;
    Record& r = in.rec();
    const Block& rb = r.schema->block;
    const Block* roots_b = item_block(rb, "roots");
    // The nested blocks are used without a null test; this rests on define declaring "roots",
    // "lines", "points" and "breaks" under exactly these names.
    const Block* lines_b = item_block(*roots_b, "lines");
    const Block* points_b = item_block(*lines_b, "points");
    const Block* breaks_b = item_block(*roots_b, "breaks");
    // Writes by name into a nested item and throws if the block has no such name, so a mismatch
    // with define shows up at the first group that touches it.
    auto set_item = [](std::span<Value> it, const Block* b, std::string_view n, Value v) {
        it[slot_or_throw(*b, "MULTILEADER", n)] = std::move(v);
    };
    // The type of the argument picks the alternative held by the Value. That is why the constants
    // below are spelled std::int64_t{1}: the later reads expect a 64-bit integer.
    auto val = [](auto x) {
        Value v;
        v.v = x;
        return v;
    };
    auto handle = [&val](const Tag& x) { return val(HandleRef{5, DxfIn::hex(&x)}); };

    // The neutral values of what a DXF record may leave out.
    in.set("version", std::int64_t{2});
    in.set("scale", 1.0);
    in.set("text_normal", Point3{0, 0, 1});
    in.set("text_direction", Point3{1, 0, 0});
    in.set("line_spacing", 1.0);
    in.set("line_spacing_style", std::int64_t{1});
    // Index 256 is what color_word writes as 0xC0000000. The colours of the overrides start from
    // index 0 instead, which is 0xC1000000.
    in.set("text_color", cmc_pack(256, std::nullopt));
    in.set("bg_color", cmc_pack(256, std::nullopt));
    in.set("block_normal", Point3{0, 0, 1});
    // A scale left at zero would flatten the block to a point, so an absent group has to mean 1 on
    // each axis.
    in.set("block_scale", Point3{1, 1, 1});
    in.set("plane_x", Point3{1, 0, 0});
    in.set("plane_y", Point3{0, 1, 0});
    in.set("context_top", std::int64_t{9});
    in.set("context_bottom", std::int64_t{9});
    in.set("leader_type", std::int64_t{1});
    in.set("leader_color", cmc_pack(0, std::nullopt));
    in.set("leader_weight", std::int64_t{-2});
    in.set("landing_on", std::int64_t{1});
    in.set("dogleg_on", std::int64_t{1});
    in.set("text_color2", cmc_pack(0, std::nullopt));
    in.set("block_color2", cmc_pack(0, std::nullopt));
    in.set("block_scale2", Point3{1, 1, 1});
    in.set("scale_factor", 1.0);
    in.set("top_attach", std::int64_t{9});
    in.set("bottom_attach", std::int64_t{9});
    // Elements 0, 5, 10 and 15 are the diagonal of a 4 by 4 matrix, so the starting value is the
    // identity.
    for (int k = 0; k < matrix_size; ++k) in.set(matrix_names[static_cast<std::size_t>(k)], k % 5 == 0 ? 1.0 : 0.0);

    Items& roots = in.list("roots");
    Items& column_sizes = in.list("column_sizes");
    Items& labels = in.list("labels");
    Items& arrows = in.list("arrows");
    const Block* labels_b = item_block(rb, "labels");
    const Block* arrows_b = item_block(rb, "arrows");
    // The current level decides what a code means. 300 leads from Entity to Context, 302 on to
    // Root and 304 on to Line; 305, 303 and 301 lead back one level each. Only the code is tested,
    // so a text that happens to contain a brace changes nothing.
    enum class At { Entity, Context, Root, Line } at = At::Entity;
    // Views of the root and the line being filled, not copies. They are set when 302 or 304 opens
    // an item, and those are also the only ways into the states that use them.
    std::span<Value> root, line;
    // Counts the groups 47 seen so far, since the groups themselves do not say which element they
    // hold.
    int matrix = 0;
    // Stays empty until the first 330, which is how the label groups below recognise that there is
    // no label to write to yet.
    std::span<Value> label;
    auto text = [](const Tag& x) { return x.str(); };
    // point_at moves i as well, so one pass may use up to three groups. The code is copied into c
    // and the state is examined before that happens.
    for (std::size_t i = 0; i < t.size(); ++i) {
        const Tag& x = t[i];
        const int c = x.code;
        switch (at) {
            case At::Line:
                if (c == 305) at = At::Root;
                else if (c == 10) {
                    // The points list is fetched anew from the line for each 10. std::get throws
                    // if the slot holds no Items, which is why the list is put there when the line
                    // is opened.
                    Items& pts = std::get<Items>(line[slot_or_throw(*lines_b, "MULTILEADER", "points")].v);
                    auto p = in.add(pts);
                    p[slot_or_throw(*points_b, "MULTILEADER", "point")].v = point_at(t, i);
                } else if (c == 91) set_item(line, lines_b, "index", val(x.i64()));
                else if (c == 170) set_item(line, lines_b, "type", val(x.i64()));
                else if (c == 92) set_item(line, lines_b, "color", val(packed_of(x.i64())));
                else if (c == 340) set_item(line, lines_b, "ltype", handle(x));
                else if (c == 171) set_item(line, lines_b, "weight", val(x.i64()));
                else if (c == 40) set_item(line, lines_b, "arrow_size", val(finite(x.f64())));
                else if (c == 341) set_item(line, lines_b, "arrow", handle(x));
                else if (c == 93) set_item(line, lines_b, "flags", val(x.i64()));
                break;
            case At::Root:
                if (c == 303) at = At::Context;
                else if (c == 304) {
                    Items& lines = std::get<Items>(root[slot_or_throw(*roots_b, "MULTILEADER", "lines")].v);
                    line = in.add(lines);
                    // Each new line gets empty lists, sized for the number of fields in one item.
                    // Without them the std::get calls here and in the counting loop would throw,
                    // even for a line that has no points.
                    set_item(line, lines_b, "points", val(Items(0, points_b->names.size())));
                    set_item(line, lines_b, "break_info", val(Items(0, item_block(*lines_b, "break_info")->names.size())));
                    // These three values stand for groups a line may lack, as when mleader_dxf
                    // writes only the colour for flags of 0.
                    set_item(line, lines_b, "color", val(cmc_pack(0, std::nullopt)));
                    set_item(line, lines_b, "type", val(std::int64_t{1}));
                    set_item(line, lines_b, "weight", val(std::int64_t{-2}));
                    // Lines are told apart by their index; each list's count follows it.
                    root = roots[roots.count - 1];
                    at = At::Line;
                } else if (c == 290) set_item(root, roots_b, "content_valid", val(x.i64()));
                else if (c == 291) set_item(root, roots_b, "unknown", val(x.i64()));
                else if (c == 10) set_item(root, roots_b, "connection", val(point_at(t, i)));
                else if (c == 11) set_item(root, roots_b, "direction", val(point_at(t, i)));
                else if (c == 12 || c == 13) {
                    Items& br = std::get<Items>(root[slot_or_throw(*roots_b, "MULTILEADER", "breaks")].v);
                    // A 12 starts a new break and a 13 completes the latest one. The groups 12,
                    // 13, 12, 13 give two breaks; a 13 with no break before it gets one of its
                    // own.
                    if (c == 12 || br.empty()) in.add(br);
                    set_item(br[br.count - 1], breaks_b, c == 12 ? "start" : "end", val(point_at(t, i)));
                } else if (c == 90) set_item(root, roots_b, "index", val(x.i64()));
                else if (c == 40) set_item(root, roots_b, "landing", val(finite(x.f64())));
                else if (c == 271) set_item(root, roots_b, "attach_dir", val(x.i64()));
                break;
            case At::Context:
                switch (c) {
                    case 301: at = At::Entity; break;
                    case 302:
                        // Opens a root and gives it its empty lists straight away, so a root
                        // without lines or breaks still counts correctly at the end.
                        root = in.add(roots);
                        set_item(root, roots_b, "lines", val(Items(0, lines_b->names.size())));
                        set_item(root, roots_b, "breaks", val(Items(0, breaks_b->names.size())));
                        set_item(root, roots_b, "content_valid", val(std::int64_t{1}));
                        at = At::Root;
                        break;
                    case 40: in.set("scale", finite(x.f64())); break;
                    case 10: in.set("base", point_at(t, i)); break;
                    case 41: in.set("text_height", finite(x.f64())); break;
                    case 140: in.set("arrow_size", finite(x.f64())); break;
                    case 145: in.set("landing_gap", finite(x.f64())); break;
                    case 174: in.set("left_attach", x.i64()); break;
                    case 175: in.set("right_attach", x.i64()); break;
                    case 176: in.set("text_align", x.i64()); break;
                    case 177: in.set("block_attach", x.i64()); break;
                    // Reduced to 0 or 1, because the value serves as the condition of the program;
                    // has_block at 296 is treated alike.
                    case 290: in.set("has_text", std::int64_t{x.i64() != 0}); break;
                    case 304: in.set("text", text(x)); break;
                    case 11: in.set("text_normal", point_at(t, i)); break;
                    case 340: in.set_handle("text_style", DxfIn::hex(&x), 5); break;
                    case 12: in.set("text_location", point_at(t, i)); break;
                    case 13: in.set("text_direction", point_at(t, i)); break;
                    case 42: in.set("text_rotation", finite(x.f64())); break;
                    case 43: in.set("text_width", finite(x.f64())); break;
                    case 44: in.set("text_height2", finite(x.f64())); break;
                    case 45: in.set("line_spacing", finite(x.f64())); break;
                    case 170: in.set("line_spacing_style", x.i64()); break;
                    case 90: in.set("text_color", packed_of(x.i64())); break;
                    case 171: in.set("text_attach", x.i64()); break;
                    case 172: in.set("flow", x.i64()); break;
                    case 91: in.set("bg_color", packed_of(x.i64())); break;
                    case 141: in.set("bg_scale", finite(x.f64())); break;
                    case 92: in.set("bg_transparency", x.i64()); break;
                    case 291: in.set("bg_fill", x.i64()); break;
                    case 292: in.set("bg_mask", x.i64()); break;
                    case 173: in.set("column_type", x.i64()); break;
                    case 293: in.set("auto_height", x.i64()); break;
                    case 142: in.set("column_width", finite(x.f64())); break;
                    case 143: in.set("column_gutter", finite(x.f64())); break;
                    case 294: in.set("column_flow_reversed", x.i64()); break;
                    case 144: in.add(column_sizes)[0].v = finite(x.f64()); break;
                    case 295: in.set("word_break", x.i64()); break;
                    case 296: in.set("has_block", std::int64_t{x.i64() != 0}); break;
                    case 341: in.set_handle("block", DxfIn::hex(&x), 5); break;
                    case 14: in.set("block_normal", point_at(t, i)); break;
                    case 15: in.set("block_location", point_at(t, i)); break;
                    case 16: in.set("block_scale", point_at(t, i)); break;
                    case 46: in.set("block_rotation", finite(x.f64())); break;
                    case 93: in.set("block_color", packed_of(x.i64())); break;
                    case 47:
                        // Groups beyond the sixteenth are passed over. If fewer arrive, the
                        // remaining elements keep their identity values: after three groups, m3 to
                        // m15 are unchanged.
                        if (matrix < matrix_size) in.set(matrix_names[static_cast<std::size_t>(matrix++)], finite(x.f64()));
                        break;
                    case 110: in.set("plane_origin", point_at(t, i)); break;
                    case 111: in.set("plane_x", point_at(t, i)); break;
                    case 112: in.set("plane_y", point_at(t, i)); break;
                    case 297: in.set("plane_reversed", x.i64()); break;
                    case 272: in.set("context_bottom", x.i64()); break;
                    case 273: in.set("context_top", x.i64()); break;
                    default: break;
                }
                break;
            case At::Entity:
                switch (c) {
                    // Until this group arrives, and again after 301, codes are taken as overrides
                    // of the entity. Codes without a case are skipped at each level.
                    case 300: at = At::Context; break;
                    case 340: in.set_handle("style", DxfIn::hex(&x), 5); break;
                    case 90: in.set("overrides", x.i64()); break;
                    case 170: in.set("leader_type", x.i64()); break;
                    case 91: in.set("leader_color", packed_of(x.i64())); break;
                    case 341: in.set_handle("leader_ltype", DxfIn::hex(&x), 5); break;
                    case 171: in.set("leader_weight", x.i64()); break;
                    case 290: in.set("landing_on", x.i64()); break;
                    case 291: in.set("dogleg_on", x.i64()); break;
                    case 41: in.set("dogleg_length", finite(x.f64())); break;
                    case 342: in.set_handle("arrow", DxfIn::hex(&x), 5); break;
                    case 42: in.set("arrow_size2", finite(x.f64())); break;
                    case 172: in.set("content_type", x.i64()); break;
                    case 343: in.set_handle("text_style2", DxfIn::hex(&x), 5); break;
                    case 173: in.set("text_left", x.i64()); break;
                    case 95: in.set("text_right", x.i64()); break;
                    case 174: in.set("text_angle", x.i64()); break;
                    case 175: in.set("text_alignment", x.i64()); break;
                    case 92: in.set("text_color2", packed_of(x.i64())); break;
                    case 292: in.set("text_frame", x.i64()); break;
                    case 344: in.set_handle("block2", DxfIn::hex(&x), 5); break;
                    case 93: in.set("block_color2", packed_of(x.i64())); break;
                    case 10: in.set("block_scale2", point_at(t, i)); break;
                    case 43: in.set("block_rotation2", finite(x.f64())); break;
                    case 176: in.set("block_connection", x.i64()); break;
                    case 94: {
                        // Every 94 adds an arrow, and the handle arrives separately with 345.
                        auto a = in.add(arrows);
                        set_item(a, arrows_b, "is_default", val(x.i64()));
                        break;
                    }
                    case 345:
                        // Without an arrow to attach to, the handle is dropped; the test also
                        // keeps count - 1 from wrapping below zero.
                        if (!arrows.empty()) set_item(arrows[arrows.count - 1], arrows_b, "arrow", handle(x));
                        break;
                    case 330:
                        // From here the label groups go to this item until the next 330 replaces
                        // it.
                        label = in.add(labels);
                        set_item(label, labels_b, "attdef", handle(x));
                        break;
                    case 177:
                        if (!label.empty()) set_item(label, labels_b, "index", val(x.i64()));
                        break;
                    case 44:
                        if (!label.empty()) set_item(label, labels_b, "width", val(finite(x.f64())));
                        break;
                    case 302:
                        // At this level 302 is the label's text; within the context it opens a
                        // root.
                        if (!label.empty()) set_item(label, labels_b, "text", val(text(x)));
                        break;
                    case 293: in.set("annotative", x.i64()); break;
                    case 294: in.set("direction_negative", x.i64()); break;
                    case 178: in.set("ipe_align", x.i64()); break;
                    case 179: in.set("justification", x.i64()); break;
                    case 45: in.set("scale_factor", finite(x.f64())); break;
                    case 271: in.set("attach_direction", x.i64()); break;
                    case 272: in.set("bottom_attach", x.i64()); break;
                    case 273: in.set("top_attach", x.i64()); break;
                    case 295: in.set("extend_to_text", x.i64()); break;
                    default: break;
                }
                break;
        }
    }
    // The counts follow the lists.
    for (std::size_t k = 0; k < roots.count; ++k) {
        // The repeats of the program run by these counts, so they must equal the list sizes. A
        // root with one line of three points ends with num_lines 1 and, in that line, num_points
        // 3.
        std::span<Value> rt = roots[k];
        auto& lines = std::get<Items>(rt[slot_or_throw(*roots_b, "MULTILEADER", "lines")].v);
        rt[slot_or_throw(*roots_b, "MULTILEADER", "num_lines")].v = static_cast<std::int64_t>(lines.count);
        // get_if gives null where the slot holds no list, and the count is then 0.
        auto* br = std::get_if<Items>(&rt[slot_or_throw(*roots_b, "MULTILEADER", "breaks")].v);
        rt[slot_or_throw(*roots_b, "MULTILEADER", "num_breaks")].v = static_cast<std::int64_t>(br ? br->count : 0);
        for (std::size_t m = 0; m < lines.count; ++m) {
            std::span<Value> ln = lines[m];
            auto& pts = std::get<Items>(ln[slot_or_throw(*lines_b, "MULTILEADER", "points")].v);
            ln[slot_or_throw(*lines_b, "MULTILEADER", "num_points")].v = static_cast<std::int64_t>(pts.count);
            // No group fills break_info, so its list is still the empty one made at 304 and the
            // count is zero.
            ln[slot_or_throw(*lines_b, "MULTILEADER", "num_break_info")].v = std::int64_t{0};
        }
    }
    // Taken from the lists and not from the input, so an entity without roots, labels or arrows
    // gets counts of 0.
    in.set("num_roots", static_cast<std::int64_t>(roots.count));
    in.set("num_column_sizes", static_cast<std::int64_t>(column_sizes.count));
    in.set("num_labels", static_cast<std::int64_t>(labels.count));
    in.set("num_arrows", static_cast<std::int64_t>(arrows.count));
    // If the groups claimed both contents, text is kept and the block flag cleared, matching the
    // program, where has_block is present only when has_text is zero.
    if (in.field("has_text").integer()) in.set("has_block", std::int64_t{0});
}

}  // namespace
}  // namespace mleader_programs

// Entry point for the registry; the only function here outside the inner namespaces, which keep
// the helpers private to this unit.
void define_mleader(Registry& r) {
    using namespace mleader_programs;
    Schema& s = r.define("MULTILEADER", 0, true);
    // The builder works on the block of the registered schema, so define fills it in place and
    // nothing has to be handed back.
    Builder b(s.block);
    define(b);
    // Both directions are supplied as hand-written functions, since nested levels that reuse codes
    // do not fit a plain list of one code per field.
    DxfBuilder(s).custom(mleader_dxf, mleader_in);
}

}  // namespace brivok_dwg::internal
