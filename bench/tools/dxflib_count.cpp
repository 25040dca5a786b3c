// The parse-only peer of bench/peers.sh: reads a DXF file with the Debian dxflib library and
// prints how many entities it reported. Built by the script when the library is installed.
#include <cstdio>
#include <string>

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

namespace {

class Count : public DL_CreationAdapter {
public:
    unsigned long n = 0;
    void addPoint(const DL_PointData&) override { ++n; }
    void addLine(const DL_LineData&) override { ++n; }
    void addArc(const DL_ArcData&) override { ++n; }
    void addCircle(const DL_CircleData&) override { ++n; }
    void addEllipse(const DL_EllipseData&) override { ++n; }
    void addPolyline(const DL_PolylineData&) override { ++n; }
    void addSpline(const DL_SplineData&) override { ++n; }
    void addInsert(const DL_InsertData&) override { ++n; }
    void addText(const DL_TextData&) override { ++n; }
    void addMText(const DL_MTextData&) override { ++n; }
    void addHatch(const DL_HatchData&) override { ++n; }
    void addDimLinear(const DL_DimensionData&, const DL_DimLinearData&) override { ++n; }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: dxflib_count FILE.dxf\n", stderr);
        return 2;
    }
    Count count;
    DL_Dxf dxf;
    if (!dxf.in(argv[1], &count)) {
        std::fprintf(stderr, "%s: not read\n", argv[1]);
        return 1;
    }
    std::printf("%lu\n", count.n);
    return 0;
}
