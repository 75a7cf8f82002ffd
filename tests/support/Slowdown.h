#pragma once

// How many times slower the sanitizer build's instrumented code runs: a test's limit on the
// wall time of real work scales by it, so that build checks the same behaviour without failing
// on its own slowness. 1 in the plain build.
constexpr int sanitizerSlowdown()
{
#if defined(__SANITIZE_ADDRESS__)
    return 4;
#else
    return 1;
#endif
}
