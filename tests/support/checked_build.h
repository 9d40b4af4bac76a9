#pragma once

// The sanitizer build checks every memory access and every operation the language leaves
// undefined, and runs several times slower than the normal build, more so on a loaded machine.
// Tests wait this many times longer there for what does come (an answer, a server's start, a
// connection closed as it should be); what a test proves (a time-out kept, a budget of processor
// time) is judged as in the normal build.
namespace CheckedBuild {
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kOn = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kOn = true;
#else
inline constexpr bool kOn = false;
#endif
#else
inline constexpr bool kOn = false;
#endif

inline constexpr int kSlowdown = kOn ? 5 : 1;

// A wait of the normal build, in milliseconds, for this build.
constexpr int waitMs(int normalMs)
{
    return normalMs * kSlowdown;
}
} // namespace CheckedBuild
