// Field programs of the entities.
#include "dwg/internal/registry.hpp"

namespace brivok_dwg::internal {

namespace {

constexpr Release R2000 = Release::AC1015, R2004 = Release::AC1018, R2007 = Release::AC1021,
                  R2010 = Release::AC1024, R2013 = Release::AC1027, R2018 = Release::AC1032;

// LINE packs its two points: a flag for zero Zs, then start and end coordinates interleaved, the
// end ones as defaults of the start ones.
void line_points(Streams& s, Fields& f, std::uint8_t at) {
    BitReader& d = *s.dat;
    bool z_zero = d.B();
    Point3 a, b;
    a.x = d.RD();
    b.x = d.DD(a.x);
    a.y = d.RD();
    b.y = d.DD(a.y);
    if (!z_zero) {
        a.z = d.RD();
        b.z = d.DD(a.z);
    }
    f[at].v = a;
    f[at + 1].v = b;
}

}  // namespace

void define_entities(Registry& r) {
    (void)R2000; (void)R2004; (void)R2007; (void)R2010; (void)R2013; (void)R2018;
    {
        Schema& s = r.define("LINE", 19, true);
        Builder b(s.block);
        b.custom(line_points, {"start", "end"});
        b.f(Code::BT, "thickness").f(Code::BE, "extrusion");
    }
}

}  // namespace brivok_dwg::internal
