// The small modal question windows over a parent window: CAnsMsg asks for a line of text, a
// masked text or a number after a prompt; CPasMsg for a password; CChoMsg for one answer out of
// a short list. ans_msg and pas_msg build one, run it and give its result.
//
// Keys (shown in the key bar): Enter answers OK ("確定"), Esc cancels ("取消"), Tab moves between
// the input and the buttons. Either way the typed text is copied back into the caller's buffer
// blank-filled to the buffer's width (cut on a character boundary), so callers trim. A password
// is shown as one "*" per byte, never copied to the clipboard and never logged.
// CChoMsg: the first character of an answer (a letter in either case) picks it, as do Up/Down
// and Enter on its button; Esc or "取消" cancels.
//
// Without a running window system (no term::App) the boxes answer Cancel and leave the buffer
// as it was, blank-filled to its width.
#pragma once

#include <string>
#include <vector>

#include "platform/term/window.h"

// Style bits for CAnsMsg::assignStyle, as the field edits take them.
enum : unsigned long { ANS_UPPERCASE = 0x0008 };

class CAnsMsg {
 public:
  explicit CAnsMsg(term::Window* parent);
  void assignTitle(const char* title);
  void assignStyle(unsigned long style);
  // Text input as wide as the buffer (a char buffer: its current strlen; a string: its size),
  // starting with its text without trailing blanks. 1 OK, 2 Cancel.
  int DoModal(const char* prompt, char* buffer);
  int DoModal(const char* prompt, std::string& buffer);
  // The same through the formatted edit with the mask ("99/99/99" …, "_" places).
  int DoModal(const char* prompt, char* buffer, const char* mask);
  int DoModal(const char* prompt, std::string& buffer, const char* mask);
  // A number of width characters with decimals; the typed value goes into *value either way.
  int DoModal(const char* prompt, double* value, int width, int decimals);

 private:
  int text(const char* prompt, std::string& buffer, const char* mask);
  term::Window* parent_;
  std::string title_;
  unsigned long style_ = 0;
};

class CPasMsg {
 public:
  explicit CPasMsg(term::Window* parent);
  void assignTitle(const char* title);
  int DoModal(const char* prompt, char* buffer);
  int DoModal(const char* prompt, std::string& buffer);

 private:
  term::Window* parent_;
  std::string title_;
};

class CChoMsg {
 public:
  explicit CChoMsg(term::Window* parent);
  void assignTitle(const char* title);
  void add(const char* answer);
  // 1 when an answer was chosen, 2 when cancelled.
  int DoModal();
  // The first character of the chosen answer; 0 when none was chosen.
  char getResult() const { return result_; }

 private:
  term::Window* parent_;
  std::string title_;
  std::vector<std::string> answers_;
  char result_ = 0;
};

int ans_msg(term::Window* parent, const char* prompt, char* buffer);
int ans_msg(term::Window* parent, const char* prompt, std::string& buffer);
int ans_msg(term::Window* parent, const char* prompt, char* buffer, const char* mask);
int ans_msg(term::Window* parent, const char* prompt, std::string& buffer, const char* mask);
int ans_msg(term::Window* parent, const char* prompt, double* value, int width, int decimals);
int pas_msg(term::Window* parent, const char* prompt, char* buffer);
int pas_msg(term::Window* parent, const char* prompt, std::string& buffer);

// interface settled
