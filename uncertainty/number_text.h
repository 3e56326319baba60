// Numbers in messages: the shortest text that reads back as the same double.
#ifndef UNCERTAINTY_NUMBER_TEXT_H_
#define UNCERTAINTY_NUMBER_TEXT_H_

#include <string>

namespace uncertainty {

std::string number_text(double x);

}  // namespace uncertainty

#endif  // UNCERTAINTY_NUMBER_TEXT_H_
