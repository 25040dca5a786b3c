// `plottermanager`: lists, shows, creates, edits, deletes, imports and exports plotter devices in
// the settings folder. It needs no drawing. Every change is made on a copy and written by one
// save at the end, so a refused request stores nothing; built-in devices are never changed.
#include <algorithm>
#include <cmath>

#include "base/ascii.hpp"
#include "base/file.hpp"
#include "base/quote.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/drawing_source.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/plotters/msg.hpp"
#include "engine/cmd/plotters/plotters.hpp"
#include "engine/params.hpp"

namespace brivok_engine::cmd::plotters {

namespace ascii = brivok_base::ascii;
namespace unicode = brivok_base::unicode;
using brivok_doc::plotter::DevicePaper;
using brivok_doc::plotter::Orientation;
using brivok_doc::plotter::PlotOutput;

namespace {

constexpr std::string_view kId = "plottermanager";
constexpr std::size_t kMaxNameChars = 100;
constexpr std::size_t kMaxDescriptionChars = 1000;
constexpr double kMaxSideMm = 5080.0;
constexpr double kMaxMarginMm = 1000.0;
constexpr std::size_t kMaxPapers = 512;

EngineError fail(std::string_view message) { return bad(kId, message); }

std::string first_chars(std::string_view text, std::size_t n) {
    return std::string(brivok_base::utf8::first_chars(text, n));
}

std::expected<PlotterConfig, EngineError> find(std::string_view name) {
    auto device = find_device(name);
    if (!device) return std::unexpected(unknown_device(kId, name));
    return std::move(*device);
}

// None when not given; a finite size above 0 and at most 5080 mm; else a failure.
std::expected<std::optional<double>, EngineError> mm_side(std::optional<double> given, std::string_view key) {
    if (!given) return std::nullopt;
    const double mm = *given;
    if (!std::isfinite(mm) || mm <= 0.0 || mm > kMaxSideMm) return std::unexpected(fail(msg::size_mm(key, kMaxSideMm)));
    return mm;
}

std::expected<void, EngineError> edit_paper(PlotterConfig& device, const PaperAsk& given) {
    const std::string& name = given.name;
    if (name.empty()) return std::unexpected(fail(msg::kPaperName));
    const DevicePaper* found = device.paper(name);
    std::optional<DevicePaper> existing = found != nullptr ? std::optional(*found) : std::nullopt;

    auto width = mm_side(given.width, "width");
    if (!width) return std::unexpected(width.error());
    auto height = mm_side(given.height, "height");
    if (!height) return std::unexpected(height.error());
    DevicePaper paper;
    paper.name = name;
    if (*width && *height) {
        paper.width = **width;
        paper.height = **height;
    } else if (!*width && !*height && existing) {
        paper.width = existing->width;
        paper.height = existing->height;
    } else {
        return std::unexpected(fail(msg::kPaperSides));
    }

    if (given.margins) {
        const std::vector<double>& values = *given.margins;
        if (values.size() != 4) return std::unexpected(fail(msg::kMargins));
        for (double m : values)
            if (!std::isfinite(m) || m < 0.0 || m > kMaxMarginMm) return std::unexpected(fail(msg::kMargins));
        const double narrow = std::min(paper.width, paper.height);
        const double wide = std::max(paper.width, paper.height);
        if (!(narrow > values[0] + values[2]) || !(wide > values[1] + values[3])) {
            return std::unexpected(fail(msg::kMargins));
        }
        std::copy(values.begin(), values.end(), paper.margins.begin());
    } else if (existing) {
        paper.margins = existing->margins;
    }

    if (existing) {
        auto at = std::ranges::find_if(device.papers, [&](const DevicePaper& p) { return p.name == existing->name; });
        *at = std::move(paper);
        return {};
    }
    if (device.papers.size() >= kMaxPapers) return std::unexpected(fail(msg::kTooManyPapers));
    device.papers.push_back(std::move(paper));
    return {};
}

std::expected<PlotOutput, EngineError> output_of(std::string_view word) {
    auto parsed = brivok_doc::plotter::parse_output(std::string(word));
    if (!parsed) return std::unexpected(fail(msg::kOutput));
    return *parsed;
}

// A device as the listing shows it: {name, description, output, builtin, papers (count),
// defaultPaper}.
struct Summary {
    const PlotterConfig& device;
};

void serialize(brivok_base::json::Sink& sink, const Summary& s) {
    sink.begin_object();
    sink.member("builtin", is_builtin(s.device.name));
    sink.member("defaultPaper", std::string_view(s.device.defaultPaper));
    sink.member("description", std::string_view(s.device.description));
    sink.member("name", std::string_view(s.device.name));
    sink.member("output", output_word(s.device.output));
    sink.member_uint("papers", s.device.papers.size());
    sink.end_object();
}

struct DeviceList {
    std::span<const PlotterConfig> builtin;
    std::span<const PlotterConfig> user;
};

void serialize(brivok_base::json::Sink& sink, const DeviceList& l) {
    sink.begin_array();
    for (const auto& d : l.builtin) serialize(sink, Summary{d});
    for (const auto& d : l.user) serialize(sink, Summary{d});
    sink.end_array();
}

}  // namespace

std::expected<std::string, EngineError> device_name(std::optional<std::string_view> given) {
    if (given) {
        const std::string_view trimmed = unicode::trim(*given);
        if (!trimmed.empty()) return first_chars(trimmed, kMaxNameChars);
    }
    return std::unexpected(fail(msg::kName));
}

std::expected<void, EngineError> edit_device(PlotterConfig& device, const DeviceEdit& edit) {
    if (edit.description) device.description = first_chars(*edit.description, kMaxDescriptionChars);
    if (edit.output) {
        auto parsed = output_of(*edit.output);
        if (!parsed) return std::unexpected(parsed.error());
        device.output = *parsed;
    }
    if (edit.resolution) device.resolution = static_cast<std::uint32_t>(*edit.resolution);
    if (edit.orientation) {
        const std::string word = ascii::lower(unicode::trim(*edit.orientation));
        if (word == "portrait") {
            device.orientation = Orientation::Portrait;
        } else if (word == "landscape") {
            device.orientation = Orientation::Landscape;
        } else {
            return std::unexpected(fail(msg::kOrientation));
        }
    }
    if (edit.remove_paper) {
        const DevicePaper* found = device.paper(*edit.remove_paper);
        if (found == nullptr) return std::unexpected(fail(msg::no_paper(device.name, *edit.remove_paper)));
        const std::string stored = found->name;
        std::erase_if(device.papers, [&](const DevicePaper& p) { return p.name == stored; });
    }
    if (edit.paper) {
        if (auto edited = edit_paper(device, *edit.paper); !edited) return edited;
    }
    if (edit.default_paper) {
        const DevicePaper* found = device.paper(*edit.default_paper);
        if (found == nullptr) return std::unexpected(fail(msg::no_paper(device.name, *edit.default_paper)));
        device.defaultPaper = found->name;
    }
    return {};
}

std::expected<PlotterConfig, EngineError> create_device(std::string name, const std::optional<std::string>& from,
                                                        const std::optional<std::string>& output,
                                                        const EditSource& edit) {
    if (find_device(name)) return std::unexpected(fail(msg::exists(name)));
    auto file = brivok_doc::plotter::plotter_file_name(name);
    if (!file) return std::unexpected(fail(msg::kNameEmpty));
    const auto files = store().list().value_or(std::vector<std::string>{});
    if (std::ranges::any_of(files, [&](const std::string& f) { return ascii::iequals(f, *file); }))
        return std::unexpected(fail(msg::file_exists(*file)));

    PlotterConfig device;
    if (from) {
        auto base = find(*from);
        if (!base) return std::unexpected(base.error());
        device = std::move(*base);
    } else {
        PlotOutput wanted = PlotOutput::Pdf;
        if (output) {
            auto parsed = output_of(*output);
            if (!parsed) return std::unexpected(parsed.error());
            wanted = *parsed;
        }
        for (auto& b : builtins())
            if (b.output == wanted) device = std::move(b);
    }
    device.name = std::move(name);
    device.description.clear();
    auto values = edit();
    if (!values) return std::unexpected(values.error());
    if (auto edited = edit_device(device, *values); !edited) return std::unexpected(edited.error());
    device = std::move(device).sanitized();
    if (auto saved = save_device(device); !saved) return std::unexpected(saved.error());
    return device;
}

std::expected<PlotterConfig, EngineError> set_device(const std::string& name, const EditSource& edit) {
    if (is_builtin(name)) return std::unexpected(fail(msg::built_in_set(name)));
    auto device = find(name);
    if (!device) return std::unexpected(device.error());
    auto values = edit();
    if (!values) return std::unexpected(values.error());
    if (auto edited = edit_device(*device, *values); !edited) return std::unexpected(edited.error());
    if (device->papers.empty()) return std::unexpected(fail(msg::kNoPapers));
    PlotterConfig clean = std::move(*device).sanitized();
    if (auto saved = save_device(clean); !saved) return std::unexpected(saved.error());
    return clean;
}

std::expected<std::string, EngineError> remove_device(const std::string& name) {
    if (is_builtin(name)) return std::unexpected(fail(msg::built_in_delete(name)));
    auto device = find(name);
    if (!device) return std::unexpected(device.error());
    auto file = brivok_doc::plotter::plotter_file_name(device->name);
    if (!file) return std::unexpected(fail(msg::kNoName));
    if (auto removed = store().remove(*file); !removed) return std::unexpected(fail(removed.error()));
    return device->name;
}

namespace {

constexpr kit::Param kPlottermanagerParams[] = {
    kit::text("action"),
    kit::text("name").described("a plotter name"),
    kit::text("from"),
    kit::text("output").must_be("pdf, png or svg"),
    kit::text("description"),
    kit::integer("resolution", 50, 2400).must_be("50-2400 dpi"),
    kit::text("orientation").must_be("portrait or landscape"),
    kit::text("defaultPaper"),
    kit::value("paper"),
    kit::text("removePaper"),
    kit::text("text").described("the file's contents"),
    kit::text("path"),
};

// -PLOTTERMANAGER's row names none of the keys it reads as PLOTTERMANAGER does.
constexpr kit::Param kDashPlottermanagerParams[] = {
    kPlottermanagerParams[0].unlisted(),  kPlottermanagerParams[1].unlisted(),  kPlottermanagerParams[2].unlisted(),
    kPlottermanagerParams[3].unlisted(),  kPlottermanagerParams[4].unlisted(),  kPlottermanagerParams[5].unlisted(),
    kPlottermanagerParams[6].unlisted(),  kPlottermanagerParams[7].unlisted(),  kPlottermanagerParams[8].unlisted(),
    kPlottermanagerParams[9].unlisted(),  kPlottermanagerParams[10].unlisted(), kPlottermanagerParams[11].unlisted(),
};
static_assert(std::size(kDashPlottermanagerParams) == std::size(kPlottermanagerParams));

// The call's name, refused as a plotter name is.
std::expected<std::string, EngineError> name_of(const kit::Params& p) {
    auto given = p.opt_text("name");
    if (!given) return std::unexpected(given.error());
    return device_name(*given ? std::optional<std::string_view>(**given) : std::nullopt);
}

// The call's edit values, in the order they are applied.
std::expected<DeviceEdit, EngineError> edit_of(const kit::Params& p) {
    DeviceEdit e;
    auto description = p.opt_text("description");
    if (!description) return std::unexpected(description.error());
    e.description = std::move(*description);
    auto output = p.opt_text("output");
    if (!output) return std::unexpected(output.error());
    e.output = std::move(*output);
    auto resolution = p.opt_integer("resolution");
    if (!resolution) return std::unexpected(resolution.error());
    e.resolution = *resolution;
    auto orientation = p.opt_text("orientation");
    if (!orientation) return std::unexpected(orientation.error());
    e.orientation = std::move(*orientation);
    auto removed = p.opt_text("removePaper");
    if (!removed) return std::unexpected(removed.error());
    e.remove_paper = std::move(*removed);
    auto paper = opt_paper(p, "paper");
    if (!paper) return std::unexpected(paper.error());
    e.paper = std::move(*paper);
    auto wanted = p.opt_text("defaultPaper");
    if (!wanted) return std::unexpected(wanted.error());
    e.default_paper = std::move(*wanted);
    return e;
}

kit::Answer summary_answer(const PlotterConfig& device) { return kit::Answer::whole(Summary{device}); }

std::expected<kit::Answer, EngineError> list() {
    const auto built = builtins();
    const auto user = user_devices();
    kit::Answer a = kit::Answer::object();
    a.record("devices", DeviceList{built, user});
    return a;
}

std::expected<kit::Answer, EngineError> get(const kit::Params& p) {
    auto name = name_of(p);
    if (!name) return std::unexpected(name.error());
    auto device = find(*name);
    if (!device) return std::unexpected(device.error());
    kit::Answer a = kit::Answer::whole(*device);
    a.set("builtin", is_builtin(device->name));
    return a;
}

std::expected<kit::Answer, EngineError> create(const kit::Params& p) {
    auto name = name_of(p);
    if (!name) return std::unexpected(name.error());
    auto from = p.opt_text("from");
    if (!from) return std::unexpected(from.error());
    auto output = p.opt_text("output");
    if (!output) return std::unexpected(output.error());
    auto made = create_device(std::move(*name), *from, *output, [&] { return edit_of(p); });
    if (!made) return std::unexpected(made.error());
    return summary_answer(*made);
}

std::expected<kit::Answer, EngineError> set(const kit::Params& p) {
    auto name = name_of(p);
    if (!name) return std::unexpected(name.error());
    auto device = set_device(*name, [&] { return edit_of(p); });
    if (!device) return std::unexpected(device.error());
    return kit::Answer::whole(*device);
}

std::expected<kit::Answer, EngineError> remove(const kit::Params& p) {
    auto name = name_of(p);
    if (!name) return std::unexpected(name.error());
    auto gone = remove_device(*name);
    if (!gone) return std::unexpected(gone.error());
    kit::Answer a = kit::Answer::object();
    a.set("deleted", *gone);
    return a;
}

std::expected<kit::Answer, EngineError> load(const kit::Params& p) {
    auto text = p.opt_text("text");
    if (!text) return std::unexpected(text.error());
    if (!*text) return std::unexpected(p.missing("text"));
    auto device = PlotterConfig::from_file_text(**text);
    if (!device) return std::unexpected(fail(device.error().message()));
    if (p.has("name")) {
        // A name that is no plotter name leaves the file's own.
        auto given = p.opt_text("name");
        if (!given) return std::unexpected(given.error());
        if (auto name = device_name(**given)) device->name = std::move(*name);
    }
    if (is_builtin(device->name)) return std::unexpected(fail(msg::built_in_load(device->name)));
    if (device->papers.empty()) return std::unexpected(fail(msg::kFileNoPapers));
    PlotterConfig clean = std::move(*device).sanitized();
    if (auto saved = save_device(clean); !saved) return std::unexpected(saved.error());
    return summary_answer(clean);
}

std::expected<kit::Answer, EngineError> save(const Session& session, const kit::Params& p) {
    auto name = name_of(p);
    if (!name) return std::unexpected(name.error());
    auto device = find(*name);
    if (!device) return std::unexpected(device.error());
    auto text = device->to_file_text();
    if (!text) return std::unexpected(fail(text.error().message()));
    // A `path` of the wrong type is refused: taken as absent it would give the text instead.
    const auto given = p.opt_text("path");
    if (!given) return std::unexpected(given.error());
    const auto& path = *given;
    kit::Answer a = kit::Answer::object();
    a.set("name", *name);
    if (!path) {
        a.set("text", *text);
        return a;
    }
    if (kit::open_drawing_file(session, *path)) {
        return std::unexpected(fail(msg::write_failed(*path, kit::msg::kOpenDrawingFile)));
    }
    // A unique temporary file renamed over the target: the old file survives a failed write.
    if (auto written = brivok_base::write_file_atomic(*path, *text); !written) {
        return std::unexpected(fail(msg::write_failed(*path, written.error().reason)));
    }
    a.set("path", *path);
    return a;
}

std::expected<kit::Answer, EngineError> run_plottermanager(Session& session, const kit::Params& p) {
    auto given = p.opt_text("action");
    if (!given) return std::unexpected(given.error());
    const std::string action = ascii::lower(unicode::trim(given->value_or("list")));
    if (action == "list") return list();
    if (action == "get") return get(p);
    if (action == "new") return create(p);
    if (action == "set") return set(p);
    if (action == "delete") return remove(p);
    if (action == "load") return load(p);
    if (action == "save") return save(session, p);
    return std::unexpected(fail(msg::unknown_action(action)));
}

}  // namespace

const kit::Register manager_commands{
    kit::Command("plottermanager", "Plotter Manager...")
        .menu({"File", "Plotter Manager..."})
        .params(
            "{action?: list (default)|get|new|set|delete|load|save, name?: device, from?: device to copy (new), "
            "output?: pdf|png|svg, description?, resolution?: dpi, orientation?: portrait|landscape, defaultPaper?, "
            "paper?: {name, width, height (mm), margins?: [l,b,r,t] mm} (set: add or replace), removePaper?: name "
            "(set), text? (load), path? (save: native only; without it returns `text`)} (typed: option prompts)")
        .schema(kPlottermanagerParams)
        .machine(&plottermanager_machine)
        .run(&run_plottermanager),
    kit::Command("-plottermanager", "Plotter Manager")
        .params("as PLOTTERMANAGER (typed: option prompts)")
        .schema(kDashPlottermanagerParams)
        .machine(&plottermanager_machine)
        .run(&run_plottermanager),
};

}  // namespace brivok_engine::cmd::plotters
