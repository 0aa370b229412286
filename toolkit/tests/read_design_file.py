#!/usr/bin/env python3
"""An independent reader of design database data files, written from the
file's byte table: big-endian numbers, a pin property family's pin_start and
an arc's border_style least significant byte first, texts as a 32-bit length
and raw bytes. Checks the layout of every object and, with --small, the
content of the small test design."""
import struct
import sys

GENE = struct.Struct(">8h2i4i")  # ids, links, type, status; origin; bounds


class Reader:
    def __init__(self, data):
        self.data, self.pos = data, 0

    def take(self, fmt):
        s = struct.Struct(fmt)
        vals = s.unpack_from(self.data, self.pos)
        self.pos += s.size
        return vals

    def text(self, cap):
        (n,) = self.take(">i")
        assert 0 <= n <= cap, f"text length {n}"
        t = self.data[self.pos:self.pos + n].decode("ascii")
        self.pos += n
        return t


def read_object(r):
    start = r.pos
    g = r.take(">8h2i4i")
    oid, father, prev, foll, child1, idtmp, otype, status = g[:8]
    o = {"id": oid, "father": father, "previous": prev, "following": foll,
         "child1": child1, "type": otype, "status": status, "origin": g[8:10],
         "bounds": g[10:14], "start": start}
    if otype == 8:
        (o["rotate"], o["fliph"], o["symbol"], o["n0_version"], o["previous_inst"],
         o["following_inst"], o["fin"]) = r.take(">bB5h")
    elif otype == 9:
        (o["instance"],) = r.take(">h")
        o["path"] = r.text(199)
        (o["fin"],) = r.take(">h")
    elif otype == 11:
        o["dotted"], _, o["net"] = r.take(">BBh")
        (o["pin_start"],) = r.take("<h")
        o["pin_end"], o["pin_net_start"], o["fin"] = r.take(">3h")
    elif otype == 12:
        (o["net_index"], o["is_bus"], _, o["bus_start"], o["bus_end"]) = r.take(">iBB2h")
        o["fin"] = None
    elif otype == 14:
        (_, o["line_color"], o["line_width"], o["vertex1"], o["vertex2"], o["line_style"],
         o["fin"]) = r.take(">hbb4h")
    elif otype == 23:
        o["name"] = r.text(64)
        o["value"] = r.text(96)
        _, o["fin"] = r.take(">2h")
    elif otype == 24:
        o["dotted"], _, o["net"], o["fin"] = r.take(">BB2h")
    elif otype == 25:
        vals = r.take(">6i3i")
        o["pt2"], o["pt3"], o["center"] = vals[0:2], vals[2:4], vals[4:6]
        o["rad"], o["angle1"], o["angle2"] = vals[6:9]
        (o["border_color"],) = r.take(">b")
        (o["border_style"],) = r.take("<h")
        _, _, o["fin"] = r.take(">b2h")
    elif otype == 26:
        (_, o["border_color"], o["filled"], o["fill_color"], o["rad"], o["border_style"],
         o["fin"]) = r.take(">bbBbi2h")
    elif otype == 27:
        vals = r.take(">2i2iBBh")
        o["opposite"], o["step_point"], o["step_pin"] = vals[0:2], vals[2], vals[3]
        o["grid_on"], o["snap_on"], o["fin"] = vals[4:7]
    elif otype == 28:
        vals = r.take(">hbb2i2h")
        o["line_color"], o["line_width"], o["pt2"] = vals[1], vals[2], vals[3:5]
        o["line_style"], o["fin"] = vals[5:7]
    elif otype in (29, 30):
        count = 5 if otype == 29 else 16
        o["line_style"], o["n_points"] = r.take(">2h")
        flat = r.take(">%di" % (2 * count))
        o["points"] = [flat[2 * k:2 * k + 2] for k in range(count)]
        o["line_color"], _, o["fin"] = r.take(">bbh")
    elif otype == 31:
        vals = r.take(">bbBb2i2h")
        o["line_color"], o["filled"], o["fill_color"] = vals[1:4]
        o["pt2"], o["line_style"], o["fin"] = vals[4:6], vals[6], vals[7]
    elif otype == 32:
        o["fixed"], o["visible"], o["line_color"], o["rotate"] = r.take(">BBbb")
        o["name"] = r.text(64)
        o["value"] = r.text(96)
        o["height"], _, o["fin"] = r.take(">i2h")
    else:
        assert 1 <= otype <= 32, f"object type {otype}"
        (o["fin"],) = r.take(">h")
    o["size"] = r.pos - start
    return o


def read_file(data):
    r = Reader(data)
    head = r.take(">f5h6hiBiBH")
    h = {"revision": head[0], "date": head[1:6], "object_id_max": head[6],
         "primary": head[7], "page": head[8], "grid": head[9], "check": head[10],
         "errors": head[11], "dot_width": head[12], "displayed": head[13],
         "index_ref": head[14], "fin": head[16]}
    assert r.pos == 38
    assert h["revision"] == 2.0, h["revision"]
    assert h["fin"] == 0xFFEC
    assert h["index_ref"] == 0
    objs = [read_object(r) for _ in range(h["object_id_max"])]
    assert data[r.pos:] == b"\0\0", "two zero bytes end the file"
    for k, o in enumerate(objs, 1):
        assert o["id"] == k, (k, o["id"])
        assert o["status"] == 0
        assert o["fin"] in (None, -10), (k, o["fin"])
    return h, objs


def check_small(h, objs):
    by_type = {}
    for o in objs:
        by_type.setdefault(o["type"], []).append(o)
    assert h["primary"] == 1 and objs[0]["type"] == 1
    assert h["dot_width"] == 1200 and h["displayed"] == 0
    sym = by_type[9][0]
    assert sym["path"] == "/lib/and2/symbol.tm_12" and sym["size"] == 48 + 22
    inst = by_type[8][0]
    assert inst["symbol"] == sym["id"] and inst["rotate"] == 1 and inst["fliph"] == 1
    assert inst["n0_version"] == 12 and inst["size"] == 52
    ppf = by_type[11][0]
    assert ppf["pin_start"] == 5 and ppf["pin_end"] == 5 and ppf["size"] == 52
    raw = DATA[ppf["start"] + 44:ppf["start"] + 48]
    assert raw == b"\x05\x00\x00\x05", raw
    net = by_type[12][0]
    assert net["size"] == 50 and net["net_index"] == 7 and net["is_bus"] == 1
    assert (net["bus_start"], net["bus_end"]) == (0, 3)
    assert ppf["net"] == net["id"]
    arc = by_type[25][0]
    assert arc["size"] == 84 and arc["border_style"] == 2 and arc["border_color"] == 3
    assert DATA[arc["start"] + 76:arc["start"] + 80] == b"\x03\x02\x00\x00"
    tag = by_type[23][0]
    assert tag["name"] == "" and tag["value"] == "clk" and tag["size"] == 52 + 3
    prop = by_type[32][0]
    assert (prop["name"], prop["value"], prop["height"]) == ("REF", "U1", 5000)
    seg = by_type[14][0]
    verts = by_type[24]
    assert (seg["vertex1"], seg["vertex2"]) == (verts[0]["id"], verts[1]["id"])
    assert all(v["net"] == net["id"] and v["size"] == 46 for v in verts)
    p5 = by_type[29][0]
    assert p5["size"] == 88 and p5["n_points"] == 2 and p5["points"][1] == (5000, -5000)
    assert p5["points"][2:] == [(0, 0)] * 3
    p16 = by_type[30][0]
    assert p16["size"] == 176 and p16["n_points"] == 3 and p16["points"][2] == (-3000, 500)
    grid = by_type[27][0]
    assert grid["id"] == h["grid"] and grid["opposite"] == (400000, 300000)
    assert by_type[2][0]["id"] == h["page"]
    assert by_type[31][0]["pt2"] == (4000, 2000) and by_type[28][0]["pt2"] == (-2000, 7000)
    assert by_type[26][0]["rad"] == 1500


if __name__ == "__main__":
    DATA = open(sys.argv[1], "rb").read()
    header, objects = read_file(DATA)
    if "--small" in sys.argv[2:]:
        check_small(header, objects)
    print(f"{len(objects)} objects, {len(DATA)} bytes: ok")
