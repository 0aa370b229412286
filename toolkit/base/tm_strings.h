// Bounded string records: checks, measuring, copies, concatenations and the
// case-blind comparisons of the command language and the property lookups.
#pragma once

#include "tm_records.h"

// Checks: return when valid, otherwise log and raise status 69 through `status`.
// A string record (a path, an argument, a command line) holds no control
// character (below 32, or 127); its bytes of 128 and more (a UTF-8 name)
// are valid, so that a name is used whole. Name and value records, which
// design files carry, hold printable ASCII only.
void tm_check_string(const tm_string_record_t* str);
void tm_check_name(const tm_name_record_t* str);
void tm_check_value(const tm_value_record_t* str);
// Whether a string record holds printable ASCII only, as a name or value
// record must: a command refuses a name or value that does not.
bool tm_string_is_printable_ascii(const tm_string_record_t* str);

// Length of a NUL-terminated string, at most 99 (longer ones are reported).
INTEGER32 xstrlen(const char* str);
// Position (from 1) of the first control character (below 32, or 127) of
// the `len` bytes at `s`, 0 when none: a string record keeps the bytes of a
// UTF-8 name whole.
int tm_first_control_char(const char* s, int len);
INTEGER32 tm_length(const char* str_in);
char tm_upper_case(char ch);

// Cleans a record that came from outside (control characters, newlines...);
// bytes of 128 and more are kept.
void tm_rest_string(tm_string_record_t* str);

// Building records.
void tm_copy_const(const char* str_in, tm_string_record_t* str_out);
void tm_copy_string(const char* str_in, INTEGER32 str_in_len, tm_string_record_t* str_out);
void tm_copy_line(const tm_string_record_t* str_in, tm_string_record_t* str_out);
void tm_copy_name(const tm_string_record_t* str_in, tm_name_record_t* str_out);
void tm_copy_value(const tm_string_record_t* str_in, tm_value_record_t* str_out);
void tm_name_string(const tm_name_record_t* str_in, tm_string_record_t* str_out);
void tm_value_string(const tm_value_record_t* str_in, tm_string_record_t* str_out);
void tm_concat_const(const char* str_in, tm_string_record_t* str_out);
void tm_concat_astr(const char* str_in, INTEGER32 str_in_len, tm_string_record_t* str_out);
void tm_concat_line(const tm_string_record_t* str_in, tm_string_record_t* str_out);
void tm_concat_name(const tm_name_record_t* str_in, tm_string_record_t* str_out);
void tm_concat_value(const tm_value_record_t* str_in, tm_string_record_t* str_out);
void tm_concat_sp(tm_string_record_t* str_out);

// Comparisons, blind to the case of a to z. _iden_: same length, same
// characters; _equal_: s2 begins with s1.
bool tm_string_iden_string(const tm_string_record_t* s1, const tm_string_record_t* s2);
bool tm_const_iden_string(const char* s1, const tm_string_record_t* s2);
bool tm_iden_string(const char* s1, INTEGER32 s1_len, const tm_string_record_t* s2);
bool tm_name_iden_string(const tm_name_record_t* s1, const tm_string_record_t* s2);
bool tm_value_iden_string(const tm_value_record_t* s1, const tm_string_record_t* s2);
bool tm_const_iden_name(const char* s1, const tm_name_record_t* s2);
bool tm_const_iden_value(const char* s1, const tm_value_record_t* s2);
bool tm_name_iden_name(const tm_name_record_t* s1, const tm_name_record_t* s2);
bool tm_value_iden_value(const tm_value_record_t* s1, const tm_value_record_t* s2);
bool tm_const_equal_string(const char* s1, const tm_string_record_t* s2);
bool tm_equal_string(const char* s1, INTEGER32 s1_len, const tm_string_record_t* s2);
bool tm_name_equal_string(const tm_name_record_t* s1, const tm_string_record_t* s2);
bool tm_value_equal_string(const tm_value_record_t* s1, const tm_string_record_t* s2);
bool tm_string_equal_name(const tm_string_record_t* s1, const tm_name_record_t* s2);
bool tm_string_equal_value(const tm_string_record_t* s1, const tm_value_record_t* s2);

// Exact comparison (case counts) of two NUL-terminated strings up to and
// including the first NUL, within their first 200 characters.
bool tm_ccmp(const char* str1, const char* str2);

// Case-blind order of two string records.
bool tm_is_less_than(const tm_string_record_t* s1, const tm_string_record_t* s2);

// " TRUE" or "FALSE", the flag as the debug log and the object list show it.
const char* truefalse(bool b);
