// MULTILEADER (read also under its older name, MLEADER): its groups nest (a context block
// holding leader roots, each holding lines), so nothing of it is a flat code-to-field table. The
// multileader module (io/dxf_ext/mleader.hpp) parses and writes the groups after the subclass
// marker, and binds what only the OBJECTS section gives; this file is the record: its head, and
// the handles of the style, text style and block the write has planned.
#include "doc/entity/leader.hpp"
#include "io/dxf_ext/mleader.hpp"
#include "io/dxf_kinds/fields.hpp"
#include "io/dxf_kinds/kinds.hpp"

namespace brivok_io::dxf_kinds {

namespace {

using brivok_doc::entity::MLeader;

brivok_doc::entity::EntityKind read_mleader(Tags tags, const brivok_doc::entity::Common&) {
    return dxf_mleader::read(tags);
}

void write_mleader(dxf_write::W& w, const brivok_doc::Drawing& d, const brivok_doc::entity::Entity& e,
                   std::string_view owner, bool paper, const dxf_write::Ctx& ctx) {
    const MLeader& m = *e.kind.get_if<brivok_doc::entity::EntityKind::Type::MLeader>();
    dxf_mleader::Refs refs;
    refs.style = dxf_write::Ctx::named(ctx.mleader_style_handles, m.style);
    if (m.text) refs.text_style = ctx.style(m.text->style);
    if (m.block) {
        if (auto it = ctx.block_record_handles.find(dxf_write::upper(m.block->block)); it != ctx.block_record_handles.end())
            refs.block = it->second;
    }
    brivok_dxf::TagList body = dxf_mleader::entity_tags(d, m, refs);
    dxf_write::head(w, e, owner, paper);
    dxf_write::append(w, std::move(body));
}

}  // namespace

extern const KindIo kMLeaderIo{.type = Type::MLeader, .read = read_mleader, .write_with = write_mleader};

}  // namespace brivok_io::dxf_kinds
