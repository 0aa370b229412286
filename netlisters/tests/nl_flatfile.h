// A flat design file written byte by byte from the layout of the format
// (little-endian, every record at its full width, stored pointers 0), for
// the tests of the programs that read it: nets, primitive instances and
// their pins with a kept PIN property, the chains of each net.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace nltest {

class FlatFile {
 public:
  struct Pin {
    std::string name;
    int32_t net;  // net index, 0 for none
    int16_t io;   // 1 IN, 2 OUT, 3 IXO, 4 IO
  };

  // Returns the net's index.
  int32_t net(const std::string& name, int16_t kind, const std::string& sim_path,
              int16_t type = 1) {
    Net n;
    n.name = name.empty() ? 0 : str(name);
    n.sim_path = str(sim_path);
    n.kind = kind;
    n.type = type;
    nets_.push_back(n);
    return static_cast<int32_t>(nets_.size());
  }

  int32_t inst(const std::string& sim_path, const std::string& file_path, std::vector<Pin> pins) {
    Inst in;
    in.sim_path = str(sim_path);
    in.file_path = str(file_path);
    in.first_pin = static_cast<int32_t>(pins_.size()) + 1;
    in.nb_pin = static_cast<int16_t>(pins.size());
    insts_.push_back(in);
    const int32_t self = static_cast<int32_t>(insts_.size());
    for (const Pin& p : pins) {
      PinRec r;
      r.inst = self;
      r.net = p.net;
      r.io = p.io;
      r.sim_path = str(sim_path + "/" + p.name);
      r.prop = static_cast<int32_t>(props_.size()) + 1;
      props_.push_back(str(p.name));
      pins_.push_back(r);
    }
    return self;
  }

  bool write(const std::string& path, int16_t num_errors = 0, int16_t num_warnings = 0) {
    chains();
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    out_ = f;
    // Header.
    i16(1), i16(1), i16(2026), i16(0), f32(1.0f);
    i32(0), i32(1), i32(0);  // property types: instance, pin (PIN), net
    i32(static_cast<int32_t>(pool_.size())), i32(static_cast<int32_t>(strings_.size()));
    i32(static_cast<int32_t>(props_.size())), i32(static_cast<int32_t>(insts_.size()));
    i32(static_cast<int32_t>(pins_.size())), i32(static_cast<int32_t>(nets_.size()));
    i32(0), i32(0), i32(0), f32(0.1f), i16(num_errors), i16(num_warnings);
    // The pin property type: PIN, of type S.
    text(204, "PIN"), text(204, "S");
    fwrite(pool_.data(), 1, pool_.size(), f);
    for (const Str& s : strings_) i32(s.index), i32(0), i8(static_cast<int8_t>(s.len)), pad(3);
    for (int32_t v : props_) i16(0), pad(2), i32(v), i32(0), i32(0);
    for (size_t k = 0; k < insts_.size(); ++k) {
      const Inst& in = insts_[k];
      i32(static_cast<int32_t>(k) + 1), i16(static_cast<int16_t>(k) + 10), i16(0), i8(0), pad(3);
      i32(0), i32(in.sim_path), i32(in.file_path), i16(in.nb_pin), pad(2), i32(in.first_pin);
      i32(0), i8(0), pad(3), i32(0);
    }
    for (size_t k = 0; k < pins_.size(); ++k) {
      const PinRec& p = pins_[k];
      i32(static_cast<int32_t>(k) + 1), i16(0), i16(0), i16(p.io), pad(2), i32(0), i16(1), pad(2);
      pad(12), i32(0), pad(24), pad(8), i32(p.sim_path), i32(p.inst), i32(0), i32(0);
      i32(p.net), i32(0), i32(p.next_in), i32(0), i32(p.next_out), i32(0);
      i16(0), i16(0), i16(0), i8(1), pad(1), i32(p.prop);
    }
    for (size_t k = 0; k < nets_.size(); ++k) {
      const Net& n = nets_[k];
      i32(static_cast<int32_t>(k) + 1), i16(0), i16(n.type), i16(0), i16(n.kind);
      i32(n.name), i32(n.sim_path), i32(0), i32(0), i32(0), i8(0), pad(3), i32(0);
      i16(n.nb_in), pad(2), i32(n.first_in), i32(0), i16(n.nb_out), pad(2), i32(n.first_out);
      i32(0), pad(96);
    }
    const bool ok = ferror(f) == 0;
    return fclose(f) == 0 && ok;
  }

 private:
  struct Str {
    int32_t index;
    int len;
  };
  struct Net {
    int32_t name = 0, sim_path = 0;
    int16_t kind = 1, type = 1, nb_in = 0, nb_out = 0;
    int32_t first_in = 0, first_out = 0;
  };
  struct Inst {
    int32_t sim_path = 0, file_path = 0, first_pin = 0;
    int16_t nb_pin = 0;
  };
  struct PinRec {
    int32_t inst = 0, net = 0, sim_path = 0, prop = 0, next_in = 0, next_out = 0;
    int16_t io = 1;
  };

  // A string of the pool; none straddles a block of 1000 characters.
  int32_t str(const std::string& s) {
    const size_t len = s.size() > 100 ? 100 : s.size();
    size_t start = pool_.size();
    if (len > 0 && start / 1000 != (start + len) / 1000)
      pool_.resize((start / 1000 + 1) * 1000, ' ');
    start = pool_.size();
    pool_.insert(pool_.end(), s.begin(), s.begin() + static_cast<long>(len));
    strings_.push_back({len > 0 ? static_cast<int32_t>(start) + 1 : static_cast<int32_t>(start),
                        static_cast<int>(len)});
    return static_cast<int32_t>(strings_.size());
  }

  // The input chain (IN, IXO, IO) and output chain (OUT, IXO, IO) of each
  // net, in the order of the pins.
  void chains() {
    for (Net& n : nets_) n.nb_in = n.nb_out = 0, n.first_in = n.first_out = 0;
    std::vector<int32_t> last_in(nets_.size() + 1, 0), last_out(nets_.size() + 1, 0);
    for (size_t k = 0; k < pins_.size(); ++k) {
      PinRec& p = pins_[k];
      p.next_in = p.next_out = 0;
      if (p.net < 1 || p.net > static_cast<int32_t>(nets_.size())) continue;
      Net& n = nets_[static_cast<size_t>(p.net - 1)];
      const int32_t self = static_cast<int32_t>(k) + 1;
      if (p.io != 2) {
        if (last_in[p.net] == 0)
          n.first_in = self;
        else
          pins_[static_cast<size_t>(last_in[p.net] - 1)].next_in = self;
        last_in[p.net] = self;
        ++n.nb_in;
      }
      if (p.io != 1) {
        if (last_out[p.net] == 0)
          n.first_out = self;
        else
          pins_[static_cast<size_t>(last_out[p.net] - 1)].next_out = self;
        last_out[p.net] = self;
        ++n.nb_out;
      }
    }
  }

  void bytes(uint32_t v, int n) {
    for (int k = 0; k < n; ++k) fputc(static_cast<int>((v >> (8 * k)) & 0xff), out_);
  }
  void i8(int8_t v) { bytes(static_cast<uint8_t>(v), 1); }
  void i16(int16_t v) { bytes(static_cast<uint16_t>(v), 2); }
  void i32(int32_t v) { bytes(static_cast<uint32_t>(v), 4); }
  void f32(float v) {
    uint32_t u;
    static_assert(sizeof u == sizeof v);
    __builtin_memcpy(&u, &v, 4);
    bytes(u, 4);
  }
  void pad(int n) {
    for (int k = 0; k < n; ++k) fputc(0, out_);
  }
  // A toolkit string record: length, then the buffer.
  void text(int buffer, const std::string& s) {
    i32(static_cast<int32_t>(s.size()));
    std::string b = s;
    b.resize(static_cast<size_t>(buffer), '\0');
    fwrite(b.data(), 1, b.size(), out_);
  }

  FILE* out_ = nullptr;
  std::string pool_;
  std::vector<Str> strings_;
  std::vector<int32_t> props_;  // string values of the pins' PIN property
  std::vector<Net> nets_;
  std::vector<Inst> insts_;
  std::vector<PinRec> pins_;
};

}  // namespace nltest
