// The model cards of the plug-in tests: parameter names with their values,
// in the order they are given to the model.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace modeltest {

using Card = std::vector<std::pair<std::string, double>>;

// `card` with each parameter of `changes` set to its value there; one the
// card lacks is added at its end.
inline Card with(Card card, const Card& changes) {
  for (const auto& [k, v] : changes) {
    bool found = false;
    for (auto& [ck, cv] : card)
      if (ck == k) {
        cv = v;
        found = true;
      }
    if (!found) card.emplace_back(k, v);
  }
  return card;
}

}  // namespace modeltest
