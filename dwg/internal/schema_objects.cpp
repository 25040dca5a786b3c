// Field programs of the non-graphical objects.
#include "dwg/internal/registry.hpp"

namespace brivok_dwg::internal {

namespace {

constexpr Release R2000 = Release::AC1015, R2004 = Release::AC1018, R2007 = Release::AC1021,
                  R2010 = Release::AC1024, R2013 = Release::AC1027, R2018 = Release::AC1032;
using enum Code;
using enum Test;

void dictionary(Builder& b) {
    b.f(BL, "num_items").f(BS, "cloning").f(RC, "hard_owner");
    b.repeat("num_items", "items", [](Builder& x) { x.f(TV, "name").f(H, "handle"); });
}

void plot_settings(Builder& b) {
    b.f(TV, "page_name").f(TV, "printer").f(BS, "plot_flags").f(BD, "margin_left");
    b.f(BD, "margin_bottom").f(BD, "margin_right").f(BD, "margin_top").f(BD, "paper_width");
    b.f(BD, "paper_height").f(TV, "paper_size").f(P2BD, "plot_origin").f(BS, "paper_units");
    b.f(BS, "plot_rotation").f(BS, "plot_type").f(P2BD, "window_min").f(P2BD, "window_max");
    b.f(TV, "plot_view_name", R2000, R2000);
    b.f(BD, "real_world_units").f(BD, "drawing_units").f(TV, "style_sheet").f(BS, "scale_type");
    b.f(BD, "scale_factor").f(P2BD, "image_origin");
    b.f(BS, "shade_plot_mode", R2004).f(BS, "shade_plot_res", R2004).f(BS, "shade_plot_dpi", R2004);
    b.f(H, "plot_view", R2004);
    b.f(H, "visual_style", R2007);
}

}  // namespace

void define_objects(Registry& r) {
    (void)R2010; (void)R2013;
    {
        Schema& s = r.define("DICTIONARY", 42, false);
        Builder b(s.block);
        dictionary(b);
    }
    {
        Schema& s = r.define("ACDBDICTIONARYWDFLT", 0, false);
        Builder b(s.block);
        dictionary(b);
        b.f(H, "default");
    }
    r.define("ACDBPLACEHOLDER", 80, false);
    r.alias("ACDBPLACEHOLDER", *r.by_type(80));
    {
        Schema& s = r.define("XRECORD", 79, false);
        Builder b(s.block);
        b.f(BL, "num_bytes").bytes("num_bytes", "data").f(BS, "cloning").f(Handles, "object_ids");
    }
    r.alias(std::string_view("XRECORD"), *r.by_type(79));
    {
        Schema& s = r.define("DICTIONARYVAR", 0, false);
        Builder b(s.block);
        b.f(RC, "schema").f(TV, "value");
    }
    {
        Schema& s = r.define("SCALE", 0, false);
        Builder b(s.block);
        b.f(BS, "flag").f(TV, "name").f(BD, "paper_units").f(BD, "drawing_units").f(B, "unit_scale");
    }
    {
        Schema& s = r.define("MLINESTYLE", 73, false);
        Builder b(s.block);
        b.f(TV, "name").f(TV, "description").f(BS, "flags").f(CMC, "fill_color");
        b.f(BD, "start_angle").f(BD, "end_angle").f(RC, "num_lines");
        b.repeat("num_lines", "lines", [](Builder& x) {
            x.f(BD, "offset").f(CMC, "color").f(BS, "ltype_index", R2000, R2013);
            x.f(H, "ltype", R2018);
        });
    }
    {
        Schema& s = r.define("GROUP", 72, false);
        Builder b(s.block);
        b.f(TV, "description").f(BS, "unnamed").f(BS, "selectable").f(BL, "num_handles");
        b.repeat("num_handles", "entities", [](Builder& x) { x.f(H, "handle"); });
    }
    {
        Schema& s = r.define("SORTENTSTABLE", 0, false);
        Builder b(s.block);
        b.f(BL, "num_entries").f(H, "block");
        b.repeat("num_entries", "entries", [](Builder& x) { x.f(HD, "sort").f(H, "entity"); });
    }
    {
        Schema& s = r.define("IMAGEDEF", 0, false);
        Builder b(s.block);
        b.f(BL, "version").f(P2RD, "size").f(TV, "path").f(B, "loaded").f(RC, "resolution_units");
        b.f(P2RD, "pixel_size");
    }
    {
        Schema& s = r.define("IMAGEDEF_REACTOR", 0, false);
        Builder b(s.block);
        b.f(BL, "version");
    }
    {
        Schema& s = r.define("RASTERVARIABLES", 0, false);
        Builder b(s.block);
        b.f(BL, "version").f(BS, "frame").f(BS, "quality").f(BS, "units");
    }
    {
        Schema& s = r.define("WIPEOUTVARIABLES", 0, false);
        Builder b(s.block);
        b.f(BS, "frame");
    }
    {
        Schema& s = r.define("PLOTSETTINGS", 0, false);
        Builder b(s.block);
        plot_settings(b);
    }
    {
        Schema& s = r.define("LAYOUT", 82, false);
        Builder b(s.block);
        plot_settings(b);
        b.f(TV, "name").f(BS, "tab_order").f(BS, "flags").f(P3BD, "ucs_origin").f(P2RD, "limmin");
        b.f(P2RD, "limmax").f(P3BD, "insbase").f(P3BD, "ucs_x").f(P3BD, "ucs_y").f(BD, "elevation");
        b.f(BS, "ortho_view_type").f(P3BD, "extmin").f(P3BD, "extmax").f(BL, "num_viewports", R2004);
        b.f(H, "block_record").f(H, "last_viewport").f(H, "base_ucs").f(H, "named_ucs");
        b.repeat("num_viewports", "viewports", [](Builder& x) { x.f(H, "handle"); }, R2004);
    }
    r.alias(std::string_view("LAYOUT"), *r.by_type(82));
}

}  // namespace brivok_dwg::internal
