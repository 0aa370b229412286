// Text conversions, line reading, tokens, the toolkit's token scanners and
// bus names in property values.
#pragma once

#include <cstdio>

#include "tm_records.h"

// Character sets for the tokenizer.
void tm_char_set_clear(tm_char_set_t* set);
void tm_char_set_add(tm_char_set_t* set, char ch);
tm_char_set_t tm_char_set_of(const char* chars);
bool tm_char_set_has(const tm_char_set_t* set, char ch);

float tm_float(INTEGER32 numbi);
void tm_conver_hex(INTEGER16 nb, char* chhex);
void tm_conver_char(int ch, char chhex[2]);
void tm_conver_int16(INTEGER32 vint, char res1[2], char res2[2]);

// Reads one line (at most 198 characters) into buf; iposr becomes 1.
// Control characters become blanks; bytes of 128 and more are kept.
void tm_read_one_line(FILE* iofile, tm_string_record_t* buf, INTEGER16* iposr);
// Reads one whole line for a reader that takes names from it (menu files):
// at most 198 characters kept, the rest read and dropped and `*cut` set; a
// tab, and a carriage return before the line end, kept as blanks, bytes of
// 128 and more as they are; `*control` gets the position (from 1) of the
// first other control character (kept as a blank), 0 when none. A line cut
// or holding a control character is the reader's to refuse, never to use.
void tm_read_whole_line(FILE* iofile, tm_string_record_t* buf, bool* cut, int* control);
// Skips the characters of term_chars from iposr on.
void tm_findchar(const tm_string_record_t* buf, const tm_char_set_t* term_chars, char* ch,
                 INTEGER16* iposr);
// Takes the next token from iposr on.
void tm_rd_string_t(const tm_string_record_t* buf, const tm_char_set_t* term_chars,
                    tm_string_record_t* str, INTEGER16* iposr);

void tm_int32_to_string(INTEGER32 number_ext, tm_string_record_t* str);
void tm_int16_to_string(INTEGER16 number_ext, tm_string_record_t* str);
void tm_string_to_int32(const tm_string_record_t* str, INTEGER32* number, bool* error_found);
void tm_string_to_int16(const tm_string_record_t* str, INTEGER16* number, bool* error_found);
void tm_stringh_to_int32(const tm_string_record_t* str, INTEGER32* number, bool* error_found);

// A real counts 1/100000; its text form has two decimals.
void tm_real_to_string(INTEGER32 numberext, tm_string_record_t* str);
void tm_shortreal_to_string(float numberext, tm_string_record_t* str);
void tm_string_to_real(const tm_string_record_t* str, INTEGER32* result, bool* error_found);
void tm_string_to_shortreal(const tm_string_record_t* str, float* result, bool* error_found);

// 1 for tab, newline and blank.
int issepar(char ch);
// Value of the leading hexadecimal digits; 0 for none.
INTEGER32 xtoi(const char* str);

// The toolkit's token scanners: each % directive takes the next
// whitespace-separated token (d i f e g x s, lf ld lx); returns the number of
// directives.
int tm_sscanf(const char* src, const char* format, ...);
int tm_fscanf(FILE* fin, const char* format, ...);

// Bus names in property values: NAME, NAME[a] or NAME[a:b].
void tm_check_bus_property(const tm_string_record_t* prop, INTEGER16* bus_start, INTEGER16* bus_end,
                           bool* prop_ok);
