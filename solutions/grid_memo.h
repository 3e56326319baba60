// The values a solution routine forms at every point of a grid although they
// depend on part of the point only: on its time (S), on its x-coordinate (H,
// P) or on neither (K, U, Q). Over a grid of the same DK, DX and VX, each is
// formed once, where the routine forms it at the first point that needs it,
// and taken from the memo at the points after.
//
// The arithmetic meets its faults in the same order as without the memo: a
// value is formed in its place in the routine's sequence at its first point,
// and at a later point the same arithmetic on the same operands would give
// the same value without a fault (had it faulted, that first point would
// have ended the run, or ended the evaluation with that status). Times come
// in order, each with its x-coordinates: the time's values are formed at its
// first point, the x-coordinates' at the first time.
#ifndef SOLUTIONS_GRID_MEMO_H_
#define SOLUTIONS_GRID_MEMO_H_

namespace solutions {

// The routines' plain evaluation: every value formed at every point.
struct NoMemo {
  template <typename Form>
  double time(int, Form form) {
    return form();
  }
  template <typename Form>
  double run(int, Form form) {
    return form();
  }
  template <typename Form>
  double place(int, Form form) {
    return form();
  }
};

class GridMemo {
 public:
  // Up to three values of one time, one x-coordinate or the whole grid.
  struct Slots {
    double value[3];
    unsigned known;
  };

  // `places` holds one Slots for each x-coordinate index the grid uses
  // (place_count of them); the memo starts with nothing known.
  GridMemo(Slots* places, int place_count) : places_(places), place_count_(place_count) {
    for (int j = 0; j < place_count; ++j) places_[j].known = 0;
  }

  // The next points belong to a new time.
  void start_time() { time_.known = 0; }
  // The next point's x-coordinate is the j-th; beyond place_count its
  // values are formed at every point.
  void at_place(int j) { place_ = j >= 0 && j < place_count_ ? &places_[j] : &unkept_; }

  template <typename Form>
  double time(int k, Form form) {
    return take(time_, k, form);
  }
  template <typename Form>
  double run(int k, Form form) {
    return take(run_, k, form);
  }
  template <typename Form>
  double place(int k, Form form) {
    if (place_ == &unkept_) return form();
    return take(*place_, k, form);
  }

 private:
  template <typename Form>
  static double take(Slots& slots, int k, Form form) {
    const unsigned bit = 1u << k;
    if (slots.known & bit) return slots.value[k];
    const double value = form();
    slots.value[k] = value;
    slots.known |= bit;
    return value;
  }

  Slots* const places_;
  const int place_count_;
  Slots time_{{}, 0};
  Slots run_{{}, 0};
  Slots unkept_{{}, 0};
  Slots* place_ = &unkept_;
};

}  // namespace solutions

#endif  // SOLUTIONS_GRID_MEMO_H_
