// Reading records: a layout walked over the columns of a unit's records,
// each value field filling the next target.
#ifndef RECORDS_READ_H_
#define RECORDS_READ_H_

#include <cstdint>
#include <initializer_list>

#include "records/layout.h"

namespace records {

// Where one value read goes: an integer, a double, a single-precision real
// or a text of fixed length.
struct Target {
  enum class Kind : uint8_t { kInteger, kReal, kSingle, kText };
  Kind kind;
  void* place;
  int length = 0;

  Target(int32_t* p) : kind(Kind::kInteger), place(p) {}
  Target(double* p) : kind(Kind::kReal), place(p) {}
  Target(float* p) : kind(Kind::kSingle), place(p) {}
  Target(char* p, int n) : kind(Kind::kText), place(p), length(n) {}
};

constexpr int kReadComplete = 0;
constexpr int kReadEndOfFile = -1;

// One read in progress on a unit; the targets may be handed over one at a
// time. Failures end the run; the end of the file is returned only when the
// caller asked for it.
class Reader {
 public:
  Reader(int unit, const Layout& layout, bool want_end_of_file);
  // The layout is used for the whole read: a temporary one would be gone.
  Reader(int unit, Layout&& layout, bool want_end_of_file) = delete;
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Fills the target; false once the end of the file has been met (the
  // target is then left unchanged).
  bool get(const Target& target);
  // Skips the rest of the current record; returns kReadComplete or
  // kReadEndOfFile.
  int end();

 private:
  bool start_record();
  bool advance_to_field();
  void read_field(const Item& field, const Target& target);
  void advance();
  [[noreturn]] void fail(int code);

  int unit_;
  const Layout& layout_;
  bool want_end_of_file_;
  bool at_end_ = false;
  bool in_record_ = false;
  bool ended_ = false;
  int position_ = 0;
  int repeats_left_ = 0;
  int column_ = 0;  // columns of the current record taken so far
  GroupWalk groups_;
};

int read_formatted(int unit, const Layout& layout, std::initializer_list<Target> targets,
                   bool want_end_of_file = false);

}  // namespace records

#endif  // RECORDS_READ_H_
