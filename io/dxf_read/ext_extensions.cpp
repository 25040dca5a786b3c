// The hand-off points of ext.hpp for the extension entities: multilines, raster images and
// multileaders, and their binding once the file is read.
#include "doc/entity/entity.hpp"
#include "io/dxf_ext/image.hpp"
#include "io/dxf_ext/mleader.hpp"
#include "io/dxf_ext/mline.hpp"
#include "io/dxf_read/ext.hpp"
#include "io/dxf_read/objects_ext.hpp"
#include "io/dxf_read/state.hpp"

namespace brivok_io::dxf_read::ext {

namespace entity = brivok_doc::entity;


void resolve_images(Sections sections, brivok_doc::Drawing& d) { dxf_image::resolve(sections, d); }

void resolve_mlines(Sections sections, brivok_doc::Drawing& d, bool multilines) {
    dxf_mline::resolve(sections, d, multilines);
}

MLeaderPending mleader_pending(Tags tags, entity::MLeader& m, const Rx& rx) {
    return dxf_mleader::resolve(tags, m, rx.text_styles_by_handle, rx.block_records_by_handle);
}

void apply_mleaders(brivok_doc::Drawing& d, std::vector<std::pair<brivok_doc::Handle, MLeaderPending>>& pending,
                    const EntryNames& entries) {
    dxf_mleader::apply(d, pending, entries);
    pending.clear();
}

}  // namespace brivok_io::dxf_read::ext
