// A record's output lines, held until the records before it are done, so
// that the output reads as if the records ran one by one.
#ifndef NEWSBRIEF_PASS_HELD_OUTPUT_H_
#define NEWSBRIEF_PASS_HELD_OUTPUT_H_

#include <string>
#include <vector>

class HeldOutput {
 public:
  // Writes `text` whole to `fd` once released, at once when it already is.
  void Print(int fd, std::string text);
  // Writes the held lines, in order; the later ones go out at once.
  void Release();

 private:
  struct Line {
    int fd;
    std::string text;
  };

  bool released_ = false;
  std::vector<Line> held_;
};

#endif  // NEWSBRIEF_PASS_HELD_OUTPUT_H_
