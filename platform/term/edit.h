// A one-line edit of a byte length. Texts are code-page bytes: the cursor and the keys move over
// whole characters, Backspace and Delete remove a whole character, and a character that does not
// fit in the length is refused (never half of it stored). Upper-casing changes ASCII letters only.
// Entering the edit selects its whole text, so the first key typed replaces it.
// Ctrl+C / Ctrl+X / Ctrl+V copy, cut and paste through the clipboard; a password is never copied.
#pragma once

#include <string>

#include "platform/term/control.h"

namespace term {

class Edit : public Control {
 public:
  Edit(int row, int col, int width, int limit = -1);  // limit < 0: width bytes

  int limit;
  bool upperCase = false, password = false, rightAlign = false;

  const std::string& text() const { return text_; }
  void setText(std::string_view t);  // cut to the limit on a character boundary
  int cursor() const { return cur_; }  // a byte position, always on a character boundary
  void setCursor(int pos);
  int selStart() const { return selStart_; }
  int selLength() const { return selLen_; }
  void select(int start, int length);  // widened to whole characters
  void selectAll() { select(0, int(text_.size())); }

  bool onKey(const Key& k) override;
  void draw(Canvas& c, bool focused) const override;
  void focusIn() override;
  int cursorCol() const override { return col_; }

  // A character boundary at or before pos, and the boundaries around pos (scanning from the start).
  static int boundary(std::string_view t, int pos);
  static int prev(std::string_view t, int pos);
  static int next(std::string_view t, int pos);

 private:
  bool insert(std::string_view ch);  // false when it does not fit
  void eraseSelection();

  std::string text_;
  int cur_ = 0, selStart_ = 0, selLen_ = 0;
  mutable int scroll_ = 0, col_ = 0;
};

}  // namespace term
