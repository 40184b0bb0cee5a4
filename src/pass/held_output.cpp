/*
 * Queues lines until Release() writes them in order, then passes later ones straight through.
 */
#include "pass/held_output.h"

#include "base/output.h"

void HeldOutput::Print(int fd, std::string text) {
  if (released_) {
    base::WriteWhole(fd, text);
  } else {
    held_.push_back(Line{fd, std::move(text)});
  }
}

void HeldOutput::Release() {
  released_ = true;
  for (const Line& line : held_) base::WriteWhole(line.fd, line.text);
  held_.clear();
  // clear() alone keeps the capacity.
  held_.shrink_to_fit();
}
