#include "engine/hooks.hpp"

#include <atomic>

namespace brivok_engine::hooks {

namespace {

// One set-once slot: the first non-null installation wins; readers take no lock.
template <class Fn>
struct Slot {
    std::atomic<Fn> fn{nullptr};
    void set(Fn f) {
        Fn expected = nullptr;
        fn.compare_exchange_strong(expected, f, std::memory_order_acq_rel);
    }
    Fn get() const { return fn.load(std::memory_order_acquire); }
};

Slot<GroupsFn> g_groups;
Slot<ConstraintsFn> g_constraints;
Slot<AssocFn> g_assoc;
Slot<ArrayEditFn> g_array_edit;
Slot<AfterOpenFn> g_after_open;
Slot<LoadXrefsFn> g_load_xrefs;
Slot<RebaseFn> g_rebase;
Slot<XrefRenamedFn> g_xref_renamed;
Slot<BindDependentsFn> g_bind_dependents;
Slot<ExpandFn> g_expand;
Slot<LiveTilesFn> g_live_tiles;

}  // namespace

void set_groups(GroupsFn fn) { g_groups.set(fn); }
void set_constraints(ConstraintsFn fn) { g_constraints.set(fn); }
void set_assoc(AssocFn fn) { g_assoc.set(fn); }
void set_array_edit(ArrayEditFn fn) { g_array_edit.set(fn); }
void set_after_open(AfterOpenFn fn) { g_after_open.set(fn); }
void set_load_xrefs(LoadXrefsFn fn) { g_load_xrefs.set(fn); }
void set_rebase(RebaseFn fn) { g_rebase.set(fn); }
void set_xref_renamed(XrefRenamedFn fn) { g_xref_renamed.set(fn); }
void set_bind_dependents(BindDependentsFn fn) { g_bind_dependents.set(fn); }
void set_expand(ExpandFn fn) { g_expand.set(fn); }
void set_live_tiles(LiveTilesFn fn) { g_live_tiles.set(fn); }

GroupsFn groups() { return g_groups.get(); }
ConstraintsFn constraints() { return g_constraints.get(); }
AssocFn assoc() { return g_assoc.get(); }
ArrayEditFn array_edit() { return g_array_edit.get(); }
AfterOpenFn after_open() { return g_after_open.get(); }
LoadXrefsFn load_xrefs() { return g_load_xrefs.get(); }
RebaseFn rebase() { return g_rebase.get(); }
XrefRenamedFn xref_renamed() { return g_xref_renamed.get(); }
BindDependentsFn bind_dependents() { return g_bind_dependents.get(); }
ExpandFn expand() { return g_expand.get(); }
LiveTilesFn live_tiles() { return g_live_tiles.get(); }

}  // namespace brivok_engine::hooks
