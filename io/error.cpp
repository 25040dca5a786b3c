#include "io/error.hpp"

namespace brivok_io {

IoError IoError::message(std::string text) { return IoError(Kind::Message, std::move(text)); }

IoError IoError::unsupported_type(std::string ext) { return IoError(Kind::UnsupportedType, std::move(ext)); }

IoError IoError::binary_not_dxf(std::string_view ext) {
    return message("binary output is for DXF files, not `" + std::string(ext) + "`");
}

IoError IoError::in_converted_dxf(const IoError& reader_error) {
    return message(reader_error.display() + " (in the DXF converted from this DWG)");
}

IoError IoError::duplicate_handle(std::string_view hex) {
    return message("the drawing was not written: the handle " + std::string(hex) + " would be given to two records");
}

std::string IoError::display() const {
    switch (kind_) {
    case Kind::Message: return text_;
    case Kind::UnsupportedType: return "unsupported file type `" + text_ + "`";
    }
    return text_;
}

}  // namespace brivok_io
