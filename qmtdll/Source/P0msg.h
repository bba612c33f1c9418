// Message boxes, the internal-error box and the tones.
//
// The boxes, the lock-wait text and its keys go to the presenter installed with qmt::setUi (tests
// install one that answers by script); without one to the window system when the program runs it
// (term::App::current()); else to the console: the box on standard error and the answer from the
// terminal, or the default button when there is none. Texts are bytes of the active code page.
#pragma once

#include <functional>
#include <string>

// Shows the texts one per line (a leading "#" is dropped) and gives the button pressed. Level 0
// OK with the exclamation icon, 1 OK with the information icon, 2 Yes/No/Cancel with the question
// icon and Cancel as default, 3 OK with the stop icon. The list ends with a null pointer.
int msg(int level, const char* text, ...);
// Yes/No question, No as default: 1 for Yes, 0 otherwise.
int yn_msg(const char* text);
// The internal-error box. The first call of a run shows the box and returns 0; any later call
// flushes and closes every table, removes the process's own work files and ends the process.
int u0error(int code, const char* text1 = nullptr, const char* text2 = nullptr);
// The explanation box of an engine error code.
void errInfo(const char* text, int code);

void SOUND1(int note, int length);
void y4Beep(int kind);
void note_song();
void song(int number);
void sbee();

namespace qmt {

// Message box results, as the platform's message box gives them.
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

enum class Buttons { ok, yesNoCancel, yesNo };
enum class Icon { exclamation, information, question, stop };

struct Box {
  std::string text;       // lines ended by "\n"
  Buttons buttons = Buttons::ok;
  Icon icon = Icon::exclamation;
  int defaultButton = 0;  // 0-based position of the default button
  bool copyable = false;  // Ctrl+C copies the text to the clipboard
};

// What the boxes, the lock waits and the tones need of the screen. Empty members fall back to the
// console.
struct Ui {
  // Shows the box modally; gives IDOK, IDCANCEL, IDYES or IDNO.
  std::function<int(const Box&)> box;
  // Shows (non-empty) or clears (empty) the text of a wait in the status line.
  std::function<void(const std::string&)> status;
  // Waits up to ms milliseconds for a key: 27 for Esc, another positive code, or -1 for none.
  std::function<int(int ms)> key;
  // Puts a text on the clipboard.
  std::function<void(const std::string&)> clipboard;
  // Shows the last words before the process ends (the program gives its screen back here).
  std::function<void(const std::string&)> fatal;
  // A tone of hz hertz for ms milliseconds.
  std::function<void(int hz, int ms)> beep;
};

// Installs the presenter (members left empty use the console); gives back the previous one.
Ui setUi(Ui ui);
const Ui& ui();

// The number of internal errors so far in this process.
int internalErrors();
// The frequency of note n of the tone table (1..92, note 54 is 440 Hz), 0 outside it.
int noteHz(int note);

}  // namespace qmt
