/*
 * The constructor saves any earlier value of the variable before overwriting it. The destructor
 * puts that value back, or removes the variable when there was none. Copying is deleted, so the
 * restore runs exactly once.
 */
#pragma once
// Sets an environment variable for one test and restores it afterwards.

#include <cstdlib>
#include <optional>
#include <string>

namespace ostiva::test {

class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    // Only the caller's pointer is kept, not a copy, so the name string must outlive this object;
    // the destructor reads it.
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace ostiva::test
