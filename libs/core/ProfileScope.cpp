#include "core/ProfileScope.h"

namespace mrth {
namespace {

// What code outside every category is attributed to.
const ProfileScope s_uncategorisedScope(" Uncategorised", " Uncategorised");

}  // namespace

ProfileScope::ProfileScope(std::string_view, std::string_view) {}

}  // namespace mrth
