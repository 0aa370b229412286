// Property value texts: lists of up to three numbers or one bracketed
// expression over parameters and the properties of the enclosing macro, and
// the state texts of INIT.
#include <cmath>
#include <cstring>
#include <string>

#include "fu_expand_util.h"

namespace {

bool is_op(char c) {
  return c == '+' || c == '-' || c == '*' || c == '/';
}
// Scans must step over a token as one unit, because its float bytes may equal a bracket, an
// operator or another '^'.
constexpr int token_len = 5;  // '^' and the four bytes of a float

// A record of the bytes as they are (value tokens hold raw float bytes).
tm_string_record_t raw_rec(const std::string& s) {
  tm_string_record_t r{};
  // Text longer than the record is cut at tm_string_max_len, so the copy stays inside char_.
  size_t n = s.size() < static_cast<size_t>(tm_string_max_len) ? s.size() : tm_string_max_len;
  std::memcpy(r.char_, s.data(), n);
  r.len = static_cast<INTEGER32>(n);
  return r;
}

// Packs a computed value into a fixed five bytes so it can stand in an expression without a trip
// through decimal text, which could lose precision.
std::string token_of(float v) {
  std::string t(token_len, '^');
  std::memcpy(&t[1], &v, 4);
  return t;
}

// The value of a name at one position: a parameter, else a property of the
// enclosing macro.
bool name_value(const std::string& name, int itim, float* v) {
  // itim counts from 1 to 3 and picks one of the three values a name has. A parameter hides a
  // property of the same name, since properties are searched only when the parameter lookup fails.
  fu_array_3shreal_t r;
  bool err = false;
  tm_string_record_t n = fu_rec(name);
  fu_find_parameter_value(n, r, &err);
  if (err) fu_find_property_inst_value(n, r, &err);
  if (err) return false;
  *v = r[itim - 1];
  return true;
}

// The kind decides whether a decimal point is accepted in a list, whether an expression result is
// rounded, and whether the values end up as time steps.
enum class Kind { integer, time, real };

// The three decoders share the reading of the text.
void decode(const tm_string_record_t& nvalue, Kind kind, int16_t* num, double v[3], bool* error) {
  *num = 0;
  // Zeros and a count of 0 are already in place for the early returns below, so a failed decode
  // leaves no partial values.
  v[0] = v[1] = v[2] = 0;
  *error = false;
  std::string s = fu_text(nvalue);
  auto skip = [](char c) { return c == '\'' || c == '"' || c == ' '; };
  size_t i = 0, j = s.size();
  while (i < j && skip(s[i])) ++i;
  while (j > i && skip(s[j - 1])) --j;
  // Blank or merely quoted text is not an error: it yields a count of 0 and three zeros.
  if (i == j) return;
  if (s[i] == '(') {
    if (s[j - 1] != ')') {
      *error = true;
      return;
    }
    fu_array_3shreal_t r;
    // The brackets are passed along, because fu_conv_complex_expr drops the first and last
    // character itself.
    fu_conv_complex_expr(fu_rec(s.substr(i, j - i)), r, error);
    if (*error) return;
    *num = 3;
    for (int k = 0; k < 3; ++k) {
      v[k] = r[k];
      // Rounds to the nearest whole number with halves going up: 2.5 becomes 3 and -2.5 becomes
      // -2.
      if (kind == Kind::integer) v[k] = std::floor(static_cast<double>(r[k]) + 0.5);
    }
  } else {
    // A sign is neither a digit nor a separator, so a list such as "-1,2" is an error; negative
    // values need the bracketed form.
    auto sep = [](char c) { return c == '_' || c == '\'' || c == '"' || c == ',' || c == ' '; };
    size_t p = i;
    float vals[3] = {0, 0, 0};
    int64_t ivals[3] = {0, 0, 0};
    int n = 0;
    while (p < s.size() && n < 3) {
      double digits = 0;
      int64_t idigits = 0;
      // Stays -1 until a point is met, then counts the digits behind it. "12.50" gives digits 1250
      // and after_point 2, hence 12.5.
      int after_point = -1;
      size_t start = p;
      for (; p < s.size() && !sep(s[p]); ++p) {
        char c = s[p];
        if (c >= '0' && c <= '9') {
          digits = digits * 10 + (c - '0');
          // Growth stops once INT32_MAX is reached, so a long run of digits cannot overflow the
          // 64-bit value; the result is clamped when stored.
          if (idigits < INT32_MAX) idigits = idigits * 10 + (c - '0');
          if (after_point >= 0) ++after_point;
        } else if (c == '.' && kind != Kind::integer && after_point < 0) {
          after_point = 0;
        } else {
          *error = true;
          return;
        }
      }
      // Nothing is counted when the scan began on a separator, as with a leading comma.
      if (p > start) {
        vals[n] = static_cast<float>(digits / std::pow(10.0, after_point < 0 ? 0 : after_point));
        ivals[n] = idigits > INT32_MAX ? INT32_MAX : idigits;
        ++n;
      }
      while (p < s.size() && sep(s[p])) ++p;
    }
    *num = static_cast<int16_t>(n);
    // Text made only of separators ends here with a count of 0 and no error.
    if (n == 0) return;
    if (kind == Kind::integer) {
      // One number fills all three positions; two become the outer values with their mean between
      // them, in integer division: "3,6" gives 3, 4, 6. Three are taken as written.
      int64_t a = ivals[0], b = n >= 2 ? ivals[1] : a;
      v[0] = static_cast<double>(a);
      v[1] = n == 1 ? static_cast<double>(a) : static_cast<double>((a + b) / 2);
      v[2] = n == 3 ? static_cast<double>(ivals[2]) : static_cast<double>(b);
      if (n == 3) v[1] = static_cast<double>(ivals[1]);
    } else {
      // Same filling rule as for integers, but the mean keeps its fraction: "1,2" gives 1, 1.5, 2.
      float a = vals[0], b = n >= 2 ? vals[1] : a;
      v[0] = a;
      v[1] = n == 1 ? a : (n == 2 ? (a + b) * 0.5f : vals[1]);
      v[2] = n == 3 ? vals[2] : b;
    }
  }
  // Applies to lists and expressions alike: the value is divided by the time step and rounded.
  // With a step of 0.5, 1.25 becomes 3 steps. A step that is not positive gives 0 instead of a
  // division by zero.
  if (kind == Kind::time) {
    float step = fu_sext.time_step;
    for (int k = 0; k < 3; ++k) {
      v[k] = step > 0 ? std::floor(static_cast<double>(static_cast<float>(v[k]) / step) + 0.5) : 0;
    }
  }
}

int32_t to_int(double d) {
  // The negated test also catches NaN, which fails every comparison. Clamping comes before the
  // cast because converting an out-of-range double to int32_t is undefined.
  if (!(d >= INT32_MIN)) return INT32_MIN;
  if (d > INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(d);
}

}  // namespace

// Decodes to whole numbers. On error the count and all three values are 0; values beyond the
// 32-bit range are clamped by to_int.
void fu_decode_3_valuei(tm_string_record_t nvalue, int16_t* num_values, int32_t* value1,
                        int32_t* value2, int32_t* value3, bool* error_found) {
  double v[3];
  decode(nvalue, Kind::integer, num_values, v, error_found);
  if (*error_found) v[0] = v[1] = v[2] = 0;
  *value1 = to_int(v[0]);
  *value2 = to_int(v[1]);
  *value3 = to_int(v[2]);
}

// Takes times in the unit of fu_sext.time_step and returns them as whole numbers of steps, so the
// result depends on the step set at the time of the call.
void fu_decode_3_valuet(tm_string_record_t nvalue, int16_t* num_values, int32_t* value1,
                        int32_t* value2, int32_t* value3, bool* error_found) {
  double v[3];
  decode(nvalue, Kind::time, num_values, v, error_found);
  if (*error_found) v[0] = v[1] = v[2] = 0;
  *value1 = to_int(v[0]);
  *value2 = to_int(v[1]);
  *value3 = to_int(v[2]);
}

// Decodes to floats with neither rounding nor clamping.
void fu_decode_3_valuer(tm_string_record_t nvalue, int16_t* num_values, float* value1,
                        float* value2, float* value3, bool* error_found) {
  double v[3];
  decode(nvalue, Kind::real, num_values, v, error_found);
  if (*error_found) v[0] = v[1] = v[2] = 0;
  *value1 = static_cast<float>(v[0]);
  *value2 = static_cast<float>(v[1]);
  *value3 = static_cast<float>(v[2]);
}

// Evaluates a bracketed expression for the three positions in parallel. Brackets are reduced from
// the inside out, each replaced by a value token, until fu_conv_simple_expr can finish a text
// without brackets. The caller must pass the outer brackets too.
void fu_conv_complex_expr(tm_string_record_t str, fu_array_3shreal_t result, bool* error_found) {
  result[0] = result[1] = result[2] = 0;
  *error_found = false;
  if (str.len < 1 || str.len > 200) {
    fu_debug(" FU_CONV_COMPLEX_EXPR : error :1: str.len : %d\n", str.len);
    return;
  }
  std::string s;
  // Leaves out the first and last character, the outer brackets, and all blanks: "(a + b)" becomes
  // "a+b".
  for (int32_t k = 1; k + 1 < str.len; ++k) {
    if (str.char_[k] != ' ') s += str.char_[k];
  }
  // Value tokens are this evaluator's own: a '^' in the user's text has no
  // four bytes behind it that anyone wrote.
  if (s.find('^') != std::string::npos) {
    fu_debug(" FU_CONV_COMPLEX_EXPR : error : \"^\" in the value \n");
    *error_found = true;
    return;
  }
  // Without an operator, bracket or point the text is a single name, and one lookup fills all
  // three positions.
  if (s.find_first_of("()/*-+.") == std::string::npos) {
    tm_string_record_t n = fu_rec(s);
    fu_find_parameter_value(n, result, error_found);
    if (*error_found) fu_find_property_inst_value(n, result, error_found);
    return;
  }
  int nl = 0, nr = 0;
  for (char c : s) {
    nl += c == '(';
    nr += c == ')';
  }
  if (nl != nr) {
    fu_debug(" FU_CONV_COMPLEX_EXPR : ERROR :2: nbl : %d  : nbr : %d\n", nl, nr);
    *error_found = true;
    return;
  }
  // One copy per position, since a name may have a different value in each. Tokens have a fixed
  // length, so the copies stay aligned and p and q found in the first hold for all three.
  std::string w[3] = {s, s, s};
  // Going from the last '(' to the first means no unreduced '(' lies inside the current pair. In
  // "2*(a+(b-1))" level 2 turns "(b-1)" into a token, then level 1 reduces the rest. Each step
  // removes one '(' behind the others, so their numbering holds.
  for (int level = nl; level >= 1; --level) {
    // The level-th '(' and the first ')' after it, stepping over tokens.
    const std::string& t = w[0];
    size_t p = std::string::npos, q = std::string::npos;
    int seen = 0;
    for (size_t k = 0; k < t.size(); ++k) {
      if (t[k] == '^') {
        // Together with the loop's own increment this moves past the whole token.
        k += token_len - 1;
        continue;
      }
      if (t[k] == '(' && ++seen == level) {
        p = k;
        break;
      }
    }
    if (p == std::string::npos) continue;
    for (size_t k = p + 1; k < t.size(); ++k) {
      if (t[k] == '^') {
        k += token_len - 1;
        continue;
      }
      if (t[k] == ')' && k > p + 1) {
        q = k;
        break;
      }
    }
    if (q == std::string::npos) continue;
    for (int k = 0; k < 3; ++k) {
      float v = 0;
      fu_conv_simple_expr(raw_rec(w[k].substr(p + 1, q - p - 1)), static_cast<int16_t>(k + 1), &v,
                          error_found);
      if (*error_found) {
        fu_debug(" FU_CONV_COMPLEX_EXPR :5: ERROR  FOUND \n");
        return;
      }
      // Both brackets go along with their content, so the token becomes an ordinary operand of the
      // surrounding text.
      w[k].replace(p, q - p + 1, token_of(v));
    }
  }
  if (!w[0].empty() && w[0][0] == '(') {
    fu_debug(" FU_CONV_COMPLEX_EXPR : ERROR :4: \"(\"  exist  \n");
    *error_found = true;
    return;
  }
  for (int k = 0; k < 3; ++k) {
    float v = 0;
    fu_conv_simple_expr(raw_rec(w[k]), static_cast<int16_t>(k + 1), &v, error_found);
    if (*error_found) {
      fu_debug(" FU_CONV_COMPLEX_EXPR :6: ERROR  FOUND \n");
      // Positions already computed are cleared, so a failure in a later one leaves no mixed
      // result.
      result[0] = result[1] = result[2] = 0;
      return;
    }
    result[k] = v;
  }
}

// Evaluates text without brackets from left to right, for one position itim (1 to 3). sum holds
// the finished terms and term the product in progress. In "2+3*4-1" sum becomes 2, term 3, sum 14
// and finally 13.
void fu_conv_simple_expr(tm_string_record_t str, int16_t itim, float* result, bool* error_found) {
  *result = 0;
  *error_found = false;
  if (str.len < 1 || str.len > 200) {
    fu_debug(" FU_CONV_SIMPLE_EXPR : error :0: str.len : %d\n", str.len);
    return;
  }
  // Token bytes may be anything: take the text byte for byte.
  std::string s(str.char_, static_cast<size_t>(str.len));
  size_t pos = 0;
  // A leading sign is taken as the operator before the first operand; otherwise '+' adds that
  // operand to zero.
  char before = '+';
  if (s[0] == '+' || s[0] == '-') {
    before = s[0];
    pos = 1;
  }
  float sum = 0, term = 0;
  for (;;) {
    float v = 0;
    if (pos < s.size() && s[pos] == '^') {
      if (pos + token_len > s.size()) {
        fu_debug(" FU_CONV_SIMPLE_EXPR : error :3: value token cut \n");
        *error_found = true;
        return;
      }
      // The bytes are copied rather than read through a float pointer, as the token may lie at any
      // alignment.
      std::memcpy(&v, &s[pos + 1], 4);
      pos += token_len;
      if (pos < s.size() && !is_op(s[pos])) {
        fu_debug(" FU_CONV_SIMPLE_EXPR : error :3: op1 : \"%c\"\n", s[pos]);
        *error_found = true;
        return;
      }
    } else {
      // An operand ends at any operator character, so the sign in an exponent such as "1e-5" would
      // also split it.
      size_t end = pos;
      while (end < s.size() && !is_op(s[end]) && s[end] != '^') ++end;
      std::string operand = s.substr(pos, end - pos);
      // Reached when two operators follow each other or the text ends in one: "a*-b" and "a+" are
      // both errors.
      if (operand.empty()) {
        fu_debug(" FU_CONV_SIMPLE_EXPR : error :5: Invalid streal_len : %d\n", 0);
        *error_found = true;
        return;
      }
      char c0 = operand[0];
      // A first letter or underscore marks a name; anything else must convert as a number.
      if ((c0 >= 'A' && c0 <= 'Z') || (c0 >= 'a' && c0 <= 'z') || c0 == '_') {
        if (!name_value(operand, itim, &v)) {
          fu_debug(" FU_CONV_SIMPLE_EXPR : error :FP: streal : \"%.*s\"\n",
                   static_cast<int>(operand.size()), operand.c_str());
          *error_found = true;
          return;
        }
      } else {
        tm_string_record_t r = fu_rec(operand);
        bool bad = false;
        tm_string_to_shortreal(&r, &v, &bad);
        if (bad) {
          fu_debug(" FU_CONV_SIMPLE_EXPR : error :3: streal : \"%.*s\"\n",
                   static_cast<int>(operand.size()), operand.c_str());
          *error_found = true;
          return;
        }
      }
      pos = end;
      if (pos < s.size() && s[pos] == '^') {  // a value written right before a bracket
        fu_debug(" FU_CONV_SIMPLE_EXPR : error :3: op1 : \"%c\"\n", '(');
        *error_found = true;
        return;
      }
    }
    bool at_end = pos >= s.size();
    // The end of the text acts like a '+', which closes the last term into sum.
    char after = at_end ? '+' : s[pos];
    bool term_ends = after == '+' || after == '-';
    if (before == '/' && v == 0) {
      fu_debug(" FU_CONV_SIMPLE_EXPR : error : div by 0 : \n");
      *error_found = true;
      return;
    }
    switch (before) {
      case '+':
        // An operand followed by '+' or '-' is a whole term and goes straight into sum; before '*'
        // or '/' it only starts a product.
        if (term_ends)
          sum = sum + v;
        else
          term = v;
        break;
      case '-':
        if (term_ends)
          sum = sum - v;
        else
          term = -v;
        // The sign travels with the term, so "-2*3" starts with -2 and adds -6.
        break;
      case '*':
        if (term_ends)
          sum = sum + term * v;
        else
          term = term * v;
        break;
      // Only '/' is left here, and a zero divisor has already been rejected above.
      default:
        if (term_ends)
          sum = sum + term / v;
        else
          term = term / v;
        break;
    }
    if (at_end) break;
    before = after;
    ++pos;
  }
  *result = sum;
}

void fu_find_parameter_value(tm_string_record_t name, fu_array_3shreal_t valuer,
                             bool* error_found) {
  valuer[0] = valuer[1] = valuer[2] = 0;
  *error_found = false;
  // The first match wins; the second bound keeps the index within fu_max_prop_type even if the
  // count is larger.
  for (int32_t k = 0; k < fu_sext.nbof_parameter && k < fu_max_prop_type; ++k) {
    if (tm_string_iden_string(&fu_sext.parameter[k].name, &name)) {
      for (int i = 0; i < 3; ++i) valuer[i] = fu_sext.parameter[k].nvalue[i];
      return;
    }
  }
  *error_found = true;
}

// The name's place in fu_sext.property_instance gives the offset of its value record from the
// enclosing macro's first_prop. error_found stays true until a value has been read.
void fu_find_property_inst_value(tm_string_record_t name, fu_array_3shreal_t valuer,
                                 bool* error_found) {
  valuer[0] = valuer[1] = valuer[2] = 0;
  *error_found = true;
  int32_t k = 0;
  for (; k < fu_sext.nbof_property_instance && k < fu_max_prop_type; ++k) {
    if (tm_string_iden_string(&fu_sext.property_instance[k].name, &name)) break;
  }
  if (k >= fu_sext.nbof_property_instance || k >= fu_max_prop_type) return;
  // With no enclosing macro there is nothing to look up, so the name simply counts as not found.
  if (fu_sext.max_macro_cur <= 0 || fu_pext.expand_level <= 1) return;
  if (fu_pext.macro_level < 1 || fu_pext.macro_level > fu_sext.max_macro_cur) {
    fu_debug(" FU_FIND_PROPERTY_INST_VALUE : macro_level  : %d   : max_macro_cur  : %d\n",
             fu_pext.macro_level, fu_sext.max_macro_cur);
    fu_error_stop();
  }
  const fu_macro_record_t* m = fu_ptrto_macro_rec(fu_pext.macro_level);
  // Added in 64 bits so the sum cannot overflow before the range check. With first_prop 11 and k 2
  // the record is 13.
  int64_t prop = static_cast<int64_t>(m->first_prop) + k;
  if (prop < 1 || prop > fu_max_index || prop > fu_sext.max_prop_cur) {
    fu_debug(" FU_FIND_PROPERTY_INST_VALUE : prop_index : %lld  : first_prop : %d",
             static_cast<long long>(prop), m->first_prop);
    fu_debug("   name_ind  : %d\n", k + 1);
    fu_debug("   max_prop_cur : %d\n", fu_sext.max_prop_cur);
    fu_error_stop();
  }
  const fu_prop_record_t* p = fu_ptrto_prop_rec(static_cast<int32_t>(prop));
  switch (p->prop_type) {
    case fu_prop_integer:
      for (int i = 0; i < 3; ++i) valuer[i] = static_cast<float>(p->valuei[i]);
      break;
    case fu_prop_time:
      // Times are stored as steps and turned back into time units here, so they can be mixed with
      // plain numbers in an expression; decode converts the final result to steps again.
      for (int i = 0; i < 3; ++i) valuer[i] = static_cast<float>(p->valuet[i]) * fu_sext.time_step;
      break;
    case fu_prop_real:
      for (int i = 0; i < 3; ++i) valuer[i] = p->valuer[i];
      break;
    default:
      return;
  }
  *error_found = false;
}

// Reads a level character, an optional strength letter and an optional closing F, in either case.
// The state is 4 * strength + level: "0Z" gives 4 * 1 + 1 = 5, and "XRF" gives 10 with fixed set.
void fu_statechar_state(tm_string_record_t statechar, uint8_t* state, bool* fixed,
                        bool* error_found) {
  *state = 0;
  *fixed = false;
  *error_found = true;
  int32_t n = statechar.len;
  if (n < 1 || n > 3) return;
  const char* c = statechar.char_;
  auto level = [](char ch) {
    switch (ch) {
      case 'I':
      case 'i':
        return 0;
      case '0':
        return 1;
      case 'X':
      case 'x':
        return 2;
      case '1':
        return 3;
      default:
        return -1;
    }
  };
  auto strength = [](char ch) {
    switch (tm_upper_case(ch)) {
      case 'U':
        return 0;
      case 'Z':
        return 1;
      case 'R':
        return 2;
      case 'W':
        return 3;
      case 'S':
        return 4;
      default:
        return -1;
    }
  };
  // The mark needs a character before it, so a lone "F" is tried as a level and rejected.
  bool f = (c[n - 1] == 'f' || c[n - 1] == 'F') && n >= 2;
  int lv = level(c[0]);
  // Without a strength letter the strength is that of 'S', so "1" gives 4 * 4 + 3 = 19.
  int st = 4;
  int body = f ? n - 1 : n;  // characters before the fixed mark
  // Three characters are valid only if the last is the fixed mark.
  if (lv < 0 || body > 2) return;
  if (body == 2) {
    st = strength(c[1]);
    if (st < 0) return;
  }
  *state = static_cast<uint8_t>(4 * st + lv);
  *fixed = f;
  *error_found = false;
}
