// Screen fields and their controls: what every frame window (WinInpt, WinPopu, WinShet, WinProc,
// WinPrnt) types into.
//
// A module describes each input of its window as one scrfid_st (place on the cell grid, type,
// width, attribute, kind of control, its value) and hands the array to its frame; the frame makes
// the controls (Wg4), shows the values in them (setFidText) and reads them back (getFidText).
// The module owns the array and the value buffers; the frame owns the controls it made.
//
// Values: a 'C' or 'D' field points at a text buffer of at least limit + 1 bytes (limit: the
// decimals of a 'C' field when above 0, else its width), zero-ended; the frame never writes more
// than limit bytes and a terminator, and a cut never splits a two-byte character. A date is the
// text in its mask form ("YY/MM/DD"). An 'N' field points at a double.
//
// The controls are thin layers over the terminal's: CEdit1 over term::Edit, CCbEdit (the
// formatted edit of "CBEDIT") over term::FormatEdit, CCombo1 over term::Combo, CButton1 over
// term::Button (push buttons "CBUTTON", "OK", "CANCEL"), CCheck1 and CRadio1 over term::CheckBox and
// term::RadioButton ("CHECK", "RADIO"). The window reports every focus move to its frame
// (term::Window::onFocusChange), so a control needs no focus notice of its own.
#pragma once

#include <string>
#include <string_view>

#include "platform/term/button.h"
#include "platform/term/combo.h"
#include "platform/term/edit.h"
#include "platform/term/format_edit.h"

// Window styles a module may add in preFidStyle (their Windows names): upper-case input, a
// password (never shown: each character draws as "*"), right alignment, digits only.
enum : unsigned {
  ES_RIGHT = 0x0002, ES_UPPERCASE = 0x0008, ES_PASSWORD = 0x0020, ES_NUMBER = 0x2000,
  WS_TABSTOP = 0x00010000, WS_DISABLED = 0x08000000,
};

// One screen field. Field index i has control id 400 + i; the array order is the focus order.
struct scrfid_st {
  int res1 = 0, res2 = 0;      // not used
  int row = 0, col = 0;        // cell of the control on the window's grid, from 0
  char type = 'C';             // 'C' text, 'D' date, 'N' number
  short width = 0;             // cells shown and typed; 'N': width of the formatted number
  short decimals = 0;          // 'N': decimal places; 'C': when above 0, the input limit
  char attr = 'G';             // 'G' editable, 'L' locked (control disabled)
  void* value = nullptr;       // char[limit + 1] for 'C' / 'D', double for 'N'
  const char* kind = "NULL";   // "CBEDIT", "CEDIT", "CMEDIT", "CCOMBO", "CBUTTON", "CHECK",
                               // "RADIO", "OK", "CANCEL", "NULL"
  term::Control* control = nullptr;  // made by the frame (Wg4) unless the module set one
  int id = 0;                  // 400 + index (the frame sets it in Wg4 when 0)
  const char* mask = nullptr;  // mask of a text or date "CBEDIT": "99/99/99", "XXXXXXXX"
  int changed = 0;             // 1 once the control differed from the value; never cleared here

  // The kinds, compared as the modules spell them.
  bool is(const char* k) const;
  bool isButton() const { return is("CBUTTON") || is("OK") || is("CANCEL"); }
  // The input limit of a text: decimals when above 0 for 'C', else width.
  int limit() const { return type == 'C' && decimals > 0 ? decimals : width; }
  char* text() const { return static_cast<char*>(value); }     // 'C' / 'D'
  double* number() const { return static_cast<double*>(value); }  // 'N'
  // Stores a text into the value: cut to the limit on a character boundary, then blank-padded
  // to the limit when pad (zero-ended either way). Nothing when the field has no text value.
  void setText(std::string_view t, bool pad = true) const;
  // The value text without its trailing blanks ("" for a field without a text value).
  std::string trimmed() const;
};

// Fills one field record (the modules' intFid writes one line per field).
scrfid_st fid(int row, int col, char type, int width, int decimals, char attr, void* value,
              const char* kind, const char* mask = nullptr);

// The edit of "CEDIT" / "CMEDIT" fields (and of unknown kinds).
class CEdit1 : public term::Edit {
 public:
  using term::Edit::Edit;
};

// The formatted edit of "CBEDIT" fields: mask (dates, codes) or number form.
class CCbEdit : public term::FormatEdit {
 public:
  using term::FormatEdit::FormatEdit;
};

// The drop-down list of "CCOMBO" fields; the value is the first character of the chosen item.
class CCombo1 : public term::Combo {
 public:
  using term::Combo::Combo;
};

// The push buttons: "CBUTTON" ("..." beside a field: opens its pick list), "OK" ("確定"),
// "CANCEL" ("取消").
class CButton1 : public term::Button {
 public:
  using term::Button::Button;
  term::Color textColour = term::kBlack;  // kept for the look of the Windows buttons
  // A label wider than the button ("..." in three cells) is drawn without brackets.
  void draw(term::Canvas& c, bool focused) const override;
};

class CCheck1 : public term::CheckBox {
 public:
  using term::CheckBox::CheckBox;
};

class CRadio1 : public term::RadioButton {
 public:
  using term::RadioButton::RadioButton;
};

// Number texts of the fields: value with decimals, right-aligned in width cells ("" padding
// never cuts a digit: a value wider than width comes out whole).
std::string fidNumber(double value, int width, int decimals);
// The number a text holds: leading blanks, a sign, digits, a point, separators ","; anything
// else ends it. "" gives 0.
double fidParse(std::string_view text);
// interface settled
