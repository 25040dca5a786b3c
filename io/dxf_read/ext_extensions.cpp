// The hand-off points of ext.hpp for the extension entities: regions kept as tagged polylines,
// multilines, raster images and multileaders, and their binding once the file is read.
#include "doc/entity/entity.hpp"
#include "io/dxf_ext/image.hpp"
#include "io/dxf_ext/mleader.hpp"
#include "io/dxf_ext/mline.hpp"
#include "io/dxf_ext/region.hpp"
#include "io/dxf_read/ext.hpp"
#include "io/dxf_read/objects_ext.hpp"
#include "io/dxf_read/state.hpp"

namespace brivok_io::dxf_read::ext {

namespace entity = brivok_doc::entity;

std::optional<entity::EntityKind> region_from_polyline(Tags tags, entity::LwPolyline poly) {
    return dxf_region::from_polyline(tags, std::move(poly));
}

void resolve_images(Sections sections, brivok_doc::Drawing& d) { dxf_image::resolve(sections, d); }

void resolve_mlines(Sections sections, brivok_doc::Drawing& d) { dxf_mline::resolve(sections, d); }

std::optional<entity::EntityKind> mleader_entity(Tags tags) { return entity::EntityKind(dxf_mleader::read(tags)); }

MLeaderPending mleader_pending(Tags tags, entity::MLeader& m, const Rx& rx) {
    return dxf_mleader::resolve(tags, m, rx.text_styles_by_handle, rx.block_records_by_handle);
}

void apply_mleaders(brivok_doc::Drawing& d, std::vector<std::pair<brivok_doc::Handle, MLeaderPending>>& pending,
                    const EntryNames& entries) {
    dxf_mleader::apply(d, pending, entries);
    pending.clear();
}

}  // namespace brivok_io::dxf_read::ext
