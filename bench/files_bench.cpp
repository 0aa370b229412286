// Design database files: a design of N objects (nets of segments and tags,
// vertices, frames of lines and polylines, instances with properties) is
// saved as a new version and opened again. The save and the open both go
// through the disk (the save ends with an fsync); the decode benchmark reads
// the same data file from memory to show the codec alone. Slots are never
// given back, so each iteration puts the slot count back by hand.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "tm_mod0.h"

namespace {

STATUS_T st{};
std::string bench_dir;

tm_string_record_t rec(const std::string& s) {
  tm_string_record_t r{};
  tm_copy_string(s.data(), static_cast<INTEGER32>(s.size()), &r);
  return r;
}

INTEGER16 make(INTEGER16 type, void (*ctor)(INTEGER16*, STATUS_T*)) {
  INTEGER16 id = 0, cid = 0;
  tm_object_create(1, type, {0, 0}, &id, &st);
  if (ctor != nullptr) ctor(&cid, &st);
  return id;
}

void done(INTEGER16 id) {
  tm_object_close(1, id, &st);
}

template <typename F>
void leaf(INTEGER16 type, F ctor) {
  INTEGER16 id = 0, cid = 0;
  tm_object_create(1, type, {0, 0}, &id, &st);
  tm_boundsreal_t box;
  ctor(&cid, &box);
  done(id);
}

INTEGER16 highest() {
  return tm_vext.filear[0].start_buf_ptr->U1.object_id_max;
}

// A fresh toolkit whose slot 1 is the (never saved) design of bench_dir,
// filled with about n objects.
void build(int n) {
  tm_vext = tm_defref_var_rec_t{};
  for (auto& e : tm_curfamily) e = 0;
  tm_vext.init_done = true;
  tm_vext.dim_pin = 1000;
  unlink((bench_dir + "/sheet.tm").c_str());
  tm_string_record_t d = rec(bench_dir), t = rec("sheet");
  tm_file_index_t fi;
  tm_file_open(&d, &t, &fi, &st);
  INTEGER16 main = make(tm_type_main, tm_main);
  INTEGER16 page = make(tm_type_page, tm_page);
  const tm_pointreal_t o{0, 0}, opp{4000000, 3000000};
  leaf(tm_type_grid_2d, [&](INTEGER16* id, tm_boundsreal_t* b) {
    tm_grid_real(&o, &opp, 5000, 5000, true, true, id, b, &st);
  });
  done(page);
  INTEGER16 symfam = make(tm_type_symbol_family, tm_symbol_family);
  tm_string_record_t path = rec("/lib/nand2/symbol.tm_4");
  INTEGER16 sym = 0, cid;
  tm_object_create(1, tm_type_symbol, {0, 0}, &sym, &st);
  tm_symbol(&path, &cid, &st);
  done(sym);
  done(symfam);
  tm_string_record_t name = rec("REF"), value = rec("U17"), net_name = rec("NET_A");
  const tm_pointreal_t pts[16] = {{0, 0}, {5000, 0}, {5000, 5000}, {0, 5000}};
  for (int round = 0; highest() < n - 40; ++round) {
    INTEGER16 vf = make(tm_type_vertex_family, tm_vertex_family);
    INTEGER16 v[4];
    for (int k = 0; k < 4; ++k) {
      INTEGER16 id = 0;
      tm_object_create(1, tm_type_vertex_2d, {0, 0}, &id, &st);
      tm_boundsreal_t b;
      tm_vertex_2dreal({5000 * k, 5000 * round}, &cid, &b, &st);
      done(id);
      v[k] = id;
    }
    done(vf);
    INTEGER16 nf = make(tm_type_net_family, tm_net_family);
    INTEGER16 net = make(tm_type_net, tm_net);
    INTEGER16 gr = make(tm_type_graphics, tm_graphics);
    for (int k = 0; k < 3; ++k)
      leaf(tm_type_segment, [&](INTEGER16* id, tm_boundsreal_t* b) {
        tm_segment(0, 1, 1, v[k], v[k + 1], id, b, &st);
      });
    done(gr);
    INTEGER16 pf = make(tm_type_property_family, tm_property_family);
    leaf(tm_type_tag, [&](INTEGER16* id, tm_boundsreal_t*) { tm_tag(&name, &net_name, id, &st); });
    done(pf);
    done(net);
    done(nf);
    for (INTEGER16 k : v) {
      tm_object_vertex_rec_t* vr;
      tm_vertex_info_ptr(1, k, &vr, &st);
      vr->net = net;
    }
    INTEGER16 ff = make(tm_type_frame_family, tm_frame_family);
    INTEGER16 fr = make(tm_type_frame, tm_frame);
    leaf(tm_type_polyline_2d,
         [&](INTEGER16* id, tm_boundsreal_t* b) { tm_polyline_2dreal(0, 2, 4, pts, id, b, &st); });
    leaf(tm_type_line_2d, [&](INTEGER16* id, tm_boundsreal_t* b) {
      tm_line_2dreal(0, 3, 1, &pts[0], &pts[2], id, b, &st);
    });
    leaf(tm_type_property_2d, [&](INTEGER16* id, tm_boundsreal_t* b) {
      tm_property_2dreal(&name, &value, false, true, 0, 5000, 2, {0, 0}, id, b, &st);
    });
    done(fr);
    done(ff);
  }
  done(main);
}

void setup_dir() {
  if (!bench_dir.empty()) return;
  char tmpl[] = "/tmp/bench-files-XXXXXX";
  bench_dir = mkdtemp(tmpl);
}

void BM_Save(benchmark::State& state) {
  setup_dir();
  build(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    tm_file_close(1, true, &st);
    tm_vext.num_file_open = 1;  // the save's slot is taken again next time
  }
  state.counters["objects"] = highest();
  state.SetItemsProcessed(state.iterations() * highest());
}

void BM_Open(benchmark::State& state) {
  setup_dir();
  build(static_cast<int>(state.range(0)));
  tm_file_close(1, true, &st);
  tm_string_record_t d = rec(bench_dir), t = rec("sheet");
  for (auto _ : state) {
    tm_vext.num_file_open = 1;
    tm_file_index_t fi;
    tm_file_open(&d, &t, &fi, &st);
    fclose(tm_vext.filear[fi - 1].file_io_id);
    tm_vext.filear[fi - 1].file_io_id = nullptr;
  }
  state.SetItemsProcessed(state.iterations() * highest());
}

// The codec alone: the data file decoded from memory into a slot.
void BM_Decode(benchmark::State& state) {
  setup_dir();
  build(static_cast<int>(state.range(0)));
  tm_file_close(1, true, &st);
  const std::string path = bench_dir + "/sheet.tm_1";
  FILE* f = fopen(path.c_str(), "rb");
  std::string bytes;
  char buf[65536];
  for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
  fclose(f);
  for (auto _ : state) {
    FILE* m = fmemopen(bytes.data(), bytes.size(), "rb");
    void* h = nullptr;
    readrectype(m, &h, tm_rec_header);
    const INTEGER16 n = static_cast<tm_file_gene_rec_t*>(h)->U1.object_id_max;
    for (INTEGER16 k = 1; k <= n; ++k) {
      tm_object_gene_rec_t* r;
      readOneObject(m, &r);
      benchmark::DoNotOptimize(r);
    }
    fclose(m);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

}  // namespace

BENCHMARK(BM_Save)->Arg(7500)->Arg(15000)->Arg(30000)->Iterations(20)->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_Open)->Arg(7500)->Arg(15000)->Arg(30000)->Iterations(20)->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_Decode)->Arg(30000)->Iterations(20)->Unit(benchmark::kMillisecond);
