/*
 * Builds the client's start parameters by laying the program's arguments over seven defaults. The
 * first argument picks one of two readers, name-value pairs or positions, and both change the same
 * vector in place: the first seven entries are replaced, later ones appended.
 */
#include "vethraclient/StartParameters.h"

#include <string_view>

#include "core/StringUtils.h"

namespace mrth {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Needs the defaults already in the vector, since known names are written by index. A link stands
// alone and takes one step, a pair takes two; if a known name is repeated, the last value wins.
void ReadPairs(std::span<const std::string> arguments, std::vector<std::string>& parameters) {
    std::size_t position = 1;
    while (position < arguments.size()) {
        const std::string& token = arguments[position];
        if (StartsWith(token, LaunchLinkPrefix)) {
            parameters.push_back(token);
            position += 1;
            continue;
        }
        // A name without its value ends the pairs.
        if (position + 1 == arguments.size()) break;
        const std::string& value = arguments[position + 1];
        bool known = false;
        for (std::size_t i = 0; i < StartParameterCount; ++i) {
            if (EqualsIgnoreCase(token, StartParameterNames[i])) {
                parameters[i] = value;
                known = true;
                break;
            }
        }
        if (!known) {
            parameters.push_back(token);
            parameters.push_back(value);
        }
        position += 2;
    }
}

// For example, "5 beta --x 7" sets worldid to 5 and modewhere to beta, then appends "--x" and "7".
void ReadPositions(std::span<const std::string> arguments, std::vector<std::string>& parameters) {
    bool appending = false;
    for (std::size_t position = 1; position < arguments.size(); ++position) {
        const std::string& token = arguments[position];
        if (StartsWith(token, LaunchArgumentPrefix)) {
            appending = true;
            parameters.push_back(token);
        } else if (EqualsIgnoreCase(token, EndOfArgumentsMarker)) {
            return;
        } else if (appending) {
            parameters.push_back(token);
        } else if (StartsWith(token, "--")) {
            appending = true;
            parameters.push_back(token);
        } else if (position <= StartParameterCount) {
            // Position 0 is the program's own place, so position 1 fills entry 0.
            parameters[position - 1] = token;
        }
        // Further positional tokens have no value to replace: ignored.
    }
}

}  // namespace

std::vector<std::string> DefaultStartParameters() {
    return {StartParameterDefaults.begin(), StartParameterDefaults.end()};
}

std::vector<std::string> BuildStartParameters(std::span<const std::string> arguments) {
    std::vector<std::string> parameters = DefaultStartParameters();
    if (!arguments.empty() && EqualsIgnoreCase(arguments[0], AndroidMarker)) {
        ReadPairs(arguments, parameters);
    } else {
        ReadPositions(arguments, parameters);
    }
    return parameters;
}

}  // namespace mrth
