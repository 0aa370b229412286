// Sheets with instances for the check and export tests, built with the
// design builder and saved as version 1 of a sheet directory, and the
// symbol directories (link files) their symbols name.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "testsupport.h"
#include "tm_design_builder.h"
#include "tm_geometry.h"
#include "tm_mod0.h"

namespace kvfix {

using namespace tmdesign;

// A property as the builder places it. By default it is fixed and sits at the holder's origin, so
// {"MODEL", "res"} is enough for most rows.
struct Prop {
  Prop(std::string n, std::string v, bool f = true, tm_pointreal_t a = {0, 0})
      : name(std::move(n)), value(std::move(v)), fixed(f), at(a) {}
  std::string name, value;
  bool fixed;
  tm_pointreal_t at;
};

// One library symbol as the sheet holds it. pins sets how many pin objects are made; pin_props is
// matched to it by index and may be shorter, in which case the remaining pins get no properties.
struct SymbolDef {
  std::string path;  // the data-file path the symbol names
  std::vector<Prop> body;
  std::vector<tm_pointreal_t> pins;          // relative to the origin
  std::vector<std::vector<Prop>> pin_props;  // per pin (symbol side)
};

// One placed instance. It takes its pin count and pin positions from the symbol it indexes, so
// pin_props entries beyond that count are ignored.
struct InstDef {
  InstDef(int s, tm_pointreal_t a, int r = 0, bool f = false, std::vector<Prop> b = {},
          std::vector<std::vector<Prop>> pp = {})
      : symbol(s), at(a), rotate(r), flip(f), body(std::move(b)), pin_props(std::move(pp)) {}
  // Indexes both SheetDef::symbols and the symbols already built. build() does not check the
  // range, so it must lie between 0 and the symbol count less one.
  int symbol;  // index into the symbol list
  tm_pointreal_t at;
  int rotate;
  bool flip;
  std::vector<Prop> body;
  std::vector<std::vector<Prop>> pin_props;  // per pin (instance side); may be short
  // Any value from 0 up is stored as given. That lets a test write 0, a version that differs from
  // the one in the symbol's path.
  int version = -1;  // the version stored in the instance; -1: the one its symbol names
};

// A wire: a list of ends, each a pin ("I<k>.<p>", 0-based) or a point.
struct End {
  // inst decides the kind of end: from 0 up the end is pin `pin` of that instance and `at` is
  // ignored, while a negative inst makes it the point `at`.
  int inst = -1, pin = -1;
  tm_pointreal_t at{0, 0};
};
struct NetDef {
  NetDef(std::vector<std::pair<End, End>> s = {}, std::vector<Prop> p = {}, int w = 1,
         bool del = false)
      : segments(std::move(s)), props(std::move(p)), width(w), deleted(del) {}
  std::vector<std::pair<End, End>> segments;
  std::vector<Prop> props;
  int width;
  // Only the net object gets the deleted mark. Its segments and vertices are built and linked as
  // for a live net.
  bool deleted;  // a net that was deleted, its vertices left behind
};

struct FrameDef {
  FrameDef(tm_pointreal_t p1, tm_pointreal_t p2, std::vector<Prop> p = {}, bool r = true)
      : a(p1), b(p2), props(std::move(p)), rectangle(r) {}
  tm_pointreal_t a, b;
  std::vector<Prop> props;
  // When false, the frame still gets its graphics holder, but with nothing in it, and a and b go
  // unused.
  bool rectangle;
};

struct SheetDef {
  std::vector<SymbolDef> symbols;
  std::vector<InstDef> insts;
  std::vector<NetDef> nets;
  std::vector<FrameDef> frames;
};

// Makes the property in whichever holder is open at the time, so callers must open the holder
// first and close it afterwards. Returns the new object's id.
inline INTEGER16 add_property(const Prop& p) {
  tm_string_record_t n = rec(p.name), v = rec(p.value);
  return leaf_ctor(tm_type_property_2d, p.at, [&](INTEGER16* id, tm_boundsreal_t* b, STATUS_T* t) {
    tm_property_2dreal(&n, &v, p.fixed, true, 0, 5000, 2, p.at, id, b, t);
  });
}

// Adds properties to a holder that was already closed, by opening it again for the length of the
// loop.
inline void props_under(INTEGER16 holder, const std::vector<Prop>& props) {
  reopen(holder);
  for (const Prop& p : props) add_property(p);
  close_obj(holder);
}

// The symbol directory's link file naming `version`.
inline void make_link(const std::string& dir, int version) {
  std::filesystem::create_directories(dir);
  // The link holds an underscore and the number: version 2 gives "_2", which matches the file
  // symbol.tm_2.
  testsupport::write_file(dir + "/symbol.tm", "_" + std::to_string(version) + "\n");
}

// Builds the sheet in `dir` and saves it as its version 1. Pins that no net
// names get a stub net of their own (a vertex on the pin and a segment).
inline void build(const std::string& dir, const SheetDef& d) {
  std::filesystem::create_directories(dir);
  // The toolkit state is global to the process, and a test may build several sheets in one run, so
  // whatever an earlier build left is cleared before the file is opened.
  reset_vext();
  for (auto& e : tm_curfamily) e = 0;
  tm_vext.init_done = true;
  tm_vext.dim_pin = 1000;
  tm_string_record_t dn = rec(dir), tn = rec("sheet");
  tm_file_index_t fi = 0;
  STATUS_T st{};
  tm_file_open(&dn, &tn, &fi, &st);

  // Stays open until every family below has been built. Each make_open needs its close_obj in
  // nested order, since new objects go under the holder that is open.
  const INTEGER16 main = make_open(tm_type_main, {0, 0}, tm_main);
  const INTEGER16 page = make_open(tm_type_page, {0, 0}, tm_page);
  add_grid({400000, 300000});
  close_obj(page);

  // Symbols.
  struct Sym {
    INTEGER16 id, init;
    std::vector<INTEGER16> pins;
  };
  std::vector<Sym> syms;
  const INTEGER16 symfam = make_open(tm_type_symbol_family, {0, 0}, tm_symbol_family);
  for (const SymbolDef& s : d.symbols) {
    Sym y{};
    y.id = add_symbol(s.path);
    const INTEGER16 body = make_open(tm_type_body, {0, 0}, tm_body);
    const INTEGER16 gr = make_open(tm_type_graphics, {0, 0}, tm_graphics);
    // Every symbol gets this same body rectangle, 10000 by 4000 about its origin, wherever its
    // pins lie.
    const tm_pointreal_t l1{-5000, -2000}, l2{5000, 2000};
    leaf_ctor(tm_type_rectangle_2d, {0, 0}, [&](INTEGER16* id, tm_boundsreal_t* b, STATUS_T* t) {
      tm_rectangle_2dreal(0, 7, &l1, &l2, false, 0, id, b, t);
    });
    close_obj(gr);
    const INTEGER16 pf = make_open(tm_type_property_family, {0, 0}, tm_property_family);
    for (const Prop& p : s.body) add_property(p);
    close_obj(pf);
    close_obj(body);
    const INTEGER16 pinfam = make_open(tm_type_pin_family, {0, 0}, tm_pin_family);
    for (size_t k = 0; k < s.pins.size(); ++k) {
      const INTEGER16 pin = make_open(tm_type_pin, s.pins[k], tm_pin);
      if (k < s.pin_props.size())
        for (const Prop& p : s.pin_props[k]) add_property(p);
      close_obj(pin);
      y.pins.push_back(pin);
    }
    close_obj(pinfam);
    // The symbol's initial instance, made inside the symbol itself. It mirrors the structure of a
    // placed one, with an empty body property family and an empty pin property family for each
    // pin, but is not a placed instance.
    y.init = add_instance(y.id, {0, 0});
    close_obj(make_open(tm_type_bodpropfam, {0, 0}, tm_bodpropfam));
    const INTEGER16 ipf = make_open(tm_type_pin_family, {0, 0}, tm_pin_family);
    for (const tm_pointreal_t& at : s.pins)
      close_obj(make_open(tm_type_pinpropfam, at, tm_pinpropfam));
    close_obj(ipf);
    close_obj(y.init);
    close_obj(y.id);
    syms.push_back(y);
  }
  close_obj(symfam);

  // Instances.
  struct Inst {
    INTEGER16 id;
    std::vector<INTEGER16> ppfs;
    std::vector<tm_pointreal_t> pos;
  };
  std::vector<Inst> insts;
  const INTEGER16 instfam = make_open(tm_type_instance_family, {0, 0}, tm_instance_family);
  for (const InstDef& i : d.insts) {
    Inst n{};
    const SymbolDef& s = d.symbols[static_cast<size_t>(i.symbol)];
    n.id = add_instance(syms[static_cast<size_t>(i.symbol)].id, i.at,
                        static_cast<INTEGER16>(i.rotate), i.flip);
    if (i.version >= 0)
      rec_of<tm_object_instance_rec_t>(n.id)->n0_version = static_cast<INTEGER16>(i.version);
    const INTEGER16 bpf = make_open(tm_type_bodpropfam, {0, 0}, tm_bodpropfam);
    for (const Prop& p : i.body) add_property(p);
    close_obj(bpf);
    const INTEGER16 pinfam = make_open(tm_type_pin_family, {0, 0}, tm_pin_family);
    // Runs over the symbol's pins, not the instance's property lists, so that every pin gets a
    // holder that a net can be joined to even when the test gives it no properties.
    for (size_t k = 0; k < s.pins.size(); ++k) {
      const INTEGER16 ppf = make_open(tm_type_pinpropfam, s.pins[k], tm_pinpropfam);
      if (k < i.pin_props.size())
        for (const Prop& p : i.pin_props[k]) add_property(p);
      close_obj(ppf);
      n.ppfs.push_back(ppf);
      // The holder above keeps the pin's position relative to the symbol, while pos is its place
      // on the page: turned and flipped first, then moved. A pin at (1500, 0) on an unturned
      // instance at (10000, 10000) lands at (11500, 10000).
      n.pos.push_back(tm_transform_point(s.pins[k], i.rotate, i.flip));
      n.pos.back().x += i.at.x;
      n.pos.back().y += i.at.y;
    }
    close_obj(pinfam);
    close_obj(n.id);
    insts.push_back(n);
  }
  close_obj(instfam);

  // Vertices: every point end of the nets, and one on every pin that no net
  // names (for its stub).
  std::vector<NetDef> nets = d.nets;
  // Stubs are appended after the caller's nets, so the indexes of SheetDef::nets stay valid. With
  // no nets given, 1500 two-pin instances yield 3000 stubs.
  for (size_t k = 0; k < insts.size(); ++k)
    for (size_t p = 0; p < insts[k].ppfs.size(); ++p) {
      bool named = false;
      for (const NetDef& n : nets)
        for (const auto& sg : n.segments)
          for (const End& e : {sg.first, sg.second})
            if (e.inst == static_cast<int>(k) && e.pin == static_cast<int>(p)) named = true;
      if (!named) {
        NetDef stub;
        End pin{static_cast<int>(k), static_cast<int>(p), {0, 0}};
        // The vertex lies exactly on the pin, so the stub's segment has no length.
        End v{-1, -1, insts[k].pos[p]};
        stub.segments.push_back({pin, v});
        nets.push_back(stub);
      }
    }
  struct Vtx {
    INTEGER16 id;
    size_t net;
    tm_pointreal_t at;
  };
  std::vector<Vtx> vertices;
  const INTEGER16 vertfam = make_open(tm_type_vertex_family, {0, 0}, tm_vertex_family);
  // Reuses a vertex only for the same net and exactly equal coordinates. Segments A-B and B-C of
  // one net share the vertex at B, giving three in all, but two nets passing through one point get
  // a vertex each and stay apart.
  auto vertex_at = [&](size_t net, tm_pointreal_t at) -> INTEGER16 {
    for (const Vtx& v : vertices)
      if (v.net == net && v.at.x == at.x && v.at.y == at.y) return v.id;
    const INTEGER16 id = add_vertex(at);
    vertices.push_back({id, net, at});
    return id;
  };
  // Keeps the object ids of each segment's ends. Vertices must be made while their family is open,
  // before any net exists, so the ends are resolved here and the segments drawn later. Sized after
  // the stubs were added, to cover them too.
  std::vector<std::vector<std::pair<INTEGER16, INTEGER16>>> seg_ends(nets.size());
  for (size_t n = 0; n < nets.size(); ++n)
    for (const auto& sg : nets[n].segments) {
      auto end_id = [&](const End& e) {
        return e.inst >= 0 ? insts[static_cast<size_t>(e.inst)].ppfs[static_cast<size_t>(e.pin)]
                           : vertex_at(n, e.at);
      };
      seg_ends[n].push_back({end_id(sg.first), end_id(sg.second)});
    }
  close_obj(vertfam);

  std::vector<INTEGER16> net_ids;
  const INTEGER16 netfam = make_open(tm_type_net_family, {0, 0}, tm_net_family);
  for (size_t n = 0; n < nets.size(); ++n) {
    const INTEGER16 net = make_open(tm_type_net, {0, 0}, tm_net);
    const INTEGER16 gr = make_open(tm_type_graphics, {0, 0}, tm_graphics);
    for (auto [a, b] : seg_ends[n]) add_segment(a, b, 0, 5, static_cast<int8_t>(nets[n].width));
    close_obj(gr);
    const INTEGER16 pf = make_open(tm_type_property_family, {0, 0}, tm_property_family);
    for (const Prop& p : nets[n].props) add_property(p);
    close_obj(pf);
    close_obj(net);
    net_ids.push_back(net);
  }
  close_obj(netfam);

  const INTEGER16 framefam = make_open(tm_type_frame_family, {0, 0}, tm_frame_family);
  for (const FrameDef& fr : d.frames) {
    const INTEGER16 frame = make_open(tm_type_frame, {0, 0}, tm_frame);
    const INTEGER16 gr = make_open(tm_type_graphics, {0, 0}, tm_graphics);
    if (fr.rectangle)
      leaf_ctor(tm_type_rectangle_2d, {0, 0}, [&](INTEGER16* id, tm_boundsreal_t* b, STATUS_T* t) {
        tm_rectangle_2dreal(0, 7, &fr.a, &fr.b, false, 0, id, b, t);
      });
    close_obj(gr);
    const INTEGER16 pf = make_open(tm_type_property_family, {0, 0}, tm_property_family);
    for (const Prop& p : fr.props) add_property(p);
    close_obj(pf);
    close_obj(frame);
  }
  close_obj(framefam);
  close_obj(main);

  // The links the editing commands keep.
  for (const Vtx& v : vertices) rec_of<tm_object_vertex_rec_t>(v.id)->net = net_ids[v.net];
  // Vertex ends were linked above, so the type test picks out the pin ends. A pin named by two
  // nets ends up pointing at the later one.
  for (size_t n = 0; n < nets.size(); ++n)
    for (auto [a, b] : seg_ends[n])
      for (INTEGER16 e : {a, b})
        if (obj(e)->object_type == tm_type_pinpropfam)
          rec_of<tm_object_pinpropfam_rec_t>(e)->net = net_ids[n];
  // Links each symbol's instances in placing order. If three instances use symbols 0, 1 and 0, the
  // chain of symbol 0 is the first and third, and that of symbol 1 is the second alone.
  for (size_t s = 0; s < syms.size(); ++s) {
    std::vector<INTEGER16> chain;
    for (size_t k = 0; k < insts.size(); ++k)
      if (static_cast<size_t>(d.insts[k].symbol) == s) chain.push_back(insts[k].id);
    if (chain.empty()) continue;
    // The placed instances form the chain; the initial instance points back
    // at the last of them.
    rec_of<tm_object_symbol_rec_t>(syms[s].id)->instance = chain.front();
    for (size_t k = 0; k + 1 < chain.size(); ++k) {
      rec_of<tm_object_instance_rec_t>(chain[k])->following_inst = chain[k + 1];
      rec_of<tm_object_instance_rec_t>(chain[k + 1])->previous_inst = chain[k];
    }
    rec_of<tm_object_instance_rec_t>(syms[s].init)->previous_inst = chain.back();
  }
  // Marked last, after the net has been built and linked like any other, so its vertices still
  // name it.
  for (size_t n = 0; n < nets.size(); ++n)
    if (nets[n].deleted) obj(net_ids[n])->status |= tm_status_deleted;
  // Must follow all the changes to links and status above, which are made directly in the records
  // in memory and have to be there when the sheet is saved.
  tm_file_close(fi, true, &st);
}

}  // namespace kvfix
