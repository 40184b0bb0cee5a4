// The length below which a record's text is too short to brief.
#ifndef NEWSBRIEF_MODEL_CONTENT_THRESHOLD_H_
#define NEWSBRIEF_MODEL_CONTENT_THRESHOLD_H_

#include <cstddef>

inline constexpr size_t kContentThreshold = 300;  // bytes

#endif  // NEWSBRIEF_MODEL_CONTENT_THRESHOLD_H_
