// A generated drawing in DXF tags, written the way a CAD program writes one: the header, tables
// with layers and block records, a few block definitions, layouts, and in model space lines, arcs,
// circles, light polylines of 2 to 40 vertices, texts, multiline texts, block references with
// attributes, hatches with polyline and edge boundaries, dimensions and points, each with its
// handle, owner, layer and subclass markers, and coordinates of 6 to 17 significant digits.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "dxf/tag.hpp"

namespace brivok_bench {

using brivok_dxf::Tag;
using brivok_dxf::TagList;

inline std::string hex(std::uint64_t h) {
    static constexpr char d[] = "0123456789ABCDEF";
    std::string s;
    do {
        s.insert(s.begin(), d[h & 15]);
        h >>= 4;
    } while (h);
    return s;
}

class Gen {
public:
    TagList t;

    // Entities are added until `bytes` of tags or `entities` entities, whichever comes first.
    // `curves` mixes in ellipses and splines (4 in 1000 entities) as real drawings hold them.
    Gen(std::size_t bytes, std::size_t entities, bool curves = false)
        : coord_(-5000.0, 5000.0), target_bytes_(bytes), target_entities_(entities), curves_(curves) {}

    void build() {
        header();
        tables();
        blocks();
        t.push_back(Tag::text(0, "SECTION"));
        t.push_back(Tag::text(2, "ENTITIES"));
        for (std::size_t n = 0; bytes_ < target_bytes_ && n < target_entities_; ++n) {
            if (curves_ && n % 250 == 125) {
                spline();
            } else if (curves_ && n % 100 == 50) {
                ellipse();
            } else {
                entity();
            }
        }
        t.push_back(Tag::text(0, "ENDSEC"));
        objects();
        t.push_back(Tag::text(0, "EOF"));
    }

private:
    // Half the coordinates rounded as typed input is, half at full precision as computed ones.
    double c() {
        const double v = coord_(rng_);
        return rng_() % 2 ? std::round(v * 1e4) / 1e4 : v;
    }
    void add(Tag tag) {
        bytes_ += 7 + tag.str().size();
        t.push_back(std::move(tag));
    }
    void text(int code, std::string s) { add(Tag::text(code, s)); }
    void real(int code, double v) { add(Tag::real(code, v)); }
    void integer(int code, std::int64_t v) { add(Tag::integer(code, v)); }
    void point(int code, double x, double y) {
        real(code, x);
        real(code + 10, y);
        real(code + 20, 0.0);
    }

    void header() {
        for (const char* s : {"SECTION"}) t.push_back(Tag::text(0, s));
        t.push_back(Tag::text(2, "HEADER"));
        t.push_back(Tag::text(9, "$ACADVER"));
        t.push_back(Tag::text(1, "AC1032"));
        t.push_back(Tag::text(9, "$DWGCODEPAGE"));
        t.push_back(Tag::text(3, "ANSI_1252"));
        t.push_back(Tag::text(9, "$INSBASE"));
        for (int code : {10, 20, 30}) t.push_back(Tag::real(code, 0.0));
        t.push_back(Tag::text(9, "$HANDSEED"));
        t.push_back(Tag::text(5, "FFFFFF"));
        t.push_back(Tag::text(0, "ENDSEC"));
    }

    void record_head(const char* type, const char* owner, const char* subclass) {
        text(0, type);
        text(5, hex(handle_++));
        text(330, owner);
        text(100, "AcDbSymbolTableRecord");
        text(100, subclass);
    }

    void tables() {
        t.push_back(Tag::text(0, "SECTION"));
        t.push_back(Tag::text(2, "TABLES"));
        text(0, "TABLE");
        text(2, "LAYER");
        for (int i = 0; i < 40; ++i) {
            record_head("LAYER", "2", "AcDbLayerTableRecord");
            text(2, i == 0 ? std::string("0") : "Layer " + std::to_string(i));
            integer(70, 0);
            integer(62, 1 + i % 200);
            text(6, "Continuous");
            integer(370, -3);
        }
        text(0, "ENDTAB");
        text(0, "TABLE");
        text(2, "BLOCK_RECORD");
        for (const char* name : {"*Model_Space", "*Paper_Space", "Door", "Window", "Tag"}) {
            const std::string h = name == std::string("*Model_Space") ? "1F" : hex(handle_++);
            text(0, "BLOCK_RECORD");
            text(5, h);
            text(330, "1");
            text(100, "AcDbSymbolTableRecord");
            text(100, "AcDbBlockTableRecord");
            text(2, name);
        }
        text(0, "ENDTAB");
        t.push_back(Tag::text(0, "ENDSEC"));
    }

    void blocks() {
        t.push_back(Tag::text(0, "SECTION"));
        t.push_back(Tag::text(2, "BLOCKS"));
        for (const char* name : {"*Model_Space", "*Paper_Space", "Door", "Window", "Tag"}) {
            text(0, "BLOCK");
            text(5, hex(handle_++));
            text(100, "AcDbEntity");
            text(8, "0");
            text(100, "AcDbBlockBegin");
            text(2, name);
            integer(70, 0);
            point(10, 0, 0);
            if (name[0] != '*') {
                for (int i = 0; i < 6; ++i) {
                    head("LINE", "AcDbLine");
                    point(10, c() / 100, c() / 100);
                    point(11, c() / 100, c() / 100);
                }
            }
            text(0, "ENDBLK");
            text(5, hex(handle_++));
            text(100, "AcDbEntity");
            text(8, "0");
            text(100, "AcDbBlockEnd");
        }
        t.push_back(Tag::text(0, "ENDSEC"));
    }

    void objects() {
        t.push_back(Tag::text(0, "SECTION"));
        t.push_back(Tag::text(2, "OBJECTS"));
        text(0, "DICTIONARY");
        text(5, "C");
        text(100, "AcDbDictionary");
        text(3, "ACAD_LAYOUT");
        text(350, "1A");
        for (const char* name : {"Model", "Layout1"}) {
            text(0, "LAYOUT");
            text(5, hex(handle_++));
            text(100, "AcDbPlotSettings");
            text(2, "none_device");
            text(4, "ANSI_A_(8.50_x_11.00_Inches)");
            real(44, 215.9);
            real(45, 279.4);
            integer(70, 688);
            integer(73, 1);
            integer(74, 5);
            text(100, "AcDbLayout");
            text(1, name);
            integer(71, name[0] == 'M' ? 0 : 1);
            text(330, "1F");
        }
        t.push_back(Tag::text(0, "ENDSEC"));
    }

    void head(const char* type, const char* subclass) {
        text(0, type);
        text(5, hex(handle_++));
        text(330, "1F");
        text(100, "AcDbEntity");
        text(8, rng_() % 5 == 0 ? std::string("0") : "Layer " + std::to_string(1 + rng_() % 39));
        if (rng_() % 3 == 0) integer(62, static_cast<std::int64_t>(rng_() % 256));
        text(100, subclass);
    }

    void entity() {
        switch (rng_() % 20) {
        case 0: case 1: case 2: case 3: case 4: case 5:
            head("LINE", "AcDbLine");
            point(10, c(), c());
            point(11, c(), c());
            break;
        case 6: case 7: {
            head("LWPOLYLINE", "AcDbPolyline");
            const int n = 2 + static_cast<int>(rng_() % 39);
            integer(90, n);
            integer(70, static_cast<std::int64_t>(rng_() % 2));
            real(43, 0.0);
            for (int i = 0; i < n; ++i) {
                real(10, c());
                real(20, c());
                if (rng_() % 8 == 0) real(42, 0.41421356237309503);
            }
            break;
        }
        case 8: case 9:
            head("CIRCLE", "AcDbCircle");
            point(10, c(), c());
            real(40, std::abs(c()) / 10);
            break;
        case 10: case 11:
            head("CIRCLE", "AcDbCircle");
            point(10, c(), c());
            real(40, std::abs(c()) / 10);
            text(100, "AcDbArc");
            real(50, std::abs(c()) / 100);
            real(51, std::abs(c()) / 50);
            break;
        case 12: case 13:
            head("TEXT", "AcDbText");
            point(10, c(), c());
            real(40, 2.5);
            text(1, "Room " + std::to_string(rng_() % 1000) + " finish schedule");
            real(50, 90.0);
            text(7, "Standard");
            text(100, "AcDbText");
            break;
        case 14:
            head("MTEXT", "AcDbMText");
            point(10, c(), c());
            real(40, 2.5);
            real(41, 40.0);
            integer(71, 1);
            text(1, "{\\fArial|b0|i0;Notes}\\PAll dimensions in millimetres unless noted; see sheet " +
                        std::to_string(rng_() % 100));
            text(7, "Standard");
            break;
        case 15: {
            head("INSERT", "AcDbBlockReference");
            const bool attribs = rng_() % 2 == 0;
            if (attribs) integer(66, 1);
            text(2, rng_() % 2 ? "Door" : "Window");
            point(10, c(), c());
            real(41, 1.0);
            real(42, 1.0);
            real(50, std::abs(c()) / 100);
            if (attribs) {
                for (const char* tag : {"NUMBER", "WIDTH"}) {
                    head("ATTRIB", "AcDbText");
                    point(10, c(), c());
                    real(40, 2.5);
                    text(1, std::to_string(rng_() % 10000));
                    text(100, "AcDbAttribute");
                    text(2, tag);
                    integer(70, 0);
                }
                head("SEQEND", "AcDbEntity");
            }
            break;
        }
        case 16: {
            head("HATCH", "AcDbHatch");
            point(10, 0, 0);
            text(2, "SOLID");
            integer(70, 1);
            integer(71, 0);
            integer(91, 1);
            if (rng_() % 2) {
                integer(92, 2);
                integer(72, 0);
                integer(73, 1);
                const int n = 3 + static_cast<int>(rng_() % 10);
                integer(93, n);
                for (int i = 0; i < n; ++i) {
                    real(10, c());
                    real(20, c());
                }
            } else {
                integer(92, 1);
                integer(93, 4);
                const double x = c(), y = c(), w = std::abs(c()) / 10 + 1;
                const double xs[] = {x, x + w, x + w, x}, ys[] = {y, y, y + w, y + w};
                for (int i = 0; i < 3; ++i) {
                    integer(72, 1);
                    real(10, xs[i]);
                    real(20, ys[i]);
                    real(11, xs[i + 1]);
                    real(21, ys[i + 1]);
                }
                integer(72, 2);
                real(10, x);
                real(20, y + w / 2);
                real(40, w / 2);
                real(50, 90.0);
                real(51, 270.0);
                integer(73, 1);
            }
            integer(97, 0);
            integer(75, 1);
            integer(76, 1);
            integer(98, 0);
            break;
        }
        case 17: {
            head("DIMENSION", "AcDbDimension");
            text(2, "*D" + std::to_string(rng_() % 1000));
            point(10, c(), c());
            point(11, c(), c());
            integer(70, 32);
            text(3, "Standard");
            text(100, "AcDbAlignedDimension");
            point(13, c(), c());
            point(14, c(), c());
            text(100, "AcDbRotatedDimension");
            break;
        }
        default:
            head("POINT", "AcDbPoint");
            point(10, c(), c());
            break;
        }
    }

    void ellipse() {
        head("ELLIPSE", "AcDbEllipse");
        point(10, c(), c());
        point(11, c() / 50, c() / 50);
        real(40, 0.25 + std::abs(c()) / 10000);
        real(41, 0.0);
        real(42, rng_() % 2 ? 6.283185307179586 : std::abs(c()) / 1000 + 0.5);
    }

    // A cubic spline of 8 to 40 control points wandering around a random place.
    void spline() {
        head("SPLINE", "AcDbSpline");
        const int n = 8 + static_cast<int>(rng_() % 33);
        integer(70, 8);
        integer(71, 3);
        integer(72, n + 4);
        integer(73, n);
        integer(74, 0);
        for (int i = 0; i < n + 4; ++i) real(40, i < 4 ? 0.0 : i >= n ? 1.0 : static_cast<double>(i - 3) / (n - 3));
        double x = c(), y = c();
        for (int i = 0; i < n; ++i) {
            x += c() / 100;
            y += c() / 100;
            point(10, x, y);
        }
    }

    std::mt19937_64 rng_{7};
    std::uniform_real_distribution<double> coord_;
    std::size_t target_bytes_;
    std::size_t target_entities_;
    bool curves_;
    std::uint64_t handle_ = 0x100;
    std::size_t bytes_ = 0;
};

}  // namespace brivok_bench
