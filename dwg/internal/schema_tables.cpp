// Field programs of the symbol tables: the control objects and their entries.
#include "dwg/internal/registry.hpp"

namespace brivok_dwg::internal {

namespace {

constexpr Release R2000 = Release::AC1015, R2004 = Release::AC1018, R2007 = Release::AC1021,
                  R2010 = Release::AC1024, R2013 = Release::AC1027, R2018 = Release::AC1032;
using enum Code;
using enum Test;

// The view settings shared by VIEW and VPORT.
void view_settings(Builder& b) {
    b.f(BD, "lens_length").f(BD, "front_clip").f(BD, "back_clip");
    b.f(B, "view_mode1").f(B, "view_mode2").f(B, "view_mode3").f(B, "view_mode4");
    b.f(RC, "render_mode");
    b.range(R2007, R2018, [](Builder& x) {
        x.f(B, "use_default_lights").f(RC, "default_lighting").f(BD, "brightness");
        x.f(BD, "contrast").f(CMC, "ambient_color");
    });
}

}  // namespace

void define_tables(Registry& r) {
    (void)R2004; (void)R2010; (void)R2013; (void)R2018;
    struct Control {
        const char* name;
        std::uint16_t type;
    };
    static constexpr Control controls[] = {
        {"BLOCK_CONTROL", 48}, {"LAYER_CONTROL", 50}, {"STYLE_CONTROL", 52}, {"LTYPE_CONTROL", 56},
        {"VIEW_CONTROL", 60},  {"UCS_CONTROL", 62},   {"VPORT_CONTROL", 64}, {"APPID_CONTROL", 66},
        {"DIMSTYLE_CONTROL", 68}, {"VP_ENT_HDR_CONTROL", 70}};
    for (const Control& c : controls) {
        Schema& s = r.define(c.name, c.type, false);
        Builder b(s.block);
        b.f(BL, "num_entries");
        if (c.type == 68) b.f(RC, "num_unknown");
        b.repeat("num_entries", "entries", [](Builder& x) { x.f(H, "handle"); });
        if (c.type == 48) b.f(H, "model_space").f(H, "paper_space");
        if (c.type == 56) b.f(H, "bylayer").f(H, "byblock");
        if (c.type == 68) b.repeat("num_unknown", "unknown", [](Builder& x) { x.f(H, "handle"); });
    }
    {
        Schema& s = r.define("BLOCK_RECORD", 49, false);
        Builder b(s.block);
        b.f(TV, "name").f(B, "flag64").f(BS, "xref_index", R2000, R2004).f(B, "xdep");
        b.f(B, "anonymous").f(B, "has_attribs").f(B, "is_xref").f(B, "is_overlay").f(B, "loaded");
        b.when("is_xref", Zero, 0, [](Builder& x) {
            x.when("is_overlay", Zero, 0, [](Builder& y) { y.f(BL, "num_owned", R2004); });
        });
        b.f(P3BD, "base").f(TV, "xref_path");
        b.custom([](Streams& st, Fields& f, std::uint8_t at) {
            // A run of non-zero bytes, one per insert, closed by a zero byte.
            std::int64_t n = 0;
            while (st.dat->ok() && st.dat->RC() != 0) ++n;
            f[at].v = n;
        }, {"num_inserts"});
        b.f(TV, "description").f(BL, "preview_size").bytes("preview_size", "preview");
        b.f(BS, "insert_units", R2007).f(B, "explodable", R2007).f(RC, "scaling", R2007);
        b.f(H, "xref_block").f(H, "block_entity");
        b.when("is_xref", Zero, 0, [](Builder& x) {
            x.when("is_overlay", Zero, 0, [](Builder& y) {
                y.f(H, "first_entity", R2000, R2000).f(H, "last_entity", R2000, R2000);
            });
        });
        b.repeat("num_owned", "owned", [](Builder& x) { x.f(H, "handle"); }, R2004);
        b.f(H, "endblk");
        b.repeat("num_inserts", "inserts", [](Builder& x) { x.f(H, "handle"); });
        b.f(H, "layout");
    }
    {
        Schema& s = r.define("LAYER", 51, false);
        Builder b(s.block);
        b.f(TV, "name").f(B, "flag64").f(BS, "xref_index", R2000, R2004).f(B, "xdep").f(BS, "flags");
        b.f(CMC, "color");
        b.f(H, "xref_block").f(H, "plotstyle").f(H, "material", R2007).f(H, "ltype");
        b.f(H, "unknown", R2013);
    }
    {
        Schema& s = r.define("STYLE", 53, false);
        Builder b(s.block);
        b.f(TV, "name").f(B, "flag64").f(BS, "xref_index", R2000, R2004).f(B, "xdep");
        b.f(B, "vertical").f(B, "shape_file").f(BD, "fixed_height").f(BD, "width_factor");
        b.f(BD, "oblique").f(RC, "generation").f(BD, "last_height").f(TV, "font").f(TV, "bigfont");
        b.f(H, "xref_block");
    }
    {
        Schema& s = r.define("LTYPE", 57, false);
        Builder b(s.block);
        b.f(TV, "name").f(B, "flag64").f(BS, "xref_index", R2000, R2004).f(B, "xdep");
        b.f(TV, "description").f(BD, "pattern_length").f(RC, "alignment").f(RC, "num_dashes");
        b.repeat("num_dashes", "dashes", [](Builder& x) {
            x.f(BD, "length").f(BS, "shape_code").f(RD, "x_offset").f(RD, "y_offset");
            x.f(BD, "scale").f(BD, "rotation").f(BS, "shape_flags");
        });
        b.custom([](Streams& st, Fields& f, std::uint8_t at) {
            // The text area: 256 bytes up to R2004; from R2007 512 bytes, present only when a
            // dash draws text.
            std::size_t n = 256;
            if (st.unicode()) {
                n = 0;
                for (const Fields& dash : st.field("dashes").items())
                    if (dash.size() > 6 && (dash[6].integer() & 2)) n = 512;
            }
            f[at].v = st.dat->bytes(n);
        }, {"text_area"});
        b.f(H, "xref_block");
        b.repeat("num_dashes", "shape_files", [](Builder& x) { x.f(H, "handle"); });
    }
    {
        Schema& s = r.define("VIEW", 61, false);
        Builder b(s.block);
        b.f(TV, "name").f(B, "flag64").f(BS, "xref_index", R2000, R2004).f(B, "xdep");
        b.f(BD, "height").f(BD, "width").f(P2RD, "center").f(P3BD, "target").f(P3BD, "direction");
        b.f(BD, "twist");
        view_settings(b);
        b.f(B, "paper_space").f(B, "has_ucs");
        b.when("has_ucs", NonZero, 0, [](Builder& x) {
            x.f(P3BD, "ucs_origin").f(P3BD, "ucs_x").f(P3BD, "ucs_y").f(BD, "ucs_elevation");
            x.f(BS, "ucs_ortho_type");
        });
        b.f(B, "camera_plottable", R2007);
        b.f(H, "xref_block");
        b.f(H, "background", R2007).f(H, "visual_style", R2007).f(H, "sun", R2007);
        b.when("has_ucs", NonZero, 0, [](Builder& x) { x.f(H, "base_ucs").f(H, "named_ucs"); });
        b.f(H, "live_section", R2007);
    }
    {
        Schema& s = r.define("UCS", 63, false);
        Builder b(s.block);
        b.f(TV, "name").f(B, "flag64").f(BS, "xref_index", R2000, R2004).f(B, "xdep");
        b.f(P3BD, "origin").f(P3BD, "x_dir").f(P3BD, "y_dir").f(BD, "elevation");
        b.f(BS, "ortho_view_type").f(BS, "ortho_type");
        b.f(H, "xref_block").f(H, "base_ucs").f(H, "named_ucs");
    }
    {
        Schema& s = r.define("VPORT", 65, false);
        Builder b(s.block);
        b.f(TV, "name").f(B, "flag64").f(BS, "xref_index", R2000, R2004).f(B, "xdep");
        b.f(BD, "height").f(BD, "aspect").f(P2RD, "center").f(P3BD, "target").f(P3BD, "direction");
        b.f(BD, "twist");
        view_settings(b);
        b.f(P2RD, "lower_left").f(P2RD, "upper_right").f(B, "ucs_follow").f(BS, "circle_zoom");
        b.f(B, "fast_zoom").f(BB, "ucs_icon").f(B, "grid_on").f(P2RD, "grid_spacing");
        b.f(B, "snap_on").f(B, "snap_style").f(BS, "snap_isopair").f(BD, "snap_rotation");
        b.f(P2RD, "snap_base").f(P2RD, "snap_spacing").f(B, "unknown").f(B, "ucs_per_viewport");
        b.f(P3BD, "ucs_origin").f(P3BD, "ucs_x").f(P3BD, "ucs_y").f(BD, "ucs_elevation");
        b.f(BS, "ucs_ortho_type").f(BS, "grid_flags", R2007).f(BS, "grid_major", R2007);
        b.f(H, "xref_block");
        b.f(H, "background", R2007).f(H, "visual_style", R2007).f(H, "sun", R2007);
        b.f(H, "named_ucs").f(H, "base_ucs");
    }
    {
        Schema& s = r.define("APPID", 67, false);
        Builder b(s.block);
        b.f(TV, "name").f(B, "flag64").f(BS, "xref_index", R2000, R2004).f(B, "xdep").f(RC, "unknown");
        b.f(H, "xref_block");
    }
    {
        Schema& s = r.define("DIMSTYLE", 69, false);
        Builder b(s.block);
        b.f(TV, "name").f(B, "flag64").f(BS, "xref_index", R2000, R2004).f(B, "xdep");
        b.f(TV, "DIMPOST").f(TV, "DIMAPOST");
        for (const char* n : {"DIMSCALE", "DIMASZ", "DIMEXO", "DIMDLI", "DIMEXE", "DIMRND", "DIMDLE",
                              "DIMTP", "DIMTM"})
            b.f(BD, n);
        b.f(BD, "DIMFXL", R2007).f(BD, "DIMJOGANG", R2007).f(BS, "DIMTFILL", R2007);
        b.f(CMC, "DIMTFILLCLR", R2007);
        for (const char* n : {"DIMTOL", "DIMLIM", "DIMTIH", "DIMTOH", "DIMSE1", "DIMSE2"}) b.f(B, n);
        b.f(BS, "DIMTAD").f(BS, "DIMZIN").f(BS, "DIMAZIN").f(BS, "DIMARCSYM", R2007);
        for (const char* n : {"DIMTXT", "DIMCEN", "DIMTSZ", "DIMALTF", "DIMLFAC", "DIMTVP", "DIMTFAC",
                              "DIMGAP", "DIMALTRND"})
            b.f(BD, n);
        b.f(B, "DIMALT").f(BS, "DIMALTD").f(B, "DIMTOFL").f(B, "DIMSAH").f(B, "DIMTIX");
        b.f(B, "DIMSOXD").f(CMC, "DIMCLRD").f(CMC, "DIMCLRE").f(CMC, "DIMCLRT");
        for (const char* n : {"DIMADEC", "DIMDEC", "DIMTDEC", "DIMALTU", "DIMALTTD", "DIMAUNIT",
                              "DIMFRAC", "DIMLUNIT", "DIMDSEP", "DIMTMOVE", "DIMJUST"})
            b.f(BS, n);
        b.f(B, "DIMSD1").f(B, "DIMSD2").f(BS, "DIMTOLJ").f(BS, "DIMTZIN").f(BS, "DIMALTZ");
        b.f(BS, "DIMALTTZ").f(B, "DIMUPT").f(BS, "DIMATFIT").f(B, "DIMFXLON", R2007);
        b.f(B, "DIMTXTDIRECTION", R2010).f(BD, "DIMALTMZF", R2010).f(TV, "DIMALTMZS", R2010);
        b.f(BD, "DIMMZF", R2010).f(TV, "DIMMZS", R2010);
        b.f(BS, "DIMLWD").f(BS, "DIMLWE").f(B, "unknown");
        b.f(H, "xref_block");
        for (const char* n : {"DIMTXSTY", "DIMLDRBLK", "DIMBLK", "DIMBLK1", "DIMBLK2"}) b.f(H, n);
        b.f(H, "DIMLTYPE", R2007).f(H, "DIMLTEX1", R2007).f(H, "DIMLTEX2", R2007);
    }
    {
        Schema& s = r.define("VP_ENT_HDR", 71, false);
        Builder b(s.block);
        b.f(TV, "name").f(B, "flag64").f(BS, "xref_index", R2000, R2004).f(B, "xdep").f(B, "on");
        b.f(H, "xref_block").f(H, "viewport").f(H, "next");
    }
}

}  // namespace brivok_dwg::internal
