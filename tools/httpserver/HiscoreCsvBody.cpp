/*
 * Turns hiscore lines into comma-separated text in a fixed order, overall line first, since a
 * reader tells skills from activities by position alone.
 */
#include "httpserver/HiscoreCsvBody.h"

namespace mrth::test {

namespace {

void putLine(std::string& out, const HiscoreCsvLine& line, bool withLevel) {
    out += std::to_string(line.rank);
    if (withLevel) out += "," + std::to_string(line.level);
    out += "," + std::to_string(line.value) + "\n";
}

}  // namespace

std::string EncodeHiscoreCsv(const HiscoreCsvBody& body) {
    if (!body.activities.empty() && body.skills.size() != HiscoreCsvBody::SkillLines) return {};
    // Without activities a short skill list is accepted, but more than 23 skill lines are refused.
    if (body.skills.size() > HiscoreCsvBody::SkillLines) return {};
    std::string out;
    putLine(out, body.overall, true);
    for (const HiscoreCsvLine& line : body.skills) putLine(out, line, true);
    for (const HiscoreCsvLine& line : body.activities) putLine(out, line, false);
    return out;
}

}  // namespace mrth::test
