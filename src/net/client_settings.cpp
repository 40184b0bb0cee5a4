/*
 * Holds the process-wide bounds and proxy selector behind one mutex; each reader takes a copy of
 * the value or of the shared pointer under the lock, so what it holds stays consistent while
 * another thread replaces it.
 */
#include "net/client_settings.h"

#include <memory>
#include <mutex>

namespace net {
namespace {

std::mutex settings_mutex;
Limits limits;
std::shared_ptr<const ProxySelector> proxy_selector;

}  // namespace

Limits CurrentLimits() {
  std::lock_guard lock(settings_mutex);
  return limits;
}

void SetLimitsForTesting(const Limits& replacement) {
  std::lock_guard lock(settings_mutex);
  limits = replacement;
}

void UseProxyEnvironment(const Environment& environment) {
  std::lock_guard lock(settings_mutex);
  // Whoever got the earlier selector keeps it alive through their own pointer.
  proxy_selector = std::make_shared<const ProxySelector>(environment);
}

std::shared_ptr<const ProxySelector> ProcessProxySelector() {
  std::lock_guard lock(settings_mutex);
  // Read once: later changes to the environment are not seen.
  if (!proxy_selector)
    proxy_selector = std::make_shared<const ProxySelector>(ProcessProxyEnvironment());
  return proxy_selector;
}

}  // namespace net
