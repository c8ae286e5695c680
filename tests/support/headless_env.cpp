#include "support/headless/headless_env.h"

namespace {

// Set before any test touches SDL.
struct HeadlessDefaults {
    HeadlessDefaults() { headless::UseHeadlessDefaults(); }
};

const HeadlessDefaults kHeadlessDefaults;

}  // namespace
