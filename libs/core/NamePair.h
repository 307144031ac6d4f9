#pragma once
// A record of two texts, both empty at construction.

#include <string>

namespace mrth {

struct NamePair {
    std::string first;
    std::string second;

    friend bool operator==(const NamePair&, const NamePair&) = default;
};

}  // namespace mrth
