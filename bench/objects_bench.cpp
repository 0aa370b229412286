// The design database in memory: a sheet-like tree of N objects (frames,
// instances with their property and pin families, nets of segments and
// properties, vertices), with the bucket lists kept, is built; then every
// object is selected, every second one deleted, and the deletion undone and
// redone.
#include <benchmark/benchmark.h>

#include "tm_mod0.h"

namespace {

// Drives the object library through one global file, file 1, with every call reporting into the
// shared status st, which nothing here reads. Objects nest by call order: make creates one and
// leaves it open, whatever is made before the matching done lies inside it, and a closed family is
// reopened by id to receive more. The build benchmark times fresh, the start of the undo log and
// build_sheet together. The other benchmark builds once, then repeats the select, delete, undo and
// redo round on that same tree.
STATUS_T st{};

// Assigning a new record wipes all of tm_vext, so the settings below must follow it; tm_curfamily
// is a separate global and is cleared by hand.
void fresh() {
  tm_vext = tm_defref_var_rec_t{};
  for (auto& e : tm_curfamily) e = 0;
  tm_vext.init_done = true;
  tm_vext.dim_pin = 1000;
  tm_vext.num_file_open = 1;
  tm_string_record_t path{};
  tm_copy_const("/tmp/bench/sheet.tm_1", &path);
  tm_file_create_new(&path, 1, &st);
  tm_vext.cur_file = 1;
  tm_vext.vertex_list_to_do = true;  // the sheet editor keeps the bucket lists
  tm_empty_vertex_segment_list();
}

// Leaves the object open. A null ctor is for types whose constructor needs more arguments; the
// caller then calls it before done. The id the constructor hands back is dropped in favour of the
// one from tm_object_create.
INTEGER16 make(INTEGER16 type, tm_pointreal_t origin, void (*ctor)(INTEGER16*, STATUS_T*)) {
  INTEGER16 id = 0, cid = 0;
  tm_object_create(1, type, origin, &id, &st);
  if (ctor != nullptr) ctor(&cid, &st);
  return id;
}

void done(INTEGER16 id) {
  tm_object_close(1, id, &st);
}

// Shared output for the constructors that return bounds; its contents are not read here.
tm_boundsreal_t box;

INTEGER16 vertex(tm_pointreal_t at) {
  INTEGER16 id = make(tm_type_vertex_2d, {0, 0}, nullptr), cid;
  tm_vertex_2dreal(at, &cid, &box, &st);
  done(id);
  return id;
}

void segment(INTEGER16 v1, INTEGER16 v2) {
  INTEGER16 id = make(tm_type_segment, {0, 0}, nullptr), cid;
  tm_segment(0, 3, 1, v1, v2, &cid, &box, &st);
  done(id);
}

void property(const char* name, const char* value, tm_pointreal_t at) {
  tm_string_record_t n{}, v{};
  tm_copy_const(name, &n);
  tm_copy_const(value, &v);
  INTEGER16 id = make(tm_type_property_2d, {0, 0}, nullptr), cid;
  tm_property_2dreal(&n, &v, false, true, 0, 1250, 5, at, &cid, &box, &st);
  done(id);
}

void rectangle(tm_pointreal_t a, tm_pointreal_t b) {
  INTEGER16 id = make(tm_type_rectangle_2d, {0, 0}, nullptr), cid;
  tm_rectangle_2dreal(0, 7, &a, &b, false, 0, &cid, &box, &st);
  done(id);
}

// Index 0 belongs to file id 1. The highest id serves as the object count.
INTEGER16 highest() {
  return tm_vext.filear[0].start_buf_ptr->U1.object_id_max;
}

// Builds the tree until it holds about `n` objects.
void build_sheet(int n) {
  INTEGER16 main = make(tm_type_main, {0, 0}, tm_main);
  INTEGER16 page = make(tm_type_page, {0, 0}, tm_page);
  INTEGER16 grid = make(tm_type_grid_2d, {0, 0}, nullptr), gid;
  const tm_pointreal_t corner{0, 0}, far{2000000, 1500000};
  tm_grid_real(&corner, &far, 10000, 5000, true, true, &gid, &box, &st);
  done(grid);
  done(page);
  INTEGER16 symfam = make(tm_type_symbol_family, {0, 0}, tm_symbol_family);
  tm_string_record_t path{};
  tm_copy_const("/lib/nand2/symbol.tm_4", &path);
  // The symbol's id is kept after it is closed, because each instance below refers to it.
  INTEGER16 sym = 0, cid;
  tm_object_create(1, tm_type_symbol, {0, 0}, &sym, &st);
  tm_symbol(&path, &cid, &st);
  done(sym);
  done(symfam);
  // The four families are closed empty here and reopened by id in each pass of the loop.
  INTEGER16 frames = make(tm_type_frame_family, {0, 0}, tm_frame_family);
  done(frames);
  INTEGER16 insts = make(tm_type_instance_family, {0, 0}, tm_instance_family);
  done(insts);
  INTEGER16 nets = make(tm_type_net_family, {0, 0}, tm_net_family);
  done(nets);
  INTEGER16 verts = make(tm_type_vertex_family, {0, 0}, tm_vertex_family);
  done(verts);
  done(main);

  INTEGER16 type;
  INTEGER16 v[3] = {0, 0, 0};
  // A pass makes 18 objects, or 23 when it adds a frame, so the margin of 24 keeps the total
  // within n: a last pass starting at n - 25 ends at n - 2 at most.
  for (int k = 0; highest() < n - 24; ++k) {
    // Rows of 100 sections, 5000 apart: k = 250 gives x = 250000, y = 10000.
    const INTEGER32 x = (k % 100) * 5000, y = (k / 100) * 5000;
    if (k % 50 == 0) {
      tm_object_open(1, frames, &type, &st);
      INTEGER16 frame = make(tm_type_frame, {x, y}, tm_frame);
      INTEGER16 g = make(tm_type_graphics, {0, 0}, tm_graphics);
      rectangle({0, 0}, {40000, 30000});
      done(g);
      INTEGER16 pf = make(tm_type_property_family, {0, 0}, tm_property_family);
      property("TITLE", "adder", {1000, 1000});
      done(pf);
      done(frame);
      done(frames);
    }
    tm_object_open(1, insts, &type, &st);
    INTEGER16 inst = 0;
    tm_object_create(1, tm_type_instance, {x, y}, &inst, &st);
    // Runs through eight combinations: k = 5 passes 1 and true.
    tm_instance(sym, static_cast<INTEGER16>(k & 3), (k & 4) != 0, &cid, &st);
    INTEGER16 bpf = make(tm_type_bodpropfam, {0, 0}, tm_bodpropfam);
    property("INST", "U1", {0, 0});
    property("MODEL", "nand2", {0, 2000});
    done(bpf);
    INTEGER16 pins = make(tm_type_pin_family, {0, 0}, tm_pin_family);
    for (int p = 0; p < 3; ++p) {
      INTEGER16 ppf = make(tm_type_pinpropfam, {-5000, p * 5000}, tm_pinpropfam);
      done(ppf);
    }
    done(pins);
    done(inst);
    done(insts);

    // Vertices come before the net because the segments take their ids. Neighbouring sections
    // share positions: the second vertex of k = 0 lies where the first of k = 1 does.
    tm_object_open(1, verts, &type, &st);
    for (int i = 0; i < 3; ++i) v[i] = vertex({x + i * 5000, y});
    done(verts);

    tm_object_open(1, nets, &type, &st);
    INTEGER16 net = make(tm_type_net, {0, 0}, tm_net);
    INTEGER16 g = make(tm_type_graphics, {0, 0}, tm_graphics);
    segment(v[0], v[1]);
    segment(v[1], v[2]);
    segment(v[2], v[0]);
    done(g);
    INTEGER16 pf = make(tm_type_property_family, {0, 0}, tm_property_family);
    property("NAME", "n1", {x, y});
    done(pf);
    done(net);
    done(nets);
  }
}

void select_delete_undo_redo() {
  const INTEGER16 n = highest();
  tm_undo_define_new_step();
  for (INTEGER16 id = 1; id <= n; ++id) tm_set_object_selected(1, id, true, &st);
  // A second step keeps the deletions apart from the selection, so undoing one step takes back
  // only the deletions.
  tm_undo_define_new_step();
  for (INTEGER16 id = 2; id <= n; id = static_cast<INTEGER16>(id + 2))
    tm_set_object_deleted(1, id, true, &st);
  bool ok;
  tm_undo_restore_one_step(&ok);
  tm_redo_restore_one_step(&ok);
}

void BM_SheetBuild(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    fresh();
    tm_undo_init(1);
    build_sheet(n);
    benchmark::DoNotOptimize(highest());
  }
  state.counters["objects"] = highest();
}

// Select all, delete half, undo, redo on a tree built once; the log's
// elements are recycled by each new start of the log.
void BM_SelectDeleteUndoRedo(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  fresh();
  build_sheet(n);
  for (auto _ : state) {
    state.PauseTiming();
    // The redo leaves objects selected and half of them deleted, so the status is cleared
    // directly, untimed, to give each round the same start.
    for (INTEGER16 id = 1; id <= highest(); ++id) {
      tm_object_gene_rec_t* g;
      tm_object_id_ptr(1, id, &g, &st);
      g->status = 0;
    }
    state.ResumeTiming();
    tm_undo_init(1);
    select_delete_undo_redo();
  }
  state.counters["objects"] = highest();
}

// Records are never given back, so the iteration counts of the build are
// fixed to keep the memory of a run small.
BENCHMARK(BM_SheetBuild)->Arg(3000)->Iterations(200)->Unit(benchmark::kMillisecond);
// Ids are INTEGER16, so 30000 is near the limit of 32767.
BENCHMARK(BM_SheetBuild)->Arg(30000)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectDeleteUndoRedo)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace
