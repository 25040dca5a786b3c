#include "dwg/error.hpp"

#include <fmt/format.h>

#include "base/quote.hpp"
#include "dwg/bridge.hpp"

namespace brivok_dwg::err {

std::string too_large(std::uint64_t size, std::uint64_t cap) {
    return fmt::format("DWG: the file is {}, larger than the {} Brivok opens", mb(size), mb(cap));
}
std::string reader(std::string_view text) { return fmt::format("DWG: {}", text); }
namespace {

std::string with_why(std::string_view what, std::string_view why) {
    if (why.empty()) return std::string(what);
    return fmt::format("{}: {}", what, brivok_base::quote::text(why, 300));
}

}  // namespace

std::string reader_failed(std::string_view why) { return with_why("the DWG reader failed on this file", why); }
std::string dxf_writer_failed(std::string_view why) {
    return with_why("the DWG\u2192DXF conversion failed on this file", why);
}
std::string output_cap(std::uint64_t input_size, std::uint64_t cap) {
    return fmt::format(
        "DWG: converting this {} file produced more than {} of drawing data (the limit); the file "
        "is probably damaged, or uses objects the DWG reader misreads",
        mb(input_size), mb(cap));
}
std::string dxf_writer(std::string_view text) { return fmt::format("DWG\u2192DXF: {}", text); }
std::string dxf_reader(std::string_view text) { return fmt::format("DXF: {}", text); }
std::string dxf_reader_failed(std::string_view why) { return with_why("the DXF\u2192DWG conversion failed", why); }
std::string dwg_writer(std::string_view text) { return fmt::format("DWG write: {}", text); }
std::string dwg_writer_failed(std::string_view why) { return with_why("the DWG writer failed on this drawing", why); }
std::string size_limit_reached() { return "DXF size limit reached"; }

std::string release_not_supported(std::string_view code) {
    return fmt::format("release {} is not supported yet", code);
}
std::string writing_not_supported(std::string_view code) {
    return fmt::format("writing release {} is not supported yet", code);
}
std::string not_dwg() { return "the file is not a DWG file"; }
std::string password_protected() {
    return "the file is protected by a password, which Brivok can't open";
}
std::string damaged(std::string_view what) { return fmt::format("the {} is damaged", what); }
std::string checksum(std::string_view what) {
    return fmt::format("the {} is damaged (checksum mismatch)", what);
}

std::string object_left_out(std::uint64_t handle, std::string_view type, bool checksum) {
    return fmt::format("object {:X}{} is damaged and was left out{}", handle,
                       type.empty() ? std::string() : fmt::format(" ({})", brivok_base::quote::text(type)),
                       checksum ? " (checksum mismatch)" : "");
}
std::string object_pages_damaged(std::size_t count) {
    return fmt::format("{} page{} of the object data {} damaged: what {} was read where its own checks hold", count,
                       count == 1 ? "" : "s", count == 1 ? "is" : "are", count == 1 ? "it holds" : "they hold");
}
std::string cut_short(bool header_lost, bool classes_lost) {
    std::string lost = header_lost && classes_lost ? " (its header variables and classes were lost)"
                       : header_lost               ? " (its header variables were lost)"
                       : classes_lost              ? " (its classes were lost)"
                                                   : "";
    return fmt::format("the file ends early: only what its intact part holds could be read{}", lost);
}
std::string more_objects_left_out(std::size_t count) {
    return fmt::format("{} more damaged object{} left out", count, count == 1 ? " was" : "s were");
}

}  // namespace brivok_dwg::err
