// What a drawing keeps of its objects' file data, as a value to pass between drawings: the
// record read with the file, and what copies and pieces made since took of it.
#pragma once

#include <map>
#include <memory>

#include "doc/handle.hpp"

namespace brivok_doc {

// The DXF data the model does not own, kept for the round trip; opaque here.
struct Foreign;
struct ForeignExtra;

// What was kept of objects read from a file, given to objects made from them since (copies,
// pieces), by the new objects' handles.
using KeptCopies = std::map<Handle, std::shared_ptr<const ForeignExtra>>;

struct KeptData {
    std::shared_ptr<const Foreign> file;
    std::shared_ptr<const KeptCopies> copies;
};

}  // namespace brivok_doc
