// QSAVE and SAVEAS: the choice between the write hook and the save-as writer, the atomic
// replacement of the target, what a save changes in the document, and the report of objects a
// DWG file can't hold (which document.bytes shares).
#include <atomic>
#include <charconv>
#include <limits>
#include <memory>
#include <optional>
#include <thread>

#include "base/file.hpp"
#include "base/parallel.hpp"
#include "doc/cow.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "base/json_sink.hpp"
#include "engine/cmd/file/file.hpp"
#include "engine/cmd/file/msg.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/drawing_source.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/finite.hpp"
#include "engine/hooks.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::file {

namespace {

constexpr std::string_view kUnnamed = "(no type name)";

// The release a drawing's ACADVER stands for: an exact code itself, another AC number the
// nearest lower release (AC1015 at or below 1017, AC1032 at or above 1032); none otherwise.
std::optional<Release> release_near(std::string_view acadver) {
    if (auto exact = release_for_acadver(acadver)) return exact;
    if (!acadver.starts_with("AC") || acadver.size() < 3) return std::nullopt;
    unsigned long n = 0;
    auto digits = acadver.substr(2);
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (n >= 1032) return Release::AC1032;
    if (n >= 1027) return Release::AC1027;
    if (n >= 1024) return Release::AC1024;
    if (n >= 1021) return Release::AC1021;
    if (n >= 1018) return Release::AC1018;
    return Release::AC1015;
}

// The DWG writer keeps every entity of a type the model does not know, as a record of its type
// or as a proxy holding its groups; only one without a type name can't be written. A large
// store's chunks are looked at side by side: the entities sit apart in memory, and the count
// comes after the file is written, with every other core idle.
void count_unknown(NotSaved& out, const brivok_doc::store::EntityStore& store) {
    const auto chunks = store.chunk_slices();
    std::atomic<std::uint64_t> found{0};
    brivok_base::parallel_runs(chunks.size(), 64, [&](std::size_t from, std::size_t to) {
        std::uint64_t here = 0;
        for (std::size_t c = from; c < to; ++c) {
            for (const auto& e : chunks[c]->entities) {
                const auto* u = e->kind.get_if<brivok_doc::entity::EntityKind::Type::Unknown>();
                if (u != nullptr && u->dxf_type.find_first_not_of(" \t") == std::string::npos) ++here;
            }
        }
        found.fetch_add(here, std::memory_order_relaxed);
    });
    if (const std::uint64_t more = found.load(); more > 0) {
        auto& n = out[std::string(kUnnamed)];
        n = more > std::numeric_limits<std::uint64_t>::max() - n ? std::numeric_limits<std::uint64_t>::max() : n + more;
    }
}

// The active document's drawing as a file is to hold it.
std::expected<DrawingPtr, EngineError> to_write(const Session& session) {
    auto s = session.state();
    if (!s) return std::unexpected(s.error());
    return (*s)->written();
}

}  // namespace

NotSaved not_saved(const brivok_doc::Drawing& drawing) {
    NotSaved out;
    count_unknown(out, drawing.model);
    for (const auto& l : drawing.layouts) count_unknown(out, l.entities);
    for (const auto& [name, block] : drawing.blocks) count_unknown(out, block->entities);
    return out;
}

struct NotSavedAside::Running {
    std::optional<NotSaved> found;  // none where the count failed
    std::jthread thread;            // last: joined before `found` goes
};

NotSavedAside::NotSavedAside(const brivok_doc::Drawing& drawing) noexcept : drawing_(drawing) {}

NotSavedAside::~NotSavedAside() = default;

std::optional<std::string> CountedPieces::next() {
    std::optional<std::string> piece = from_.next();
    if (piece) {
        bytes_ += piece->size();
    } else if (count_when_made_ != nullptr) {
        count_when_made_->start();
    }
    return piece;
}

void NotSavedAside::start() noexcept {
    if (running_) return;
    try {
        auto running = std::make_unique<Running>();
        running->thread = std::jthread([this, at = running.get()] {
            try {
                at->found = not_saved(drawing_);
            } catch (...) {
            }
        });
        running_ = std::move(running);
    } catch (const std::exception&) {
    }
}

NotSaved NotSavedAside::take() {
    if (running_) {
        running_->thread.join();
        std::optional<NotSaved> found = std::move(running_->found);
        running_.reset();
        if (found) return std::move(*found);
    }
    return not_saved(drawing_);
}

namespace {

// The counts of the types not saved, as an answer's object {type: count}.
struct NotSavedCounts {
    const NotSaved* types;
};

void serialize(brivok_base::json::Sink& sink, const NotSavedCounts& c) {
    sink.begin_object();
    for (const auto& [name, count] : *c.types) sink.member_uint(name, count);
    sink.end_object();
}

}  // namespace

void report_not_saved(Session& session, kit::Answer& result, const NotSaved& types) {
    auto text = not_saved_message(types);
    if (!text) return;
    session.echo(*text);
    result.record("notSaved", NotSavedCounts{&types});
}

void report_texts_cut(Session& session, kit::Answer& result) {
    auto d = session.doc();
    if (!d) return;
    const std::size_t cut = finite::texts_over_dwg_limit(**d);
    if (cut == 0) return;
    session.echo(msg::texts_cut(cut, finite::kMostTextUnits));
    result.set("textsCut", cut);
}

std::expected<Bytes, EngineError> write_bytes(Session& session, std::string_view id, std::string_view path,
                                              const SaveAs& options) {
    const IoHooks* hooks = io();
    if (hooks == nullptr) return std::unexpected(bad(id, msg::kNoFileFormats));
    if (options.binary && !is_dxf(path)) return std::unexpected(bad(id, msg::kBinaryDxfOnly));
    std::expected<Bytes, std::string> bytes;
    if (!options.binary && !options.version) {
        if (hooks->write == nullptr) return std::unexpected(bad(id, msg::kNoFileFormats));
        auto d = to_write(session);
        if (!d) return std::unexpected(d.error());
        bytes = hooks->write(**d, path);
    } else {
        WriteAsFn writer = write_as();
        if (writer == nullptr) return std::unexpected(bad(id, msg::kNoSaveAs));
        auto d = to_write(session);
        if (!d) return std::unexpected(d.error());
        bytes = writer(**d, path, options);
    }
    if (!bytes) return std::unexpected(bad(id, bytes.error()));
    return std::move(*bytes);
}

namespace {

// The file written as its pieces are made, where the front end makes them (a drawing file);
// none where it does not, and `write_bytes` serves. The refusals are those of `write_bytes`.
// `not_saved_into`, where given, gets the types the file can't hold, counted beside the last
// writes and the flush.
std::optional<std::expected<std::uint64_t, EngineError>> write_as_made(Session& session, std::string_view id,
                                                                       std::string_view path, const SaveAs& options,
                                                                       NotSaved* not_saved_into) {
    const IoHooks* hooks = io();
    if (hooks == nullptr || hooks->write_pieces == nullptr || !is_drawing_file(path)) return std::nullopt;
    if (options.binary && !is_dxf(path)) return std::unexpected(bad(id, msg::kBinaryDxfOnly));
    if (!options.binary && !options.version) {
        if (hooks->write == nullptr) return std::unexpected(bad(id, msg::kNoFileFormats));
    } else if (write_as() == nullptr) {
        return std::unexpected(bad(id, msg::kNoSaveAs));
    }
    auto d = to_write(session);
    if (!d) return std::unexpected(d.error());
    // What the opening measured of model space, while the drawing is still the one it measured
    // (the drawing written differs from it at most in its tiles' views).
    std::optional<brivok_geom::Bounds2> but_dimensions;
    if (auto s = session.state()) but_dimensions = (*s)->model_extents_but_dimensions_memo();
    auto source = hooks->write_pieces(**d, path, options, but_dimensions);
    if (!source) return std::unexpected(bad(id, source.error()));
    NotSavedAside not_saved(**d);
    CountedPieces counted(**source, not_saved_into != nullptr ? &not_saved : nullptr);
    const std::string target(path);
    if (auto w = brivok_base::write_file_atomic(target, counted); !w) {
        return std::unexpected(bad("save", brivok_engine::msg::path_error(target, w.error().reason)));
    }
    if (not_saved_into != nullptr) *not_saved_into = not_saved.take();
    return counted.bytes();
}

}  // namespace

namespace {

std::expected<std::uint64_t, EngineError> save_as_is(Session& session, std::string_view id, std::string_view path,
                                                     const SaveAs& options, NotSaved* not_saved_into) {
    const std::string target(path);
    std::uint64_t size = 0;
    if (not_saved_into != nullptr && !drops_unknown(path)) not_saved_into = nullptr;
    if (auto made = write_as_made(session, id, path, options, not_saved_into)) {
        if (!*made) return std::unexpected(made->error());
        size = **made;
    } else {
        if (not_saved_into != nullptr) {
            if (auto d = session.doc()) *not_saved_into = not_saved(**d);
        }
        auto bytes = write_bytes(session, id, path, options);
        if (!bytes) return std::unexpected(bytes.error());
        if (auto s = session.state(); !s) return std::unexpected(s.error());
        if (auto w = brivok_base::write_file_atomic(target, *bytes); !w) {
            return std::unexpected(bad("save", brivok_engine::msg::path_error(target, w.error().reason)));
        }
        size = bytes->size();
    }
    auto s = session.state();
    if (!s) return std::unexpected(s.error());
    if (is_drawing_file(path)) {
        DocState& doc = **s;
        doc.saved = doc.current;
        doc.path = target;
        doc.name = file_name(target);
        doc.end_undo_group();
        doc.binary_dxf = options.binary;
        if (options.version) {
            const std::string_view code = release_code(*options.version);
            const auto* acadver = doc.current->header.get("ACADVER");
            const bool same = acadver != nullptr && acadver->if_text() != nullptr && *acadver->if_text() == code;
            if (!same) {
                brivok_doc::cow::make_mut(doc.current)->header.set_str("ACADVER", code);
                doc.saved = doc.current;
                // Every state of the document takes the release: a step undone or redone would
                // bring back the old one, and the next save would write the file in it.
                doc.rewrite_steps([code](const brivok_doc::Drawing& d) -> DrawingPtr {
                    const auto* v = d.header.get("ACADVER");
                    if (v != nullptr && v->if_text() != nullptr && *v->if_text() == code) return nullptr;
                    auto moved = std::make_shared<brivok_doc::Drawing>(d);
                    moved->header.set_str("ACADVER", code);
                    return moved;
                });
            }
        }
    }
    return size;
}

}  // namespace

std::expected<std::uint64_t, EngineError> save_as(Session& session, std::string_view id, std::string_view path,
                                                  const SaveAs& options, NotSaved* not_saved_into) {
    // A drawing file written to another folder takes its relative xref paths along, rewritten
    // to name the same files from there; a failed write puts the drawing back as it was.
    // The steps undo and redo bring back take the same paths, or they would name the files from
    // the old folder.
    DrawingPtr before;
    std::optional<std::string> was;
    const auto rebase = is_drawing_file(path) ? hooks::rebase() : nullptr;
    if (auto s = session.state(); s && rebase != nullptr) {
        DocState& doc = **s;
        was = doc.path;
        if (auto moved = rebase(*doc.current, was, path)) {
            before = doc.current;
            doc.current = std::move(moved);
        }
    }
    if (kit::other_drawing_file(session, std::string(path))) {
        return std::unexpected(bad(id, brivok_engine::msg::path_error(path, kit::msg::kOpenDrawingFile)));
    }
    auto n = save_as_is(session, id, path, options, not_saved_into);
    auto s = session.state();
    if (!s || rebase == nullptr) return n;
    if (!n) {
        if (before) (*s)->current = std::move(before);
        return n;
    }
    (*s)->rewrite_steps([&](const brivok_doc::Drawing& d) { return rebase(d, was, path); });
    return n;
}

namespace {

// Every refusal of `path` is "`path` is required": a path of the wrong type is refused, never
// taken for the drawing's own file.
constexpr kit::Param kQsaveParams[] = {kit::text("path").bare_refusal()};
constexpr kit::Param kSaveasParams[] = {
    kit::text("path").required().bare_refusal(),
    kit::value(kVersionKey),
    kit::boolean(kBinaryKey).must_be("true or false"),
};

// `not_saved_into` as `save_as` takes it.
using SaveRun = std::expected<kit::Answer, EngineError> (*)(Session& session, const kit::Params& p,
                                                            NotSaved* not_saved_into);

std::expected<kit::Answer, EngineError> save_to_own_file(Session& session, const kit::Params& p,
                                                         NotSaved* not_saved_into) {
    std::string target;
    auto given = p.opt_text("path");
    if (!given) return std::unexpected(given.error());
    if (*given) {
        target = **given;
    } else {
        auto s = session.state();
        if (!s) return std::unexpected(s.error());
        if (!(*s)->path) return std::unexpected(p.bad(msg::kNoFileName));
        target = *(*s)->path;
    }
    SaveAs options;
    if (auto s = session.state()) options.binary = (*s)->binary_dxf && is_dxf(target);
    auto n = save_as(session, "save", target, options, not_saved_into);
    if (!n) return std::unexpected(n.error());
    return saved(target, *n);
}

std::expected<kit::Answer, EngineError> save_to_path(Session& session, const kit::Params& p,
                                                     NotSaved* not_saved_into) {
    auto path = p.text("path");
    if (!path) return std::unexpected(path.error());
    auto options = save_options(p);
    if (!options) return std::unexpected(options.error());
    auto n = save_as(session, "saveas", *path, *options, not_saved_into);
    if (!n) return std::unexpected(n.error());
    kit::Answer result = saved(*path, *n);
    if (is_drawing_file(*path)) {
        Release release = Release::AC1032;
        if (options->version) {
            // A release named is the release written, 2000 included.
            release = *options->version;
        } else if (auto d = session.doc()) {
            release = release_near((*d)->header.str("ACADVER", "")).value_or(Release::AC1032);
            // A 2000 drawing saved to DWG without a release named is raised to 2004.
            if (!is_dxf(*path) && release == Release::AC1015) release = Release::AC1018;
        }
        result.set("binary", options->binary).set("version", release_year(release));
    }
    return result;
}

std::expected<kit::Answer, EngineError> save_reporting(Session& session, const kit::Params& p, SaveRun core) {
    NotSaved types;
    auto result = core(session, p, &types);
    if (!result) return result;
    // Judged by the file actually written: a plain save goes to the document's own path, which
    // may be a DWG file too.
    std::optional<std::string> target;
    if (auto given = p.opt_text("path"); given && *given) target = **given;
    if (!target) {
        if (auto s = session.state()) target = (*s)->path;
    }
    if (target && drops_unknown(*target)) {
        report_not_saved(session, *result, types);
        report_texts_cut(session, *result);
    }
    return result;
}

std::expected<kit::Answer, EngineError> run_qsave(Session& session, const kit::Params& p) {
    return save_reporting(session, p, &save_to_own_file);
}

std::expected<kit::Answer, EngineError> run_saveas(Session& session, const kit::Params& p) {
    return save_reporting(session, p, &save_to_path);
}

}  // namespace

const kit::Register save_commands{
    kit::Command("qsave", "Save")
        .shortcut("Cmd+S")
        .menu({"File", "Save"})
        .aliases({"save"})
        .params("{path?}")
        .schema(kQsaveParams)
        .enabled(&has_doc)
        .run(&run_qsave),
    kit::Command("saveas", "Save As...")
        .shortcut("Cmd+Shift+S")
        .menu({"File", "Save As..."})
        .params("{path, version?: 2000|2004|2007|2010|2013|2018, binary?: bool}")
        .schema(kSaveasParams)
        .enabled(&has_doc)
        .run(&run_saveas),
};

}  // namespace brivok_engine::cmd::file
