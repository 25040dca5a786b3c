// Block definitions from the BLOCKS section: the BLOCK ... ENDBLK spans and external-reference
// paths while the sections are walked, and, once the layouts exist, where each span's entities
// go: model space, a layout, a new block definition, or nowhere.
#pragma once

#include <memory>
#include <vector>

#include "doc/drawing.hpp"
#include "io/dxf_read/groups.hpp"
#include "io/dxf_read/names.hpp"
#include "io/dxf_read/state.hpp"

namespace brivok_io::dxf_read {

// Sections from this many blocks on have their blocks read side by side.
inline constexpr std::size_t kManyBlocks = 256;
// One BLOCKS section: its external-reference paths into `rx.xref_paths`, its spans read into
// entries (each span's entities straight into the entry's own store), side by side from
// `many_blocks` blocks on (what reading them in turn gives).
void blocks_section(Tags tags, brivok_doc::Drawing& d, Rx& rx, std::vector<BlockEntry>& out,
                    std::size_t many_blocks = kManyBlocks);

// The entries in order: model-space and paper-space contents into their stores, the others
// into block definitions (dropped: the blocks the tables of the file stand for, and standard
// arrowhead blocks that nothing refers to).
// `layers` indexes the drawing's layers (model-space content ensures its layers through it).
void place_blocks(std::vector<BlockEntry>& entries, brivok_doc::Drawing& d, Rx& rx, const Placement& place,
                  NameIndex<std::vector<brivok_doc::tables::Layer>>& layers);

// Appends a layer of each name that no layer has (ignoring ASCII case), in order.
void ensure_layers(const std::vector<std::string>& names, NameIndex<std::vector<brivok_doc::tables::Layer>>& layers);

// Appends the entities of `src` to `dst` in order: `src` itself when `dst` is empty, else
// copies (an entity whose handle `dst` already holds gets a fresh one).
void append_entities(brivok_doc::store::EntityStore& dst, brivok_doc::store::EntityStore&& src, brivok_doc::Drawing& d,
                     Rx& rx);
// Appends one entity; one whose handle the store already holds gets a fresh handle.
void push_entity(brivok_doc::store::EntityStore& dst, std::shared_ptr<brivok_doc::entity::Entity> e, brivok_doc::Drawing& d,
                 Rx& rx);

// True for the upper-cased names that begin with *PAPER_SPACE.
bool is_paper_block(std::string_view upper_name);
// True when an owner handle text names a paper-space block record known to `rx` (its items go
// to a layout, whatever their paper-space flag says).
bool paper_owner(const Rx& rx, std::string_view owner_text);

}  // namespace brivok_io::dxf_read
