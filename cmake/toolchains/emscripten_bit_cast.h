// Debian's emscripten (3.1.6) ships libc++ 13, which lacks C++20's
// std::bit_cast although its compiler (clang 14) has the builtin behind it.
// Included ahead of every source of a wasm32 build (wasm32-emscripten.cmake);
// a newer library's own definition wins.
#ifndef SOLTRAN_EMSCRIPTEN_BIT_CAST_H_
#define SOLTRAN_EMSCRIPTEN_BIT_CAST_H_

#include <version>

#if defined(__cplusplus) && !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From), "bit_cast between types of one size");
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif

#endif  // SOLTRAN_EMSCRIPTEN_BIT_CAST_H_
