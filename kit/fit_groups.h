// The records of an observation file: which group each observation belongs
// to (the group column's text, or without one its x-coordinate, so that a
// file of several wells or depths is a record each), and the observations
// of one record cut out of a file (--where COLUMN=VALUE, --group NAME).
//
// No input or output and no process end: errors are thrown as kit::Error.
#ifndef KIT_FIT_GROUPS_H_
#define KIT_FIT_GROUPS_H_

#include <cstddef>
#include <string>
#include <vector>

#include "kit/fit_observations.h"

namespace kit {

// The group of an observation: its group column's text, or its x in the
// shortest form that reads back.
std::string observation_group(const Observations& obs, const ObservedPoint& o);

// The groups in the order of their first observation; `of_point` (resized)
// the index of each observation's group among them.
std::vector<std::string> observation_groups(const Observations& obs,
                                            std::vector<std::size_t>& of_point);

// The observations for which every `where` ("COLUMN=VALUE"; x, t, y and z
// compared as numbers, group as text) holds and, for a non-empty `group`,
// whose group is that one (read as a number against x without a group
// column). Throws kit::Error (status 2) for a condition that is not
// COLUMN=VALUE, a column the observations do not have, a value that is not
// a number, a group that no observation has, and conditions that no
// observation meets.
Observations select_observations(const Observations& obs, const std::vector<std::string>& where,
                                 const std::string& group = "");

// The names of a TOML case file's key per_group (an array of strings, or
// one string of names separated by commas), the fit's own, into `names`
// (left empty for a deck or a file without it); false with `error` naming
// the line.
bool read_per_group_key(const std::string& path, std::vector<std::string>& names,
                        std::string& error);

}  // namespace kit

#endif  // KIT_FIT_GROUPS_H_
