// C/C0 of a case at scattered observation points, as evaluate_case gives it
// at each (x, t): the pulse superposition and the t <= 0 limits included.
// A fit evaluates the same points hundreds of times, so the points are
// grouped once by x-coordinate and each group is one call of the library's
// grid (one environment switch for a whole breakthrough curve); the engine
// takes the points as they are, in pieces shared among the fit's threads
// (each point on its own, so the thread count changes no bit), those of a
// time that many share as a row of its vector path (the same bits), and
// gives the derivatives with respect to the model's parameters too.
#ifndef KIT_FIT_MODEL_H_
#define KIT_FIT_MODEL_H_

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/derivatives.h"
#include "kit/case.h"
#include "kit/fit_threads.h"
#include "solutions/evaluate.h"

namespace kit {

class PointModel {
 public:
  PointModel(const std::vector<double>& x, const std::vector<double>& t);

  std::size_t size() const { return size_; }

  // C/C0 at every point into c_rel (resized). False when a value is not
  // representable; `failed` is then the first such point in the points'
  // order and `status` its fault.
  bool relative(const Case& c, const Derived& d, std::vector<double>& c_rel,
                std::size_t& failed, solutions::Status& status);

  // The engine's derivatives of C/C0 at every point into g (resized); false
  // when one is not representable. Only under the engine's arithmetic.
  // c_rel (C/C0 at the points, or null) lets a third-type model without
  // decay have dC/dV and dC/dD (engine::gradients).
  bool gradients(const Derived& d, std::vector<engine::Gradient>& g,
                 engine::GradientParts parts = {}, const double* c_rel = nullptr);

  // Threads for the engine's evaluations (none: the calling thread alone);
  // they must outlive the model's use of them.
  void share_with(FitThreads* threads) { threads_ = threads; }

  // Asked between the pieces of an evaluation under the engine's arithmetic
  // (on the calling thread): once it returns true, the evaluation ends
  // there and fails (relative and gradients return false, `failed` at the
  // size). Empty: never asked.
  void ask_between_pieces(std::function<bool()> stop) { stop_ = std::move(stop); }

 private:
  struct Group {
    double x;
    std::vector<std::size_t> index;  // into the points, increasing
    std::vector<double> t;           // their times
  };
  // F, the continuous solution, at the group's times shifted by `shift`
  // (t - shift <= 0 gives the limits), into value/fault.
  void continuous(const Derived& d, const Group& g, double shift, bool shifted,
                  std::vector<double>& value, std::vector<solutions::Status>& fault);

  // The engine's points [begin, end) as task k of the threads; false when
  // stop_ ended the evaluation early.
  bool in_pieces(const std::function<void(std::size_t, std::size_t)>& piece);
  // task(k) for k < tasks, on the threads; false as in_pieces.
  bool in_tasks(std::size_t tasks, const std::function<void(std::size_t)>& task);
  // The rows and the rest of the points, formed at the engine's first use.
  void form_rows();

  // A piece of the points for the engine: row `row`'s points [begin, end),
  // or (row = npos) the other points' [begin, end).
  struct Piece {
    std::size_t row, begin, end;
  };
  struct Row {
    double t;
    std::vector<std::size_t> index;  // into the points
    std::vector<double> x;
  };
  std::vector<Row> rows_;                 // times that many points share
  std::vector<std::size_t> others_;       // the points of no row
  std::vector<double> others_x_, others_t_;
  std::vector<Piece> pieces_;
  bool rowed_ = false;

  std::size_t size_;
  FitThreads* threads_ = nullptr;
  std::function<bool()> stop_;
  std::vector<engine::Status> engine_status_;
  std::vector<double> x_, t_;  // the points
  std::vector<Group> groups_;  // for the calculator's routines, formed at its first use
  bool grouped_ = false;
  // Scratch, kept between calls.
  std::vector<double> times_, out_, first_, second_;
  std::vector<std::size_t> where_;
  std::vector<solutions::Status> out_status_, first_status_, second_status_;
};

}  // namespace kit

#endif  // KIT_FIT_MODEL_H_
