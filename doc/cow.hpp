// Copy on write for the shared parts of a drawing (blocks, store chunks, index shards, entities):
// a part is held through std::shared_ptr<const T> and shared by every drawing copy and undo
// snapshot; whoever changes it first makes it its own. A holder that is the only owner changes
// the part in place; otherwise it puts a private copy in its slot and changes that.
#pragma once

#include <memory>

namespace brivok_doc::cow {

// The part in `slot`, made unique to this slot first (copied when another holder shares it). A
// null slot stays null and gives null. The pointer is valid until the slot changes again.
//
// Every part handed to a slot must have been created as a non-const T (std::make_shared<T>),
// which is what makes writing through the returned pointer well defined.
template <class T>
T* make_mut(std::shared_ptr<const T>& slot) {
    if (!slot) return nullptr;
    // A count of one cannot rise behind our back: another holder would need a copy of this very
    // slot to share it.
    if (slot.use_count() != 1) slot = std::make_shared<T>(*slot);
    return const_cast<T*>(slot.get());
}

}  // namespace brivok_doc::cow
