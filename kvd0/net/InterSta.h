// CInterSta: the modeless status box of the internet transport ("網際網路連線現狀"): what the
// transport is doing, the server address, and a Cancel button ("取消", also Esc). Cancel only
// marks the box; the operation that made it decides what a cancel means. While it is up the
// window below takes no keys; CheckCancelButton handles the keys already waiting.
// Without a running window system the box is not shown and the calls only keep their texts.
#pragma once

#include <memory>
#include <string>

#include "platform/term/window.h"

class CInterSta {
 public:
  explicit CInterSta(unsigned captionId = 326);
  virtual ~CInterSta();
  CInterSta(const CInterSta&) = delete;
  CInterSta& operator=(const CInterSta&) = delete;

  virtual bool Create(term::Window* parent);
  void SetStatus(const char* text);
  void SetHTTP_ADDR(const char* text);
  void SetCancel() { cancelFlag = 1; }
  // Handles the keys waiting, then gives the cancel mark (1 or 0) and clears it.
  int CheckCancelButton();
  virtual void DestroyWindow();
  bool exists() const { return box_ != nullptr; }
  const std::string& status() const { return status_; }

  int parentOff = 0;
  int cancelFlag = 0;

 private:
  class Box;
  std::unique_ptr<Box> box_;
  std::string status_, address_;
  unsigned captionId_;
};
