// The typed plotter manager: one option (list, new, delete, add a paper), then what it needs, one
// prompt at a time. It acts only through the functions the run calls, so both faces follow one
// set of rules; a refused answer leaves the prompt where it is.
#include <variant>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/layouts.hpp"
#include "engine/cmd/plotters/msg.hpp"
#include "engine/cmd/plotters/plotters.hpp"
#include "engine/interactive.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::plotters {

namespace ascii = brivok_base::ascii;
namespace unicode = brivok_base::unicode;

namespace {


struct Options {};
struct NewName {};
struct NewOutput {
    std::string name;
};
struct DeleteName {};
struct PaperDevice {};
struct PaperName {
    std::string device;
};
struct PaperSize {
    std::string device;
    std::string paper;
};
using Stage = std::variant<Options, NewName, NewOutput, DeleteName, PaperDevice, PaperName, PaperSize>;

// The trimmed text of a typed or keyword answer; none for Enter, points, picks and selections.
std::optional<std::string> text_of(const Input& in) {
    if (!in.is(Input::Kind::Text) && !in.is(Input::Kind::Keyword)) return std::nullopt;
    return std::string(unicode::trim(in.str()));
}

EngineError plain(std::string text) { return kit::message(text); }

std::string output_caps(const PlotterConfig& device) { return ascii::upper(output_word(device.output)); }

class PlotterManagerM final : public Interactive {
public:
    std::string name() const override { return "PLOTTERMANAGER"; }

    Prompt prompt(const Session&) const override {
        const Accept text{.text = true, .enter = true};
        Prompt p = std::visit(
            [&](const auto& st) {
                using T = std::decay_t<decltype(st)>;
                if constexpr (std::is_same_v<T, Options>) {
                    return Prompt("Enter a plotter option", Accept{.enter = true})
                        .kw({"?", "New", "Delete", "Paper"})
                        .with_default("?");
                } else if constexpr (std::is_same_v<T, NewName>) {
                    return Prompt("Enter a name for the new plotter", text);
                } else if constexpr (std::is_same_v<T, NewOutput>) {
                    return Prompt("Enter the output", Accept{.enter = true}).kw({"Pdf", "PNg", "Svg"}).with_default("Pdf");
                } else if constexpr (std::is_same_v<T, DeleteName>) {
                    return Prompt("Enter the plotter to delete", text);
                } else if constexpr (std::is_same_v<T, PaperDevice>) {
                    return Prompt("Enter the plotter to add a paper size to", text);
                } else if constexpr (std::is_same_v<T, PaperName>) {
                    return Prompt("Enter the paper name", text);
                } else {
                    return Prompt("Enter the paper width,height in mm", text);
                }
            },
            stage_);
        p.style = PromptStyle::OrColon;
        return p;
    }

    StepResult input(Session& session, const Input& in) override {
        if (in.is(Input::Kind::Escape)) return Step::Cancel;
        const std::optional<std::string> text = text_of(in);
        return std::visit([&](auto& st) { return step(session, st, in, text); }, stage_);
    }

private:
    StepResult step(Session& session, Options&, const Input& in, const std::optional<std::string>&) {
        if (in.is(Input::Kind::Enter) || in.is_keyword("?")) {
            auto line = [&](const PlotterConfig& d, std::string_view kind) {
                session.echo(msg::device_line(d.name, kind, output_caps(d), d.papers.size()));
            };
            for (const auto& d : builtins()) line(d, "built-in");
            for (const auto& d : user_devices()) line(d, "user");
            return Step::Done;
        }
        if (in.is_keyword("New")) {
            stage_ = NewName{};
        } else if (in.is_keyword("Delete")) {
            stage_ = DeleteName{};
        } else if (in.is_keyword("Paper")) {
            stage_ = PaperDevice{};
        } else {
            return std::unexpected(plain(std::string(msg::kInvalidOption)));
        }
        return Step::Continue;
    }

    StepResult step(Session&, NewName&, const Input&, const std::optional<std::string>& text) {
        if (!text || text->empty()) return std::unexpected(plain(std::string(msg::kRequiresName)));
        if (find_device(*text)) return std::unexpected(plain(msg::typed_exists(*text)));
        stage_ = NewOutput{*text};
        return Step::Continue;
    }

    StepResult step(Session& session, NewOutput& st, const Input&, const std::optional<std::string>& text) {
        const std::string output = text && !text->empty() ? *text : "pdf";
        auto name = device_name(st.name);
        if (!name) return std::unexpected(kit::layouts::retry(name.error()));
        auto made = create_device(std::move(*name), std::nullopt, output,
                                  [&] { return std::expected<DeviceEdit, EngineError>(DeviceEdit{.output = output}); });
        if (!made) return std::unexpected(kit::layouts::retry(made.error()));
        session.echo(msg::created(st.name));
        return Step::Done;
    }

    StepResult step(Session& session, DeleteName&, const Input&, const std::optional<std::string>& text) {
        if (!text || text->empty()) return std::unexpected(plain(std::string(msg::kRequiresName)));
        auto name = device_name(*text);
        if (!name) return std::unexpected(kit::layouts::retry(name.error()));
        auto gone = remove_device(*name);
        if (!gone) return std::unexpected(kit::layouts::retry(gone.error()));
        session.echo(msg::deleted(*gone));
        return Step::Done;
    }

    StepResult step(Session&, PaperDevice&, const Input&, const std::optional<std::string>& text) {
        if (!text || text->empty()) return std::unexpected(plain(std::string(msg::kRequiresName)));
        auto device = find_device(*text);
        if (!device) return std::unexpected(plain(msg::not_found(*text)));
        if (is_builtin(device->name))
            return std::unexpected(plain(msg::typed_built_in(device->name)));
        stage_ = PaperName{device->name};
        return Step::Continue;
    }

    StepResult step(Session&, PaperName& st, const Input&, const std::optional<std::string>& text) {
        if (!text || text->empty()) return std::unexpected(plain(std::string(msg::kRequiresName)));
        stage_ = PaperSize{st.device, *text};
        return Step::Continue;
    }

    StepResult step(Session& session, PaperSize& st, const Input&, const std::optional<std::string>& text) {
        if (!text || text->empty()) return std::unexpected(plain(std::string(msg::kRequiresName)));
        std::vector<double> sides;
        std::string_view rest = *text;
        for (;;) {
            const auto comma = rest.find(',');
            auto side = units::parse_distance(unicode::trim(rest.substr(0, comma)));
            if (!side) return std::unexpected(plain(std::string(msg::kEnterSizes)));
            sides.push_back(*side);
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
        if (sides.size() != 2) return std::unexpected(plain(std::string(msg::kEnterSizes)));
        auto name = device_name(st.device);
        if (!name) return std::unexpected(kit::layouts::retry(name.error()));
        DeviceEdit edit;
        edit.paper = PaperAsk{.name = std::string(unicode::trim(st.paper)), .width = sides[0], .height = sides[1]};
        auto added = set_device(*name, [&] { return std::expected<DeviceEdit, EngineError>(edit); });
        if (!added) return std::unexpected(kit::layouts::retry(added.error()));
        session.echo(msg::paper_added(st.paper, st.device));
        return Step::Done;
    }

    Stage stage_ = Options{};
};

}  // namespace

std::expected<std::unique_ptr<Interactive>, EngineError> plottermanager_machine(Session&) {
    return std::make_unique<PlotterManagerM>();
}

}  // namespace brivok_engine::cmd::plotters
