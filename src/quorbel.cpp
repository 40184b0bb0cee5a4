#include "quorbel.h"

#include "base/output.h"

namespace {
ChatSettings g_settings;
}

void configureQuorbel(const ChatSettings& settings) { g_settings = settings; }

std::string quorbel(const std::string&) {
  base::WriteStdout("ChatCompletion error: the chat client is not built yet\n");
  return "";
}
