// The flat design file's record layout: the 32-bit little-endian image of
// each record, offsets fixed, padding and stored pointers written as 0.
// Encoding and decoding go field by field; no host structure is copied.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fuln9a.h"

constexpr size_t fu_file_header_size = 68;
constexpr size_t fu_file_prop_type_size = 416;
constexpr size_t fu_file_string_size = 12;
constexpr size_t fu_file_prop_size = 16;
constexpr size_t fu_file_inst_size = 44;
constexpr size_t fu_file_pin_size = 120;
constexpr size_t fu_file_net_size = 160;
constexpr size_t fu_file_net_child_size = 28;
constexpr size_t fu_file_macro_size = 40;
constexpr size_t fu_file_pinm_size = 40;

void fu_encode_general_info(const fu_general_info_record_t& r, uint8_t* out);
void fu_decode_general_info(const uint8_t* in, fu_general_info_record_t* r);
// A property type entry: the two string records, length and 204-byte
// buffer each; the buffer carries the text, a NUL and zeros.
void fu_encode_prop_type(const fu_prop_type_record_t& r, uint8_t* out);
void fu_decode_prop_type(const uint8_t* in, fu_prop_type_record_t* r);
void fu_encode_string(const fu_string_record_t& r, uint8_t* out);
void fu_decode_string(const uint8_t* in, fu_string_record_t* r);
void fu_encode_prop(const fu_prop_record_t& r, uint8_t* out);
void fu_decode_prop(const uint8_t* in, fu_prop_record_t* r);
void fu_encode_inst(const fu_inst_record_t& r, uint8_t* out);
void fu_decode_inst(const uint8_t* in, fu_inst_record_t* r);
void fu_encode_pin(const fu_pin_record_t& r, uint8_t* out);
void fu_decode_pin(const uint8_t* in, fu_pin_record_t* r);
// Nets: the union is the bus part for net_type 3, the net part otherwise.
void fu_encode_net(const fu_net_record_t& r, uint8_t* out);
void fu_decode_net(const uint8_t* in, fu_net_record_t* r);
void fu_encode_net_child(const fu_net_child_record_t& r, uint8_t* out);
void fu_decode_net_child(const uint8_t* in, fu_net_child_record_t* r);
void fu_encode_macro(const fu_macro_record_t& r, uint8_t* out);
void fu_decode_macro(const uint8_t* in, fu_macro_record_t* r);
void fu_encode_pinm(const fu_pinm_record_t& r, uint8_t* out);
void fu_decode_pinm(const uint8_t* in, fu_pinm_record_t* r);
