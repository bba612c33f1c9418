// Push button, check box and radio button. A button is pressed by Enter, Space, a click or its
// mnemonic (the character after "&" in its label, typed where the focused control does not take
// it, or with Alt); a check box and a radio button change by Space or a click. Radio buttons of
// one group in one window exclude each other.
#pragma once

#include <functional>
#include <string>

#include "platform/term/control.h"

namespace term {

class Button : public Control {
 public:
  Button(int row, int col, std::string label, int width = -1);
  std::string label;  // code-page text; "&" marks the mnemonic
  char mnemonic() const;  // lower case; 0 when none
  bool isDefault = false;
  int command = 0;                // run on the owner window when pressed, if set
  std::function<void()> onPress;  // called when pressed
  void press();
  bool onKey(const Key& k) override;
  void draw(Canvas& c, bool focused) const override;
};

class CheckBox : public Control {
 public:
  CheckBox(int row, int col, std::string label = {});
  std::string label;
  bool checked = false;
  bool onKey(const Key& k) override;
  void draw(Canvas& c, bool focused) const override;
  int cursorCol() const override { return 1; }
};

class RadioButton : public Control {
 public:
  RadioButton(int row, int col, std::string label, int group = 0);
  std::string label;
  int group;
  bool checked = false;
  void check();  // checks this one and clears the others of its group
  bool onKey(const Key& k) override;
  void draw(Canvas& c, bool focused) const override;
  int cursorCol() const override { return 1; }
};

}  // namespace term
