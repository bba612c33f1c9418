/*
 * Draws and runs the three clickable controls. Keys reach onKey, which changes the state and
 * reports through callbacks; draw then reads that state when the control is next painted. A button
 * keeps no pressed state and goes straight to press, while the check box and the radio button flip
 * checked and call changed. Radio buttons find their group by walking the owner's controls, so
 * exclusion needs an owner window.
 */
#include "platform/term/button.h"

#include "platform/term/menu.h"
#include "platform/term/window.h"

namespace term {

// A negative width means fit the text: a plain label of 6 bytes gives 8 cells, two of them for the
// brackets. The size is taken before label is moved from l, because the base is built first.
Button::Button(int row, int col, std::string l, int width)
    : Control(row, col, width < 0 ? int(MenuBar::plain(l).size()) + 2 : width), label(std::move(l)) {}

char Button::mnemonic() const {
  char m;
  MenuBar::plain(label, &m);
  return m;
}

// Both actions may run for one press, onPress before the owner's command.
void Button::press() {
  if (onPress) onPress();
  if (command && owner) owner->execute(command);
}

bool Button::onKey(const Key& k) {
  if (k.is(KeyCode::Enter) || k.is(KeyCode::Mouse) || (k.isChar() && k.text == " ")) {
    press();
    return true;
  }
  return false;
}

void Button::draw(Canvas& c, bool focused) const {
  Attr a = colour ? *colour : focused ? Palette::selected() : Palette::field();
  // Being disabled wins even over the owner's own colour; the bold of a default button is added
  // after that, so it survives.
  if (!enabled) a = Palette::locked();
  if (isDefault) a.style |= kBold;
  c.fill(0, 0, 1, width, a);
  int inner = width - 2;
  std::string shown = MenuBar::plain(label);
  // Centres the text between the brackets: width 12 and 5 bytes of text give inner 10 and lead 2,
  // so the text starts at column 3. Text too long gets lead 0 and is cut at inner.
  int lead = std::max(0, (inner - int(shown.size())) / 2);
  c.glyphs(0, 0, "[", a);
  c.text(0, 1 + lead, shown, a, std::max(0, inner - lead));
  c.glyphs(0, width - 1, "]", a);
}

// Three cells for the mark, then a blank and the label if there is one: a label of 4 bytes makes 8
// cells. draw relies on this when it puts the label at column 4.
CheckBox::CheckBox(int row, int col, std::string l)
    : Control(row, col, 3 + (l.empty() ? 0 : int(l.size()) + 1)), label(std::move(l)) {}

bool CheckBox::onKey(const Key& k) {
  if (k.is(KeyCode::Mouse) || (k.isChar() && k.text == " ")) {
    checked = !checked;
    changed();
    return true;
  }
  return false;
}

void CheckBox::draw(Canvas& c, bool focused) const {
  Attr a = attr(focused);
  c.glyphs(0, 0, checked ? "[X]" : "[ ]", a);
  if (!label.empty()) c.text(0, 4, label, background(), width - 4);
}

RadioButton::RadioButton(int row, int col, std::string l, int g)
    : Control(row, col, 4 + int(l.size())), label(std::move(l)), group(g) {}

void RadioButton::check() {
  // The others are cleared without their onChange being called; without an owner nothing else is
  // cleared.
  if (owner)
    for (Control* c : owner->controls())
      if (auto* r = dynamic_cast<RadioButton*>(c); r && r != this && r->group == group) r->checked = false;
  checked = true;
}

bool RadioButton::onKey(const Key& k) {
  if (k.is(KeyCode::Mouse) || (k.isChar() && k.text == " ")) {
    bool was = checked;
    check();
    // Choosing the button that is already checked uses up the key but reports no change.
    if (!was) changed();
    return true;
  }
  return false;
}

void RadioButton::draw(Canvas& c, bool focused) const {
  Attr a = attr(focused);
  c.glyphs(0, 0, checked ? "(*)" : "( )", a);
  c.text(0, 4, label, background(), width - 4);
}

}  // namespace term
