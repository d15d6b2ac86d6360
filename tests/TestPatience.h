#pragma once

// Sanitized builds run several times slower: waits on other processes and the desktop scale by it.
#ifdef QUIVYX_SANITIZE
inline constexpr double testPatience = 4;
#else
inline constexpr double testPatience = 1;
#endif
