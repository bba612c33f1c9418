// The formatted edit: a one-line field driven by properties, in one of three forms.
//
//  - Mask (format type 2): a mask such as "99/99/99" or "XXXXXXXX". Mask characters: 9 and # a
//    digit; A and a a letter or digit; ? a letter; X, C and & any character. Every other mask
//    character is a literal that stands in the field and is passed over. Empty places show the
//    prompt character ("_"); typing overwrites (overtype). A double-byte character takes two
//    adjacent any-character places; where it does not fit it is refused. Text gives the places with
//    blanks for empty ones, with the literals unless FormatStripping is on.
//  - Number (format type 3): digits, a sign and, with Decimals, a decimal point; at most MaxLength
//    characters (the sign and the point count, separators do not), at most Decimals after the
//    point. Shown right-aligned, with ThouSeparatorChar between groups of three when
//    ThouSeparatorEnabled. Text is the plain value ("-1234.5"), never cut: value() is the whole
//    number.
//  - Text (any other type): a plain edit of MaxLength bytes.
//
// Entering the field selects all of it (SelStart 0, SelLength the whole), so the first key
// replaces the value; the owner may set another selection after entry.
#pragma once

#include <string>

#include "platform/term/control.h"
#include "platform/term/edit.h"

namespace term {

class FormatEdit : public Control {
 public:
  enum : int { kText = 0, kMask = 2, kNumber = 3 };
  FormatEdit(int row, int col, int width);

  int formatType() const { return type_; }
  void setFormatType(int t);
  int maxLength() const { return maxLen_; }
  void setMaxLength(int n);
  int decimals() const { return decimals_; }
  void setDecimals(int n) { decimals_ = n < 0 ? 0 : n; }
  bool thouSeparatorEnabled() const { return thou_; }
  void setThouSeparatorEnabled(bool on) { thou_ = on; }
  char thouSeparatorChar() const { return thouChar_; }
  void setThouSeparatorChar(char c) { thouChar_ = c; }
  const std::string& mask() const { return mask_; }
  void setMask(std::string_view m);
  bool allowPrompt() const { return allowPrompt_; }
  void setAllowPrompt(bool on) { allowPrompt_ = on; }
  bool formatStripping() const { return stripping_; }
  void setFormatStripping(bool on) { stripping_ = on; }
  char promptChar() const { return prompt_; }
  void setPromptChar(char c) { prompt_ = c ? c : '_'; }
  std::string text() const;
  void setText(std::string_view t);
  int selStart() const;
  int selLength() const;
  void setSelStart(int n);
  void setSelLength(int n);

  double value() const;         // the number form's value
  std::string display() const;  // what the field shows
  int cursor() const;           // mask: the place of the cursor; number: the end

  bool onKey(const Key& k) override;
  void draw(Canvas& c, bool focused) const override;
  void focusIn() override;
  int cursorCol() const override;

 private:
  bool isPlace(int i) const;
  bool accepts(int i, unsigned char c) const;
  int nextPlace(int i) const;  // the first place after i (size when none)
  int prevPlace(int i) const;  // the start of the character before i (-1 when none)
  void clearAt(int i);         // empties the character at place i (both halves)
  bool typeMask(std::string_view ch);
  bool typeNumber(std::string_view ch);
  std::string grouped(std::string_view plain) const;

  int type_ = kText;
  int maxLen_;
  int decimals_ = 0;
  bool thou_ = false;
  char thouChar_ = ',';
  std::string mask_;
  bool allowPrompt_ = false, stripping_ = false;
  char prompt_ = '_';
  // Mask form: one byte per mask position ('\0' an empty place) and whether it is a trail byte.
  std::string val_;
  std::string trail_;
  int cur_ = 0;
  int selStart_ = 0, selLen_ = 0;
  std::string num_;  // number form: the plain value
  Edit plain_;       // text form
};

}  // namespace term
