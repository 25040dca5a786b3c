// Converts a drawing to the format of the output path's extension, framing images as asked.
#include <string>
#include <utility>
#include <vector>

#include "cli/drawing.hpp"
#include "cli/framing.hpp"
#include "cli/modes.hpp"
#include "engine/session.hpp"
#include "io/export/framed.hpp"

namespace brivok_cli {

using brivok_engine::Session;

Outcome mode_convert(Args args) {
    Framing framing;
    std::vector<std::string> paths;
    for (Args rest = args; !rest.empty();) {
        const std::string& arg = rest.front();
        rest = rest.subspan(1);
        auto consumed = framing_option(arg, rest, framing);
        if (!consumed) return std::unexpected(std::move(consumed.error()));
        if (!*consumed) paths.push_back(arg);
    }
    if (paths.size() != 2) return usage_failure();
    if (framing.kind != Framing::Kind::None && !brivok_io::is_image(paths[1])) {
        return std::unexpected(framing_not_image(paths[1]));
    }
    Session session = Session::empty();
    if (auto ok = open(session, paths[0]); !ok) return ok;
    auto window = export_window(session, framing, nullptr);
    if (!window) return std::unexpected(std::move(window.error()));
    Outcome written = export_framed(session, paths[1], *window);
    keep_to_exit(std::move(session));
    return written;
}

}  // namespace brivok_cli
