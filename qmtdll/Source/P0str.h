// Text routines on fixed-width, blank-padded texts of the active code page: padding, trimming,
// cutting, number pictures with thousands separators, Chinese numerals, identity and business
// number checks, rounding.
//
// space, space1, replicate, descend, trim, sub_str and pic_num answer in the shared text results,
// ltrim in its own: each call takes the next of eight texts of its group, so a result stays as it
// is across the next seven calls of the group (and passing a result back in is safe). Results
// have no fixed length. A stated width cuts on a character boundary and pads with blanks.
#pragma once

#include <string>

namespace qmt {
// Eight result texts that calls of one routine group take in turn (one set per thread).
class ResultRing {
 public:
  char* put(std::string text);

 private:
  std::string slot_[8];
  unsigned next_ = 0;
};
}  // namespace qmt

char* space(int n);                      // n blanks
char* space(char* buffer, int n);        // the buffer filled with n blanks and terminated
char* space1(int n);                     // n "?"
char* replicate(const char* text, int n);
char* descend(const char* text);         // each byte b as (159 - b) mod 256
char* trim(const char* text);            // without trailing blanks, CR and LF
char* ltrim(const char* text);           // without leading blanks
// length bytes from position start (from 1), both ends on character boundaries: a character
// cut by the end is left out, a start inside a character begins after it.
char* sub_str(const char* text, int start, int length);
// The number text with thousands separators; decimals -1 finds the point, 0 means none. A text
// holding "*" (an overflowed field) gives "*", one that is no number a row of "*".
char* pic_num(const char* text, int decimals);
int empty(const char* text);             // 1 for an empty text or blanks only, else 0
void zro_str(char* text);                // every blank becomes "0"
void zro_spc(char* text);                // the blanks, as "0", moved to the front
char* l_adjust(char* text);              // leading blanks moved to the end
char* r_adjust(char* text);              // trailing blanks moved to the front
// dst holds src cut on a character boundary or blank-padded to size - 1 bytes, terminated.
void u4ncpy1(char* dst, const char* src, int size);
// The value half up at decimals places; a negative value is cut toward zero (the tax rule
// relies on it). The second argument is not used.
double round(double value, int unused, int decimals);
const char* tur_word(int digit);         // "零" "壹" ... "玖", two blanks for other numbers
void to_word(char* dst, double value);   // the value in formal Chinese numerals
std::string to_word(double value);
int chk_id(const char* id);              // national identity number: 0 valid, 1 invalid
int chk_pno(const char* number);         // business number: 1 valid, -1 invalid
