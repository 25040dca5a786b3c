// Writes one of the two sample drawings to a file in the format of its extension.
#include <string>

#include <fmt/format.h>

#include "base/file.hpp"
#include "base/quote.hpp"
#include "engine/error.hpp"
#include "cli/cli.hpp"
#include "cli/modes.hpp"
#include "engine/sample.hpp"
#include "io/export/framed.hpp"

namespace brivok_cli {

Outcome mode_sample(Args args) {
    if (auto ok = check_options("sample", args); !ok) return ok;
    if (args.size() < 2) return usage_failure();
    const std::string& name = args[0];
    const std::string& path = args[1];
    brivok_doc::Drawing drawing;
    if (name == "bracket") {
        drawing = brivok_engine::sample::bracket();
    } else if (name == "floorplan" || name == "floor") {
        drawing = brivok_engine::sample::floor_plan();
    } else {
        return std::unexpected(fmt::format("unknown sample `{}` (bracket, floorplan)", brivok_base::quote::text(name)));
    }
    auto bytes = brivok_io::write_framed(drawing, path, std::nullopt);
    if (!bytes) return std::unexpected(bytes.error().display());
    // Replaced atomically, so that a failed write leaves an existing file as it was.
    if (auto w = brivok_base::write_file_atomic(path, std::string_view(*bytes)); !w) {
        return std::unexpected(brivok_engine::msg::path_error(path, w.error().reason));
    }
    print_stderr(wrote(path, bytes->size()));
    return {};
}

}  // namespace brivok_cli
